#include "history/History.h"

#include "history/HistoryCodec.h"
#include "windows/AtomicFile.h"
#include "windows/DateText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>

#include <algorithm>
#include <unistd.h>

namespace orvex {
namespace {

constexpr QStringView kCrLf = u"\r\n";
constexpr QStringView kBlankLine = u"\r\n\r\n";

QString header(const QString& domain) { return QLatin1Char('[') + domain + QLatin1Char(']'); }

// The key of a line: the text before its first "=", the whole line without one.
QStringView keyOf(QStringView line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// One line of a text split at CR LF: [begin, end) and where the next line starts
// (-1 after the last line).
struct Piece {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

Piece pieceAt(QStringView text, qsizetype begin) {
    const qsizetype e = text.indexOf(kCrLf, begin);
    if (e < 0) return {begin, text.size(), -1};
    return {begin, e, e + 2};
}

// The section after a header that ends at headerEnd: where its pieces end (the start of
// the CR LF in front of the next header, or the text's end) and where the next header
// line begins (-1 when there is none).
struct SectionBounds {
    qsizetype bodyEnd;
    qsizetype nextHeader;
};

SectionBounds sectionAfter(QStringView text, qsizetype headerEnd) {
    for (qsizetype pos = headerEnd;;) {
        const Piece p = pieceAt(text, pos);
        if (text.mid(p.begin, p.end - p.begin).startsWith(u'[')) {
            // No piece before it: the section has no pieces at all.
            return {p.begin == headerEnd ? headerEnd : p.begin - 2, p.begin};
        }
        if (p.next < 0) return {text.size(), -1};
        pos = p.next;
    }
}

// A line break inside a value would split the day line, or start a false section.
QString oneLine(const QString& value) {
    if (!value.contains(u'\r') && !value.contains(u'\n')) return value;
    QString v = value;
    v.replace(kCrLf.toString(), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

bool onlySpaces(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

}  // namespace

QString HistoryPath(const QString& dataDir) { return dataDir + QStringLiteral("/history.txt"); }

QString CollapseBlankLines(const QString& text) {
    // Repeated whole-text replacement of CR LF CR LF by CR LF ends with every run of
    // line breaks reduced to one, so one pass over the runs gives the same text.
    const QStringView view(text);
    qsizetype hit = view.indexOf(kBlankLine);
    if (hit < 0) return text;
    const qsizetype size = view.size();
    QString out;
    out.reserve(size);
    qsizetype from = 0;
    while (hit >= 0) {
        out.append(view.mid(from, hit + 2 - from));
        qsizetype p = hit + 2;
        while (p + 1 < size && view[p] == u'\r' && view[p + 1] == u'\n') p += 2;
        from = p;
        hit = view.indexOf(kBlankLine, from);
    }
    out.append(view.mid(from));
    return out;
}

QString DayLine(const QString& date, const SiteMetrics& metrics) {
    QString line = date + QLatin1Char('=');
    for (std::size_t engine = 0; engine < kEngineCount; ++engine) {
        line += oneLine(metrics[SlotIndex(IndexedSlot(engine))]) + QLatin1Char('/') +
                oneLine(metrics[SlotIndex(BacklinkSlot(engine))]) + QLatin1Char('|');
    }
    line += oneLine(metrics[SlotIndex(Slot::Label14)]);
    return line;
}

QString SaveHistoryText(const QString& text, const QString& domain, const QString& dayLine) {
    const QString h = header(domain);
    if (onlySpaces(text)) return CollapseBlankLines(h + kCrLf + dayLine);

    const QStringView t(text);
    const qsizetype at = t.indexOf(h);
    if (at < 0) return CollapseBlankLines(text + kCrLf + h + kCrLf + dayLine);

    // Today's line is the first line of the section whose key is today's date; it is
    // replaced where it stands, so the same line in another section is left alone.
    const QStringView today = keyOf(dayLine);
    const qsizetype headerEnd = at + h.size();
    for (qsizetype pos = headerEnd;;) {
        const Piece p = pieceAt(t, pos);
        const QStringView line = t.mid(p.begin, p.end - p.begin);
        if (line.startsWith(u'[')) break;
        if (!line.isEmpty() && keyOf(line) == today) {
            return CollapseBlankLines(t.left(p.begin) + kCrLf + dayLine + kCrLf + t.mid(p.end));
        }
        if (p.next < 0) break;
        pos = p.next;
    }

    // No line for today: it goes to the end of the section, before the next header.
    const SectionBounds s = sectionAfter(t, headerEnd);
    QString body;
    if (s.nextHeader != headerEnd) {   // the section has pieces
        body = CollapseBlankLines(kCrLf + t.mid(headerEnd, s.bodyEnd - headerEnd));
        if (body.startsWith(kCrLf)) body.remove(0, 2);
    }
    QStringView nextHeader;
    QStringView rest;
    if (s.nextHeader >= 0) {
        const Piece nh = pieceAt(t, s.nextHeader);
        nextHeader = t.mid(nh.begin, nh.end - nh.begin);
        rest = t.mid(nh.end);
    }
    return CollapseBlankLines(t.left(at) + h + kCrLf + body + kCrLf + dayLine + kCrLf + nextHeader +
                              kCrLf + rest);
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

std::vector<HistoryRow> DomainHistoryRows(const QString& text, const std::optional<QString>& domain) {
    QString s;
    if (domain) {
        const QString h = header(*domain);
        const QStringView t(text);
        const qsizetype at = t.indexOf(h);
        if (at >= 0) {
            const qsizetype headerEnd = at + h.size();
            const SectionBounds b = sectionAfter(t, headerEnd);
            if (b.nextHeader != headerEnd)   // the section has pieces
                s = kCrLf + t.mid(headerEnd, b.bodyEnd - headerEnd);
        }
    }
    // The first two line breaks are the one in front of the rest of the header line and
    // the one after it; what follows them is the day lines.
    for (int k = 0; k < 2; ++k) {
        const qsizetype e = s.indexOf(kCrLf);
        if (e >= 0) s.remove(e, 2);
    }
    s = CollapseBlankLines(s);

    std::vector<HistoryRow> rows;
    const QStringView view(s);
    for (qsizetype pos = 0; pos >= 0;) {
        const Piece p = pieceAt(view, pos);
        pos = p.next;
        const QStringView line = view.mid(p.begin, p.end - p.begin);
        if (line.isEmpty()) continue;
        HistoryRow row;
        row.key = keyOf(line).toString();
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            QStringView values = line.mid(eq + 1);
            const qsizetype second = values.indexOf(u'=');
            if (second >= 0) values = values.left(second);
            for (QStringView field : values.split(u'|')) {
                if (row.fields.size() == 8) break;
                row.fields.append(field.toString());
            }
        }
        while (row.fields.size() < 8) row.fields.append(QString());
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

std::optional<QString> ReadHistoryText(const QString& dataDir) {
    const QString path = HistoryPath(dataDir);
    FileRead read = ReadWholeFile(path);
    switch (read.status) {
        case ReadStatus::Ok: return DecodeHistoryBytes(read.bytes);
        case ReadStatus::Unreadable: return std::nullopt;
        case ReadStatus::Missing: break;
    }
    // Later reads find the (empty) file; NewOnly never empties one that appeared meanwhile.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) file.close();
    return QString();
}

bool WriteHistoryText(const QString& dataDir, const QString& text) {
    const QString path = HistoryPath(dataDir);
    // The atomic rename would replace even a file the user made read-only; such a file
    // keeps its content, as it would if it were opened for writing.
    const QByteArray name = QFile::encodeName(path);
    if (QFileInfo::exists(path) && ::access(name.constData(), W_OK) != 0) return false;
    return WriteFileAtomically(path, EncodeHistoryText(text + kCrLf));
}

bool SaveHistory(const QString& dataDir, const QString& domain, const SiteMetrics& metrics) {
    const std::optional<QString> text = ReadHistoryText(dataDir);
    // A file that could not be read is never replaced by a history of one section.
    if (!text) return false;
    const QString line = DayLine(ShortDate(Now().date()), metrics);
    return WriteHistoryText(dataDir, SaveHistoryText(*text, domain, line));
}

bool DeleteHistoryDomain(const QString& dataDir, const QString& domain) {
    const std::optional<QString> text = ReadHistoryText(dataDir);
    if (!text) return false;
    return WriteHistoryText(dataDir, CollapseBlankLines(RemoveDomainSection(*text, domain)));
}

}  // namespace orvex
