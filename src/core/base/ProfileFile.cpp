#include "core/base/ProfileFile.h"

#include "core/base/TextCodec.h"
#include "core/base/AtomicFile.h"

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

#include <type_traits>
#include <vector>

namespace orvex {
namespace {

// The same line rules serve the text form (ProfileValue, WithProfileValue) and the
// file form, which works on the GBK bytes line by line so that a rewrite leaves every
// other line byte for byte as it was, garbage included. Line feeds, "=", "[" at the
// start of a line, ";" and "#" never occur inside a GBK double-byte character (its
// second byte is 0x40 or above), so bytes can be split and classified like text.

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

template <typename View>
View trimBlanks(View v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(char16_t(static_cast<unsigned char>(v[b])))) ++b;
    while (e > b && isBlank(char16_t(static_cast<unsigned char>(v[e - 1])))) --e;
    return v.sliced(b, e - b);
}

QStringView trimBlanks(QStringView v) {
    qsizetype b = 0, e = v.size();
    while (b < e && isBlank(v[b].unicode())) ++b;
    while (e > b && isBlank(v[e - 1].unicode())) --e;
    return v.sliced(b, e - b);
}

char16_t unitAt(QStringView v, qsizetype i) { return v[i].unicode(); }
char16_t unitAt(QByteArrayView v, qsizetype i) { return char16_t(static_cast<unsigned char>(v[i])); }

QString decode(QStringView v) { return v.toString(); }
QString decode(QByteArrayView v) { return DecodeGbk(v.toByteArray()); }

// Lines end at LF; a CR before it belongs to the break. A last line without a break
// counts; the empty piece after a final break does not.
template <typename View>
std::vector<View> splitLines(View text) {
    std::vector<View> lines;
    qsizetype begin = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (unitAt(text, i) != u'\n') continue;
        qsizetype end = i;
        if (end > begin && unitAt(text, end - 1) == u'\r') --end;
        lines.push_back(text.sliced(begin, end - begin));
        begin = i + 1;
    }
    if (begin < n) {
        qsizetype end = n;
        if (unitAt(text, end - 1) == u'\r') --end;
        lines.push_back(text.sliced(begin, end - begin));
    }
    return lines;
}

enum class LineKind { Other, Section, Key };

struct Classified {
    LineKind kind = LineKind::Other;
    QString name;        // section name or key name
    qsizetype valueAt = 0;   // key lines: where the value begins in the line
};

template <typename View>
Classified classify(View line) {
    Classified c;
    const View t = trimBlanks(line);
    if (t.isEmpty()) return c;
    const char16_t first = unitAt(t, 0);
    if (first == u';' || first == u'#') return c;
    if (first == u'[') {
        // Decode before looking for "]": in GBK it can be the second byte of a character.
        const QString text = decode(t);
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
    c.name = decode(trimBlanks(line.first(eq)));
    c.valueAt = eq + 1;
    return c;
}

// A value with blanks at either end, or one already wrapped in double quotes, is
// written in double quotes, because reading drops the blanks at both ends of a line;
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
    return (blankEnds || quoted) ? QStringLiteral("\"") + value + QStringLiteral("\"") : value;
}

struct Located {
    qsizetype sectionLine = -1;   // the first matching section header
    qsizetype keyLine = -1;       // the first matching key in it
    qsizetype lastContent = -1;   // its last non-blank line (header included)
    QString keyName;              // the key as the file spells it
};

