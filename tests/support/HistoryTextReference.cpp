#include "support/HistoryTextReference.h"

#include "core/base/DataDirLock.h"
#include "core/base/FileCodec.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistoryFile.h"

namespace orvex::reference {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kBlankLine = QStringLiteral("\r\n\r\n");

QString headerOf(const QString& domain) { return u'[' + domain + u']'; }

QString keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

// The text after the first header split at CR LF, and the number of pieces before the
// first one that begins with "[" (the next section's header line), which belong to the
// section.
struct Pieces {
    QStringList all;
    qsizetype inSection = 0;
};

Pieces piecesAfter(const QString& text, qsizetype headerEnd) {
    Pieces p;
    p.all = text.mid(headerEnd).split(kCrLf);
    while (p.inSection < p.all.size() && !p.all[p.inSection].startsWith(u'[')) ++p.inSection;
    return p;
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
    return WriteHistoryBytes(dataDir, EncodeFileText(text + kCrLf));
}

QString CollapseBlankLines(QString text) {
    while (text.contains(kBlankLine)) text.replace(kBlankLine, kCrLf);
    return text;
}

QString SaveHistoryText(const QString& t, const QString& domain, const QString& l) {
    const QString d = keyOf(l);
    const QString h = headerOf(domain);
    QString n;
    if (t.count(u' ') == t.size()) {
        // An empty text, or one of blanks only.
        n = h + kCrLf + l;
    } else if (!t.contains(h)) {
        n = t + kCrLf + h + kCrLf + l;
    } else {
        const qsizetype at = t.indexOf(h);
        const QString p = t.left(at);
        const Pieces a = piecesAfter(t, at + h.size());
        QString nh, r;
        if (a.inSection < a.all.size()) {
            nh = a.all[a.inSection];
            if (a.inSection + 1 < a.all.size()) r = a.all.mid(a.inSection + 1).join(kCrLf);
        }
        QString b;
        for (qsizetype i = 0; i < a.inSection; ++i) b += kCrLf + a.all[i];
        b = CollapseBlankLines(b);
        if (b.startsWith(kCrLf)) b.remove(0, 2);
        // Today's line, replaced where it stands: the first piece of the section with
        // today's key.
        qsizetype pos = at + h.size();
        for (qsizetype i = 0; i < a.inSection; ++i) {
            const QString& piece = a.all[i];
            if (!piece.isEmpty() && keyOf(piece) == d) {
                n = t.left(pos) + kCrLf + l + kCrLf + t.mid(pos + piece.size());
                break;
            }
            pos += piece.size() + 2;
        }
        if (n.isNull()) n = p + h + kCrLf + b + kCrLf + l + kCrLf + nh + kCrLf + r;
    }
    return CollapseBlankLines(n);
}

std::optional<QString> TodaysLine(const QString& text, const QString& domain, const QString& date) {
    const QString h = headerOf(domain);
    const qsizetype at = text.indexOf(h);
    if (at < 0) return std::nullopt;
    const Pieces a = piecesAfter(text, at + h.size());
    for (qsizetype i = 0; i < a.inSection; ++i)
        if (!a.all[i].isEmpty() && keyOf(a.all[i]) == date) return a.all[i];
    return std::nullopt;
}

QString SaveHistoryText(const QString& text, const QString& domain, const QString& date,
                        const SiteMetrics& metrics, const SlotMask& keep) {
    const SiteMetrics kept = KeepEarlierValues(metrics, keep, TodaysLine(text, domain, date));
    return SaveHistoryText(text, domain, DayLine(date, kept));
}

QStringList ListHistoryDomains(const QString& text) {
    QString t = text;
    while (t.startsWith(u' ')) t.remove(0, 1);
    while (t.endsWith(u' ')) t.chop(1);
    QStringList domains;
    for (const QString& line : t.split(kCrLf)) {
        if (!line.startsWith(u'[')) continue;
        QString name = line.mid(1);
        if (name.contains(u'[')) name = name.left(name.indexOf(u'['));
        if (name.isEmpty()) continue;
        if (name.contains(u']')) name = name.left(name.indexOf(u']'));
        domains.append(name);
    }
    return domains;
}

std::vector<HistoryRow> DomainHistoryRows(const QString& text,
                                          const std::optional<QString>& domain) {
    QString s;
    if (domain && text.contains(headerOf(*domain))) {
        const QString h = headerOf(*domain);
        const Pieces a = piecesAfter(text, text.indexOf(h) + h.size());
        for (qsizetype i = 0; i < a.inSection; ++i) s += kCrLf + a.all[i];
    }
    for (int k = 0; k < 2; ++k)
        if (s.contains(kCrLf)) s.remove(s.indexOf(kCrLf), 2);
    s = CollapseBlankLines(s);

    std::vector<HistoryRow> rows;
    for (const QString& line : s.split(kCrLf)) {
        if (line.isEmpty()) continue;
        HistoryRow row;
        row.key = BoundedHistoryField(keyOf(line));
        if (line.contains(u'=')) {
            QString values = line.mid(line.indexOf(u'=') + 1);
            if (values.contains(u'=')) values = values.left(values.indexOf(u'='));
            const QStringList fields = values.split(u'|');
            for (qsizetype f = 0; f < fields.size() && f < qsizetype(kHistoryFieldCount); ++f)
                row.fields.append(BoundedHistoryField(fields[f]));
        }
        while (row.fields.size() < qsizetype(kHistoryFieldCount)) row.fields.append(QString());
        rows.push_back(std::move(row));
    }
    return rows;
}

QString RemoveDomainSection(const QString& text, const QString& domain) {
    const QString h = headerOf(domain);
    if (!text.contains(h)) return text;
    const qsizetype at = text.indexOf(h);
    const Pieces a = piecesAfter(text, at + h.size());
    QString after;
    if (a.inSection < a.all.size()) after = a.all.mid(a.inSection).join(kCrLf);
    return text.left(at) + after;
}

QString DeleteDomainText(const QString& text, const QString& domain) {
    return CollapseBlankLines(RemoveDomainSection(text, domain));
}

}  // namespace orvex::reference
