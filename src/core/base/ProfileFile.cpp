#include "core/base/ProfileFile.h"

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>
#include <cerrno>
#include <vector>

#include "core/base/AtomicFile.h"
#include "core/base/DataDirLock.h"
#include "core/base/FileCodec.h"

namespace orvex {
namespace {

// The same line rules serve the text form (ProfileValue, WithProfileValue) and the
// file form, which works on the file's bytes line by line so that a rewrite leaves
// every other line byte for byte as it was, its line break and garbage included. Line
// feeds, "=", "[" at the start of a line, ";", "#" and blanks never occur inside a
// character of the file's encoding (GBK, GB18030 or UTF-8), so bytes can be split and
// classified like text.

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

char16_t unitAt(QStringView v, qsizetype i) { return v[i].unicode(); }
char16_t unitAt(QByteArrayView v, qsizetype i) {
    return char16_t(static_cast<unsigned char>(v[i]));
}

template <typename View>
View trimBlanks(View v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(unitAt(v, b))) ++b;
    while (e > b && isBlank(unitAt(v, e - 1))) --e;
    return v.sliced(b, e - b);
}

// How the names and values of one text become text and go back: the text form needs
// nothing; a file is GB18030 (GBK for what GBK holds), or UTF-8 behind a byte-order mark.
struct TextForm {
    static QString decode(QStringView v) { return v.toString(); }
    static QString encode(const QString& s) { return s; }
};
struct FileForm {
    bool utf8 = false;
    QString decode(QByteArrayView v) const {
        return utf8 ? QString::fromUtf8(v) : DecodeFileText(v.toByteArray());
    }
    QByteArray encode(const QString& s) const { return utf8 ? s.toUtf8() : EncodeFileText(s); }
};

// A line and the break that ends it: CR LF or LF, a CR alone at the very end of the
// text, or nothing for a last line without one. The empty piece after a final break
// is no line.
template <typename View>
struct Line {
    View text;
    View lineBreak;
};

template <typename View>
std::vector<Line<View>> splitLines(View all) {
    std::vector<Line<View>> lines;
    qsizetype begin = 0;
    const qsizetype n = all.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (unitAt(all, i) != u'\n') continue;
        qsizetype end = i;
        if (end > begin && unitAt(all, end - 1) == u'\r') --end;
        lines.push_back({all.sliced(begin, end - begin), all.sliced(end, i + 1 - end)});
        begin = i + 1;
    }
    if (begin < n) {
        qsizetype end = n;
        if (unitAt(all, end - 1) == u'\r') --end;
        lines.push_back({all.sliced(begin, end - begin), all.sliced(end, n - end)});
    }
    return lines;
}

enum class LineKind { Other, Section, Key };

struct Classified {
    LineKind kind = LineKind::Other;
    QString name;           // section name or key name
    qsizetype valueAt = 0;  // key lines: where the value begins in the line
};

template <typename View, typename Form>
Classified classify(View line, const Form& form) {
    Classified c;
    const View t = trimBlanks(line);
    if (t.isEmpty()) return c;
    const char16_t first = unitAt(t, 0);
    if (first == u';' || first == u'#') return c;
    if (first == u'[') {
        // Decode before looking for "]": in GBK it can be the second byte of a character.
        const QString text = form.decode(t);
        const qsizetype close = text.indexOf(u']');
        if (close < 0) return c;
        c.kind = LineKind::Section;
        c.name = trimBlanks(QStringView(text).sliced(1, close - 1)).toString();
        return c;
    }
    qsizetype eq = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (unitAt(line, i) == u'=') {
            eq = i;
            break;
        }
    }
    if (eq < 0) return c;
    c.kind = LineKind::Key;
    c.name = form.decode(trimBlanks(line.first(eq)));
    c.valueAt = eq + 1;
    return c;
}

// A value with blanks at either end, one already wrapped in double quotes, or one that
// ends in a carriage return (which a line feed after it would take for its line break)
// is written in double quotes, because reading drops the blanks at both ends of a line;
// so every value reads back exactly as it was written (a domain list entry keeps the
// spaces the user typed around it).
QString unquote(QString value) {
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.sliced(1, value.size() - 2);
    return value;
}

