#pragma once
// Every rewrite of a file of the system goes through here: the bytes go into a new
// file in the same directory, which is flushed to disk and renamed over the old one.
// A crash, a kill or a full disk leaves the old file or the new one, never a third.

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvex {

// Returns false (with a reason in *error when given) on any failure; the old file
// then stays untouched. Permissions of an existing file are kept.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

enum class ReadStatus { Ok, Missing, Unreadable };
struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
};
// Reads a whole file. Missing: no such file; Unreadable: it exists but cannot be read.
FileRead ReadWholeFile(const QString& path);

}  // namespace orvex
