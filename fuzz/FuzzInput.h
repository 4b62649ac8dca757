#pragma once
// What the fuzz targets share: splitting one input into several texts, and a check
// that stops the run with the input's texts printed when an invariant fails.
//
// An input is a list of pieces separated by NUL bytes (the seed files are written that
// way: "page\0start\0end"); a missing piece is the empty text. Texts are the pieces
// read as UTF-8 (an invalid sequence becomes U+FFFD), so the seeds stay readable and
// the fuzzer still reaches every character.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/fetch/Fetch.h"

namespace orvex::fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) {
        const char* p = reinterpret_cast<const char*>(data);
        qsizetype begin = 0;
        for (qsizetype i = 0; i < qsizetype(size); ++i) {
            if (p[i] == '\0') {
                m_pieces.push_back(QByteArray(p + begin, i - begin));
                begin = i + 1;
            }
        }
        m_pieces.push_back(QByteArray(p + begin, qsizetype(size) - begin));
    }

    QByteArray bytes(std::size_t i) const {
        return i < m_pieces.size() ? m_pieces[i] : QByteArray();
    }
    QString text(std::size_t i) const { return QString::fromUtf8(bytes(i)); }
    // A small number from the first byte of a piece (0 when the piece is empty).
    int number(std::size_t i) const {
        const QByteArray b = bytes(i);
        return b.isEmpty() ? 0 : int(static_cast<unsigned char>(b[0]));
    }
    std::size_t count() const { return m_pieces.size(); }

private:
    std::vector<QByteArray> m_pieces;
};

// The text with its characters shown as code points where they are not printable
// ASCII, so that a failing case can be copied into a regression test.
inline QByteArray Escaped(const QString& s) {
    QByteArray out;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != '\\' && u != '"') {
            out += char(u);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(u));
            out += buf;
        }
    }
    return out;
}

// Stops the run (libFuzzer keeps the input as a crash file) when ok is false.
inline void Check(bool ok, const char* what, const QStringList& context = {}) {
    if (ok) return;
    std::fprintf(stderr, "invariant failed: %s\n", what);
    for (const QString& s : context) std::fprintf(stderr, "  \"%s\"\n", Escaped(s).constData());
    std::abort();
}

// A page source that answers every address with the same bytes, for the targets that
// run a whole query over one fuzzed page. Installed once per process.
class FixedPageSource final : public PageSource {
public:
    FetchResult get(const QString& url) override {
        std::lock_guard lock(m_mutex);
        m_urls.push_back(url);
        FetchResult r;
        r.ok = m_ok;
        if (m_ok) r.body = m_body;
        return r;
    }
    void set(const QByteArray& body, bool ok = true) {
        std::lock_guard lock(m_mutex);
        m_body = body;
        m_ok = ok;
        m_urls.clear();
    }
    std::vector<QString> urls() const {
        std::lock_guard lock(m_mutex);
        return m_urls;
    }

private:
    mutable std::mutex m_mutex;
    QByteArray m_body;
    bool m_ok = true;
    std::vector<QString> m_urls;
};

inline FixedPageSource& InstallFixedPageSource() {
    static const std::shared_ptr<FixedPageSource> source = [] {
        auto s = std::make_shared<FixedPageSource>();
        SetPageSource(s);
        return s;
    }();
    return *source;
}

}  // namespace orvex::fuzz
