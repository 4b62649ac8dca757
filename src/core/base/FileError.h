#pragma once
// What went wrong with a file: which file, what was being done to it and the system's
// own reason ("No space left on device"). Every read and write of the data files
// returns one of these on failure, so that orvex-cli can print it and the window can
// show it, instead of a bare "could not save".

#include <QString>
#include <optional>
#include <utility>

namespace orvex {

struct FileError {
    enum class Action { Read, Write, Lock };
    Action action = Action::Write;
    QString path;    // the file (for Lock: the lock file of the data directory)
    QString reason;  // the system's text for the error number, or our own sentence
    int code = 0;    // the error number; 0 when the reason is our own

    // "cannot write /home/u/orvex/history.txt: No space left on device"
    QString message() const;
    // The same in the messages' language (MessageLanguage.h): under a Chinese locale
    // "无法写入 /home/u/orvex/history.txt：No space left on device"
    QString localMessage() const;

    // A failure with the system's reason for errno value err.
    static FileError FromErrno(Action action, const QString& path, int err);
};

// The outcome of a file operation without a value: success, or what went wrong.
// Tests as true on success, so "if (!SaveHistory(...))" reads as it always did.
class FileResult {
public:
    FileResult() = default;                                     // success
    FileResult(FileError error) : m_error(std::move(error)) {}  // failure

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    // Only on failure.
    const FileError& error() const { return *m_error; }
    // The failure's message(); empty on success.
    QString message() const { return m_error ? m_error->message() : QString(); }

private:
    std::optional<FileError> m_error;
};

// The outcome of a file operation that yields a value: the value, or what went wrong.
// Converts to std::optional<T> (the value, or nothing), for callers that only need to
// know whether there is one.
template <typename T>
class FileValue {
public:
    FileValue(T value) : m_value(std::move(value)) {}
    FileValue(FileError error) : m_error(std::move(error)) {}

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const& { return *m_value; }
    T& operator*() & { return *m_value; }
    T&& operator*() && { return std::move(*m_value); }
    const T* operator->() const { return &*m_value; }
    T value_or(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    // Only on failure.
    const FileError& error() const { return *m_error; }
    QString message() const { return m_error ? m_error->message() : QString(); }
    FileResult result() const { return m_error ? FileResult(*m_error) : FileResult(); }

    operator std::optional<T>() const& { return m_value; }
    operator std::optional<T>() && { return std::move(m_value); }

private:
    std::optional<T> m_value;
    std::optional<FileError> m_error;
};

}  // namespace orvex