template <typename View>
Located locate(const std::vector<View>& lines, const QString& section, const QString& key) {
    Located at;
    const QString wantSection = trimBlanks(QStringView(section)).toString();
    const QString wantKey = trimBlanks(QStringView(key)).toString();
    bool inside = false;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const View line = lines[size_t(i)];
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
        const Classified c = classify(line);
        if (c.kind == LineKind::Section) {
            if (inside) break;   // the first matching section has ended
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

template <typename View>
std::optional<QString> valueOf(View text, const QString& section, const QString& key) {
    const std::vector<View> lines = splitLines(text);
    const Located at = locate(lines, section, key);
    if (at.keyLine < 0) return std::nullopt;
    const View line = lines[size_t(at.keyLine)];
    const Classified c = classify(line);
    return unquote(decode(trimBlanks(line.sliced(c.valueAt))));
}

bool hasLineBreak(const QString& s) {
    return s.contains(u'\n') || s.contains(u'\r');
}

bool writable(const QString& section, const QString& key, const QString& value) {
    const QString s = trimBlanks(QStringView(section)).toString();
    const QString k = trimBlanks(QStringView(key)).toString();
    if (s.isEmpty() || k.isEmpty()) return false;
    if (hasLineBreak(s) || hasLineBreak(k) || value.contains(u'\n')) return false;
    if (s.contains(u']') || k.contains(u'=')) return false;
    const QChar k0 = k.front();
    return k0 != u'[' && k0 != u';' && k0 != u'#';
}

// Rebuilds the text with the key set: Out is QString or QByteArray, encode turns a
// new line into Out, raw copies an untouched line.
template <typename Out, typename View, typename Encode, typename Raw>
Out rebuild(const std::vector<View>& lines, const QString& section, const QString& key,
            const QString& value, Encode encode, Raw raw, const Out& lineBreak) {
    const Located at = locate(lines, section, key);
    const QString sectionName = trimBlanks(QStringView(section)).toString();
    const QString keyName = at.keyLine >= 0 ? at.keyName : trimBlanks(QStringView(key)).toString();
    const Out keyLine = encode(keyName + QStringLiteral("=") + quoteIfNeeded(value));
    Out out;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (i == at.keyLine) {
            out += keyLine;
        } else {
            out += raw(lines[size_t(i)]);
        }
        out += lineBreak;
        if (at.keyLine < 0 && i == at.lastContent) {
            out += keyLine;
            out += lineBreak;
        }
    }
    if (at.sectionLine < 0) {
        out += encode(QStringLiteral("[") + sectionName + QStringLiteral("]"));
        out += lineBreak;
        out += keyLine;
        out += lineBreak;
    }
    return out;
}

}  // namespace

std::optional<QString> ProfileValue(const QString& text, const QString& section,
                                    const QString& key) {
    return valueOf(QStringView(text), section, key);
}

QString WithProfileValue(const QString& text, const QString& section, const QString& key,
                         const QString& value) {
    // A line break in a name or value would add lines of its own to the file.
    if (!writable(section, key, value)) return text;
    const std::vector<QStringView> lines = splitLines(QStringView(text));
    return rebuild<QString>(
        lines, section, key, value, [](const QString& s) { return s; },
        [](QStringView v) { return v.toString(); }, QStringLiteral("\r\n"));
}

// Editors that save UTF-8 put a byte-order mark in front; it would otherwise glue
// itself to the first section header and hide that section.
QByteArrayView withoutBom(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    return view;
}

std::optional<QString> ReadProfileString(const QString& path, const QString& section,
                                         const QString& key) {
    const FileRead file = ReadWholeFile(path);
    if (file.status != ReadStatus::Ok) return std::nullopt;
    return valueOf(withoutBom(file.bytes), section, key);
}

bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value) {
    if (!writable(section, key, value)) return false;
    const FileRead file = ReadWholeFile(path);
    if (file.status == ReadStatus::Unreadable) return false;
    const std::vector<QByteArrayView> lines = splitLines(withoutBom(file.bytes));
    const QByteArray bytes = rebuild<QByteArray>(
        lines, section, key, value, [](const QString& s) { return EncodeGbk(s); },
        [](QByteArrayView v) { return v.toByteArray(); }, QByteArray("\r\n"));
    return WriteFileAtomically(path, bytes);
}

}  // namespace orvex
