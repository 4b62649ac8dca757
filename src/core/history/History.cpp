#include "core/history/History.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/AddressText.h"
#include "core/base/AtomicFile.h"
#include "core/base/DataDirLock.h"
#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistorySaves.h"

namespace orvex {
namespace {

// The save works on the text, or on the file's bytes themselves: a history of many
// megabytes is not converted twice for one changed line. CR, LF, "=" and blanks are
// never part of a character of the file (FileCodec) and every line begins where a
// character begins, so
// lines, keys and blank lines are the same in both; a header, whose "[" may also be the
// second byte of a character, is matched only where a character begins. Both run the
// same code.
template <typename S>
struct Chars;
template <>
struct Chars<QString> {
    using View = QStringView;
    using Char = QChar;
    static QString crLf() { return QStringLiteral("\r\n"); }
};
template <>
struct Chars<QByteArray> {
    using View = QByteArrayView;
    using Char = char;
    static QByteArray crLf() { return QByteArrayLiteral("\r\n"); }
};

constexpr QStringView kCrLf = u"\r\n";

QString header(const QString& domain) { return QLatin1Char('[') + domain + QLatin1Char(']'); }

// The key of a line: the text before its first "=", the whole line without one.
template <typename View>
View keyOf(View line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.first(eq);
}

// One line of a text split at CR LF: [begin, end) and where the next line starts
// (-1 after the last line).
struct Piece {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

template <typename View>
Piece pieceAt(View text, qsizetype begin) {
    // The line feed that follows the carriage return: a fast single-character scan.
    for (qsizetype from = begin;;) {
        const qsizetype cr = text.indexOf(u'\r', from);
        if (cr < 0 || cr + 1 >= text.size()) return {begin, text.size(), -1};
        if (text[cr + 1] == u'\n') return {begin, cr, cr + 2};
        from = cr + 1;
    }
}

template <typename View>
View lineOf(View text, const Piece& p) {
    return text.sliced(p.begin, p.end - p.begin);
}

// The section after a header that ends at headerEnd: where its pieces end (the start of
// the CR LF in front of the next header, or the text's end) and where the next header
// line begins (-1 when there is none).
struct SectionBounds {
    qsizetype bodyEnd;
    qsizetype nextHeader;
};

template <typename View>
SectionBounds sectionAfter(View text, qsizetype headerEnd) {
    for (qsizetype pos = headerEnd;;) {
        const Piece p = pieceAt(text, pos);
        if (lineOf(text, p).startsWith(u'[')) {
            // No piece before it: the section has no pieces at all.
            return {p.begin == headerEnd ? headerEnd : p.begin - 2, p.begin};
        }
        if (p.next < 0) return {text.size(), -1};
        pos = p.next;
    }
}

// A value as the day line stores it. Whatever a page held, a value never carries the
// line's own separators ("=" ends the key and cuts the fields on reading, "|" parts
// the fields, "/" a field's two figures) nor a line break or another control character
// (a line break would split the line or start a false section; NUL, ESC and the rest
// have no business in a figure and reach every terminal that prints the file). The
// separators become their full-width forms, so the text stays readable; a control
// character, and a CR LF pair, becomes one blank.
QString storedValue(const QString& value) {
    auto bad = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'=' || c == u'|' || c == u'/' ||
               c == 0x2028 || c == 0x2029;
    };
    qsizetype first = 0;
    while (first < value.size() && !bad(value[first].unicode())) ++first;
    if (first == value.size()) return value;
    QString v = value.left(first);
    v.reserve(value.size());
    for (qsizetype i = first; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        switch (c) {
            case u'=':
                v += QChar(0xFF1D);
                break;  // ＝
            case u'|':
                v += QChar(0xFF5C);
                break;  // ｜
            case u'/':
                v += QChar(0xFF0F);
                break;  // ／
            case u'\r':
                if (i + 1 < value.size() && value[i + 1] == u'\n') ++i;
                v += u' ';
                break;
            default:
                v += bad(c) ? QChar(u' ') : QChar(c);
                break;
        }
    }
    return v;
}

// The first CR LF CR LF at or after from, -1 when there is none.
template <typename View>
qsizetype findBlankLine(View text, qsizetype from) {
    const qsizetype size = text.size();
    while (from + 3 < size) {
        const qsizetype p = text.indexOf(u'\r', from);
        if (p < 0 || p + 3 >= size) return -1;
        if (text[p + 1] == u'\n' && text[p + 2] == u'\r' && text[p + 3] == u'\n') return p;
        from = p + 1;
    }
    return -1;
}

// Repeated whole-text replacement of CR LF CR LF by CR LF ends with every run of line
// breaks reduced to one, so one pass over the runs gives the same text. The pass moves
// the text down inside its own buffer: a history of many megabytes is not copied again.
template <typename S>
void collapseInPlace(S& text) {
    using View = typename Chars<S>::View;
    using Char = typename Chars<S>::Char;
    const qsizetype size = text.size();
    qsizetype hit = findBlankLine(View(text), 0);
    if (hit < 0) return;
    Char* d = text.data();
    const View all(d, size);
    qsizetype write = hit + 2;
    qsizetype read = hit + 2;
    for (;;) {
        while (read + 1 < size && d[read] == u'\r' && d[read + 1] == u'\n') read += 2;
        // Everything from read on is still the original text: writing stays behind it.
        hit = findBlankLine(all, read);
        const qsizetype end = hit < 0 ? size : hit + 2;
        std::memmove(d + write, d + read, size_t(end - read) * sizeof(Char));
        write += end - read;
        read = end;
        if (hit < 0) break;
    }
    text.truncate(write);
}

template <typename S>
bool onlySpaces(const S& text) {
    return std::all_of(text.cbegin(), text.cend(), [](auto c) { return c == u' '; });
}

// The first occurrence of a header; in the bytes, only where a character begins.
qsizetype findHeader(QStringView text, QStringView h) { return text.indexOf(h); }
qsizetype findHeader(QByteArrayView bytes, QByteArrayView h) {
    for (qsizetype at = bytes.indexOf(h); at >= 0; at = bytes.indexOf(h, at + 1))
        if (IsCharBoundary(bytes, at)) return at;
    return -1;
}

// Today's line of a section as it stands: the first line of the section under header
// h whose key is today's date (the line the save replaces); nothing when there is none.
template <typename S>
std::optional<typename Chars<S>::View> findTodaysLine(const S& text, const S& h,
                                                      typename Chars<S>::View today) {
    using View = typename Chars<S>::View;
    const View t(text);
    const qsizetype at = findHeader(t, View(h));
    if (at < 0) return std::nullopt;
    for (qsizetype pos = at + h.size();;) {
        const Piece p = pieceAt(t, pos);
        const View line = lineOf(t, p);
        if (line.startsWith(u'[')) break;
        if (!line.isEmpty() && keyOf(line) == today) return line;
        if (p.next < 0) break;
        pos = p.next;
    }
    return std::nullopt;
}

// The save of today's line, made inside the text's own buffer: the text is changed
// where the line goes and collapsed in place, never rebuilt. Each change is the
// smallest one that gives, once blank lines are collapsed, the text that the save's
// steps describe (header and today's line being whole lines of their own).
template <typename S>
void saveInPlace(S& text, const S& h, const S& dayLine) {
    using View = typename Chars<S>::View;
    const S crLf = Chars<S>::crLf();
    if (onlySpaces(text)) {
        text = h + crLf + dayLine;
        collapseInPlace(text);
        return;
    }
    const qsizetype at = findHeader(View(text), View(h));
    if (at < 0) {
        // A new section at the end of the file.
        text.append(crLf + h + crLf + dayLine);
        collapseInPlace(text);
        return;
    }

    // Today's line is the first line of the section whose key is today's date; it is
    // replaced where it stands, so the same line in another section is left alone.
    const View today = keyOf(View(dayLine));
    const qsizetype headerEnd = at + h.size();
    for (qsizetype pos = headerEnd;;) {
        const View t(text);
        const Piece p = pieceAt(t, pos);
        const View line = lineOf(t, p);
        if (line.startsWith(u'[')) break;
        if (!line.isEmpty() && keyOf(line) == today) {
            // A line on the header line itself gets a line of its own; the file's last
            // line gets its line break.
            S replacement = dayLine;
            if (p.begin == headerEnd) replacement.prepend(crLf);
            if (p.next < 0) replacement.append(crLf);
            text.replace(p.begin, p.end - p.begin, replacement);
            collapseInPlace(text);
            return;
        }
        if (p.next < 0) break;
        pos = p.next;
    }

    // No line for today: it goes after the section's last line, before the next header.
    // Edits from the back, so that the earlier positions stay valid.
    const SectionBounds s = sectionAfter(View(text), headerEnd);
    const bool hasPieces = s.nextHeader != headerEnd;
    const bool restOnHeaderLine = hasPieces && headerEnd < text.size() &&
                                  !View(text).sliced(headerEnd).startsWith(View(crLf));
    if (s.nextHeader < 0) {
        text.append(crLf + dayLine + crLf);
    } else {
        if (pieceAt(View(text), s.nextHeader).next < 0)
            text.append(crLf);  // the header ends the text
        S inserted = crLf + dayLine;
        if (!hasPieces) inserted.append(crLf);
        text.insert(s.bodyEnd, inserted);
    }
    if (restOnHeaderLine) text.insert(headerEnd, crLf);
    collapseInPlace(text);
}

}  // namespace

QString HistoryPath(const QString& dataDir) { return dataDir + QStringLiteral("/history.txt"); }

QString CollapseBlankLines(const QString& text) {
    QString result = text;
    collapseInPlace(result);
    return result;
}

QString StoredValue(const QString& value) { return storedValue(value); }

QString DayLine(const QString& date, const SiteMetrics& metrics) {
    QString line = date + QLatin1Char('=');
    for (std::size_t f = 0; f < kHistoryFieldCount; ++f) {
        if (f > 0) line += QLatin1Char('|');
        const HistoryFieldOwner& owner = kHistoryFieldOwners[f];
        if (owner.engine >= 0) {
            const auto engine = std::size_t(owner.engine);
            line += storedValue(metrics[SlotIndex(IndexedSlot(engine))]) + QLatin1Char('/') +
                    storedValue(metrics[SlotIndex(BacklinkSlot(engine))]);
        } else {
            line += storedValue(metrics[std::size_t(owner.rating)]);
        }
    }
    return line;
}

QString SaveHistoryText(const QString& text, const QString& domain, const QString& dayLine) {
    QString result = text;
    saveInPlace(result, header(domain), dayLine);
    return result;
}

std::array<std::optional<QString>, kSlotCount> DayLineValues(QStringView line) {
    std::array<std::optional<QString>, kSlotCount> values;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return values;
    const QList<QStringView> fields = line.mid(eq + 1).split(u'|');
    for (std::size_t f = 0; f < kHistoryFieldCount && qsizetype(f) < fields.size(); ++f) {
        // The last field is the rest of the line, as a "|" in its value left it.
        const bool last = f + 1 == kHistoryFieldCount;
        QString field = fields[qsizetype(f)].toString();
        for (qsizetype i = qsizetype(f) + 1; last && i < fields.size(); ++i)
            field += u'|' + fields[i];
        const HistoryFieldOwner& owner = kHistoryFieldOwners[f];
        if (owner.rating >= 0) {
            values[std::size_t(owner.rating)] = field;
            continue;
        }
        // The first "/" parts the two figures, as the line was joined; a field without
        // one holds the indexed pages alone.
        const auto engine = std::size_t(owner.engine);
        const qsizetype slash = field.indexOf(u'/');
        values[SlotIndex(IndexedSlot(engine))] = slash < 0 ? field : field.left(slash);
        if (slash >= 0) values[SlotIndex(BacklinkSlot(engine))] = field.mid(slash + 1);
    }
    return values;
}

SiteMetrics KeepEarlierValues(const SiteMetrics& metrics, const SlotMask& keep,
                              const std::optional<QString>& earlierLine) {
    if (!earlierLine) return metrics;
    SiteMetrics result = metrics;
    const auto earlier = DayLineValues(*earlierLine);
    for (std::size_t k = 0; k < kSlotCount; ++k)
        // An empty field holds no figure to keep.
        if (keep[k] && earlier[k] && !earlier[k]->isEmpty()) result[k] = *earlier[k];
    return result;
}

std::optional<QString> TodaysLine(const QString& text, const QString& domain, const QString& date) {
    const std::optional<QStringView> line = findTodaysLine(text, header(domain), QStringView(date));
    return line ? std::optional<QString>(line->toString()) : std::nullopt;
}

QStringList ListHistoryDomains(const QString& text) {
    QStringList domains;
    QStringView t(text);
    while (!t.isEmpty() && t.front() == u' ') t = t.mid(1);
    while (!t.isEmpty() && t.back() == u' ') t.chop(1);
    for (qsizetype pos = 0; pos >= 0;) {
        const Piece p = pieceAt(t, pos);
        const QStringView line = t.mid(p.begin, p.end - p.begin);
        if (line.startsWith(u'[')) {
            QStringView name = line.mid(1);
            const qsizetype open = name.indexOf(u'[');
            if (open >= 0) name = name.left(open);
            if (!name.isEmpty()) {
                const qsizetype close = name.indexOf(u']');
                domains.append((close >= 0 ? name.left(close) : name).toString());
            }
        }
        pos = p.next;
    }
    return domains;
}

QString BoundedHistoryField(QStringView field) {
    if (field.size() <= kHistoryFieldBound) return field.toString();
    qsizetype keep = kHistoryFieldBound - 1;
    // Never half of a character that UTF-16 writes as two units.
    if (field[keep - 1].isHighSurrogate()) --keep;
    return field.left(keep).toString() + QChar(0x2026);
}

std::vector<HistoryRow> DomainHistoryRows(const QString& text,
                                          const std::optional<QString>& domain) {
    QString s;
    if (domain) {
        const QString h = header(*domain);
        const QStringView t(text);
        const qsizetype at = t.indexOf(h);
        if (at >= 0) {
            const qsizetype headerEnd = at + h.size();
            const SectionBounds b = sectionAfter(t, headerEnd);
            if (b.nextHeader != headerEnd)  // the section has pieces
                s = kCrLf + t.mid(headerEnd, b.bodyEnd - headerEnd);
        }
    }
    // The first two line breaks are the one in front of the rest of the header line and
    // the one after it; what follows them is the day lines.
    for (int k = 0; k < 2; ++k) {
        const qsizetype e = s.indexOf(kCrLf);
        if (e >= 0) s.remove(e, 2);
    }
    collapseInPlace(s);

    std::vector<HistoryRow> rows;
    const QStringView view(s);
    for (qsizetype pos = 0; pos >= 0;) {
        const Piece p = pieceAt(view, pos);
        pos = p.next;
        const QStringView line = view.mid(p.begin, p.end - p.begin);
        if (line.isEmpty()) continue;
        HistoryRow row;
        row.key = BoundedHistoryField(keyOf(line));
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            QStringView values = line.mid(eq + 1);
            const qsizetype second = values.indexOf(u'=');
            if (second >= 0) values = values.left(second);
            for (QStringView field : values.split(u'|')) {
                if (row.fields.size() == qsizetype(kHistoryFieldCount)) break;
                row.fields.append(BoundedHistoryField(field));
            }
        }
        while (row.fields.size() < qsizetype(kHistoryFieldCount)) row.fields.append(QString());
        rows.push_back(std::move(row));
    }
    return rows;
}