QString quoteIfNeeded(const QString& value) {
    if (value.isEmpty()) return value;
    const bool blankEnds = isBlank(value.front().unicode()) || isBlank(value.back().unicode());
    const bool quoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    const bool carriageReturnEnd = value.back() == u'\r';
    return (blankEnds || quoted || carriageReturnEnd)
               ? QStringLiteral("\"") + value + QStringLiteral("\"")
               : value;
}

struct Located {
    qsizetype sectionLine = -1;  // the first matching section header
    qsizetype keyLine = -1;      // the first matching key in it
    qsizetype lastContent = -1;  // its last non-blank line (header included)
    QString keyName;             // the key as the file spells it
};

template <typename View, typename Form>
Located locate(const std::vector<Line<View>>& lines, const QString& section, const QString& key,
               const Form& form) {
    Located at;
    const QString wantSection = trimBlanks(QStringView(section)).toString();
    const QString wantKey = trimBlanks(QStringView(key)).toString();
    bool inside = false;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const View line = lines[size_t(i)].text;
        // Cheap test first: only section headers and lines with "=" matter.
        const View t = trimBlanks(line);
        if (t.isEmpty()) continue;
        const char16_t first = unitAt(t, 0);
        // Outside the wanted section only its header matters.
        if (first != u'[' && !inside) continue;
        if (first == u';' || first == u'#') {
            at.lastContent = i;
            continue;
        }
        const Classified c = classify(line, form);
        if (c.kind == LineKind::Section) {
            if (inside) break;  // the first matching section has ended
            if (c.name.compare(wantSection, Qt::CaseInsensitive) == 0) {
                inside = true;
                at.sectionLine = i;
                at.lastContent = i;
            }
            continue;
        }
        if (!inside) continue;
        at.lastContent = i;
        if (c.kind == LineKind::Key && c.name.compare(wantKey, Qt::CaseInsensitive) == 0) {
            at.keyLine = i;
            at.keyName = c.name;
            break;
        }
    }
    return at;
}

template <typename View, typename Form>
std::optional<QString> valueOf(View text, const QString& section, const QString& key,
                               const Form& form) {
    const std::vector<Line<View>> lines = splitLines(text);
    const Located at = locate(lines, section, key, form);
    if (at.keyLine < 0) return std::nullopt;
    const View line = lines[size_t(at.keyLine)].text;
    const Classified c = classify(line, form);
    return unquote(form.decode(trimBlanks(line.sliced(c.valueAt))));
}

bool hasLineBreak(const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); }

bool writable(const QString& section, const QString& key, const QString& value) {
    const QString s = trimBlanks(QStringView(section)).toString();
    const QString k = trimBlanks(QStringView(key)).toString();
    if (s.isEmpty() || k.isEmpty()) return false;
    if (hasLineBreak(s) || hasLineBreak(k) || value.contains(u'\n')) return false;
    if (s.contains(u']') || k.contains(u'=')) return false;
    const QChar k0 = k.front();
    return k0 != u'[' && k0 != u';' && k0 != u'#';
}

template <typename View>
bool isFullBreak(View b) {
    return !b.isEmpty() && unitAt(b, b.size() - 1) == u'\n';
}

