#include "core/history/DayLine.h"

#include "core/history/HistoryLines.h"

namespace orvex {
namespace {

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

}  // namespace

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

QString BoundedHistoryField(QStringView field) {
    if (field.size() <= kHistoryFieldBound) return field.toString();
    qsizetype keep = kHistoryFieldBound - 1;
    // Never half of a character that UTF-16 writes as two units.
    if (field[keep - 1].isHighSurrogate()) --keep;
    return field.left(keep).toString() + QChar(0x2026);
}

std::vector<HistoryRow> SectionRows(QStringView afterHeader) {
    // The first two line breaks are the one in front of the rest of the header line and
    // the one after it; what follows them is the day lines.
    QString s = QStringLiteral("\r\n") + afterHeader;
    for (int k = 0; k < 2; ++k) {
        const qsizetype e = s.indexOf(u"\r\n");
        if (e >= 0) s.remove(e, 2);
    }
    lines::collapseInPlace(s);

    std::vector<HistoryRow> rows;
    const QStringView view(s);
    for (qsizetype pos = 0; pos >= 0;) {
        const lines::Piece p = lines::pieceAt(view, pos);
        pos = p.next;
        const QStringView line = lines::lineOf(view, p);
        if (line.isEmpty()) continue;
        HistoryRow row;
        row.key = BoundedHistoryField(lines::keyOf(line));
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

}  // namespace orvex