QString RemoveDomainSection(const QString& text, const QString& domain) {
    const QString h = header(domain);
    const QStringView t(text);
    const qsizetype at = t.indexOf(h);
    if (at < 0) return text;
    const SectionBounds s = sectionAfter(t, at + h.size());
    if (s.nextHeader < 0) return t.left(at).toString();
    return t.left(at) + t.mid(s.nextHeader);
}

FileValue<QByteArray> ReadHistoryBytes(const QString& dataDir, qsizetype spare) {
    const QString path = HistoryPath(dataDir);
    FileRead read = ReadWholeFile(path, spare);
    switch (read.status) {
        case ReadStatus::Ok:
            return std::move(read.bytes);
        case ReadStatus::Unreadable:
            return std::move(read.error);
        case ReadStatus::Missing:
            break;
    }
    // Later reads find the (empty) file; NewOnly never empties one that appeared meanwhile.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) file.close();
    QByteArray none;
    none.reserve(spare);
    return none;
}

FileResult WriteHistoryBytes(const QString& dataDir, const QByteArray& bytes) {
    const QString path = HistoryPath(dataDir);
    // The atomic rename would replace even a file the user made read-only; such a file
    // keeps its content, as it would if it were opened for writing.
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) != 0 && errno != ENOENT)
        return FileError::FromErrno(FileError::Action::Write, path, errno);
    return WriteFileAtomically(path, bytes);
}