// Rebuilds the text with the key set. Out is QString or QByteArray. Every line that is
// not the key line is copied as it stands, with its own line break. The key line keeps
// its line break; new lines take the break of the line they follow, or else the
// text's first one, or else CR LF (a new file).
template <typename Out, typename View, typename Form>
Out rebuild(const std::vector<Line<View>>& lines, const QString& section, const QString& key,
            const QString& value, const Form& form) {
    const Located at = locate(lines, section, key, form);
    const QString sectionName = trimBlanks(QStringView(section)).toString();
    const QString keyName = at.keyLine >= 0 ? at.keyName : trimBlanks(QStringView(key)).toString();
    const Out keyLine = form.encode(keyName + QStringLiteral("=") + quoteIfNeeded(value));

    Out firstBreak = form.encode(QStringLiteral("\r\n"));
    for (const Line<View>& line : lines) {
        if (isFullBreak(line.lineBreak)) {
            firstBreak = Out(line.lineBreak.data(), line.lineBreak.size());
            break;
        }
    }
    auto breakAfter = [&](qsizetype i) {
        const View b = lines[size_t(i)].lineBreak;
        return isFullBreak(b) ? Out(b.data(), b.size()) : firstBreak;
    };
    // A last line without a full break gets one before a line is added after it.
    auto ended = [&](Out& out, qsizetype i) {
        const View b = lines[size_t(i)].lineBreak;
        if (!isFullBreak(b)) {
            out.chop(b.size());
            out += firstBreak;
        }
    };

    Out out;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const Line<View>& line = lines[size_t(i)];
        if (i == at.keyLine)
            out += keyLine;
        else
            out += Out(line.text.data(), line.text.size());
        out += Out(line.lineBreak.data(), line.lineBreak.size());
        if (at.keyLine < 0 && i == at.lastContent) {
            const Out lineBreak = breakAfter(i);
            ended(out, i);
            out += keyLine;
            out += lineBreak;
        }
    }
    if (at.sectionLine < 0) {
        const Out lineBreak = lines.empty() ? firstBreak : breakAfter(qsizetype(lines.size()) - 1);
        if (!lines.empty()) ended(out, qsizetype(lines.size()) - 1);
        out += form.encode(QStringLiteral("[") + sectionName + QStringLiteral("]"));
        out += lineBreak;
        out += keyLine;
        out += lineBreak;
    }
    return out;
}

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

}  // namespace

std::optional<QString> ProfileValue(const QString& text, const QString& section,
                                    const QString& key) {
    return valueOf(QStringView(text), section, key, TextForm{});
}

QString WithProfileValue(const QString& text, const QString& section, const QString& key,
                         const QString& value) {
    // A line break in a name or value would add lines of its own to the file.
    if (!writable(section, key, value)) return text;
    const std::vector<Line<QStringView>> lines = splitLines(QStringView(text));
    return rebuild<QString>(lines, section, key, value, TextForm{});
}

std::optional<QString> ProfileBytesValue(const QByteArray& bytes, const QString& section,
                                         const QString& key) {
    // Editors that save UTF-8 put a byte-order mark in front; such a file is UTF-8, and
    // the mark would otherwise glue itself to the first section header.
    QByteArrayView view(bytes);
    const bool utf8 = view.startsWith(kUtf8Bom);
    if (utf8) view = view.sliced(kUtf8Bom.size());
    return valueOf(view, section, key, FileForm{utf8});
}

std::optional<QByteArray> WithProfileBytesValue(const QByteArray& bytes, const QString& section,
                                                const QString& key, const QString& value) {
    if (!writable(section, key, value)) return std::nullopt;
    QByteArrayView view(bytes);
    const bool utf8 = view.startsWith(kUtf8Bom);
    if (utf8) view = view.sliced(kUtf8Bom.size());
    const std::vector<Line<QByteArrayView>> lines = splitLines(view);
    QByteArray out = rebuild<QByteArray>(lines, section, key, value, FileForm{utf8});
    if (utf8) out.prepend(kUtf8Bom.data(), kUtf8Bom.size());
    return out;
}

FileValue<std::optional<QString>> ReadProfileString(const QString& path, const QString& section,
                                                    const QString& key) {
    FileRead file = ReadWholeFile(path);
    if (file.status == ReadStatus::Unreadable) return std::move(file.error);
    if (file.status == ReadStatus::Missing) return std::optional<QString>();
    return ProfileBytesValue(file.bytes, section, key);
}

FileResult WriteProfileString(const QString& path, const QString& section, const QString& key,
                              const QString& value) {
    if (!writable(section, key, value))
        return FileError{
            FileError::Action::Write, path,
            QStringLiteral(
                "a section or key name that cannot be written, or a line break in the value"),
            EINVAL};
    // From the read to the rename, no other writer of the directory changes the file.
    FileValue<DataDirLock> lock = DataDirLock::AcquireForWriting(path);
    if (!lock) return lock.error();
    FileRead file = ReadWholeFile(path);
    // A file that exists but cannot be read is not replaced by one holding only this key.
    if (file.status == ReadStatus::Unreadable) return std::move(file.error);
    const std::optional<QByteArray> bytes = WithProfileBytesValue(file.bytes, section, key, value);
    return WriteFileAtomically(path, *bytes);
}

}  // namespace orvex