namespace {

QByteArray historyBytesOf(const QString& text) {
    QByteArray bytes = EncodeFileText(text);
    bytes.append("\r\n", 2);
    return bytes;
}

}  // namespace

FileValue<QString> ReadHistoryText(const QString& dataDir) {
    FileValue<QByteArray> bytes = ReadHistoryBytes(dataDir);
    if (!bytes) return bytes.error();
    return DecodeFileBytes(*bytes);
}

FileResult WriteHistoryText(const QString& dataDir, const QString& text) {
    FileValue<DataDirLock> lock = DataDirLock::AcquireForWriting(HistoryPath(dataDir));
    if (!lock) return lock.error();
    return WriteHistoryBytes(dataDir, historyBytesOf(text));
}

QByteArray SaveHistoryBytes(QByteArray bytes, const QString& domain, const QString& date,
                            const SiteMetrics& metrics, const SlotMask& keep) {
    const QString h = header(domain);
    const bool keepsAny = std::find(keep.begin(), keep.end(), true) != keep.end();
    const QByteArray hBytes = EncodeFileText(h);
    bool saved = false;
    if (DecodeFileBytes(hBytes) == h) {
        std::optional<QString> earlier;
        if (keepsAny) {
            const QByteArray dateBytes = EncodeFileText(date);
            if (const auto found = findTodaysLine(bytes, hBytes, QByteArrayView(dateBytes)))
                earlier = DecodeFileBytes(found->toByteArray());
        }
        const QString line = DayLine(date, KeepEarlierValues(metrics, keep, earlier));
        const QByteArray lineBytes = EncodeFileText(line);
        if (DecodeFileBytes(lineBytes) == line) {
            saveInPlace(bytes, hBytes, lineBytes);
            saved = true;
        }
    }
    if (!saved) {
        // A header or line the file's encoding cannot hold as it is: only the text finds
        // (or misses) it exactly.
        QString text = DecodeFileBytes(bytes);
        const std::optional<QString> earlier =
            keepsAny ? TodaysLine(text, domain, date) : std::nullopt;
        saveInPlace(text, h, DayLine(date, KeepEarlierValues(metrics, keep, earlier)));
        bytes = EncodeFileText(text);
    }
    bytes.append("\r\n", 2);
    return bytes;
}

FileResult SaveHistory(const QString& dataDir, const QString& domain, const SiteMetrics& metrics,
                       const SlotMask& keep) {
    // A header is written only from a domain that may be queried: a line break in it
    // would plant sections and days of its own.
    if (!IsQueryableAddress(domain))
        return FileError{FileError::Action::Write, HistoryPath(dataDir), AddressRefusalMessage(),
                         EINVAL};
    // The line whose figures are kept is the one this save replaces, found under the
    // lock of the rewrite.
    return WriteHistorySaves(dataDir,
                             {HistorySave{domain, ShortDate(Now().date()), metrics, keep}});
}

FileResult DeleteHistoryDomain(const QString& dataDir, const QString& domain) {
    // From the read to the rename, no other writer of the directory changes the file.
    FileValue<DataDirLock> lock = DataDirLock::AcquireForWriting(HistoryPath(dataDir));
    if (!lock) return lock.error();
    // The bytes of the section's removal from the decoded text, streamed through a
    // small buffer.
    return WriteHistoryWithoutDomain(dataDir, domain);
}

}  // namespace orvex
