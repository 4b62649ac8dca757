#include "core/history/HistorySummary.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/base/WholeNumber.h"
#include "core/history/Export.h"
#include "core/history/HistoryBytes.h"
#include "core/history/Trend.h"

namespace orvex {
namespace {

constexpr std::size_t kFigures = 2 * kEngineCount;  // indexed pages of each engine, then backlinks
using DayFigures = std::array<std::optional<qint64>, kFigures>;

// The day line's field of an engine (from 0), and the fields a table row holds.
constexpr qsizetype fieldOf(std::size_t engine) {
    return qsizetype(kEngines[engine].historyField) - 1;
}
constexpr qsizetype kStoredFields = qsizetype(kHistoryFieldCount);

std::optional<double> percentOf(qint64 from, qint64 to) {
    if (from == 0) return std::nullopt;
    return std::round(double(to - from) * 1000.0 / double(from)) / 10.0;
}

// The summary of n days in date order: dateOf(i) their Julian day numbers (ascending),
// keyOf(i) their keys, figure(i, f) the f-th figure of day i.
template <typename KeyOf, typename Figure>
DomainSummary summarise(const QString& domain, const std::vector<qint64>& dates, KeyOf keyOf,
                        Figure figure) {
    DomainSummary s;
    s.domain = domain;
    if (dates.empty()) return s;
    const std::size_t last = dates.size() - 1;
    s.date = keyOf(last);
    for (std::size_t f = 0; f < kFigures; ++f) {
        EngineSummary& engine = s.engines[f % kEngineCount];
        FigureSummary& fs = f < kEngineCount ? engine.indexed : engine.backlinks;
        const std::optional<qint64> to = figure(last, f);
        if (!to) continue;
        fs.latest = to;
        for (std::size_t k = 0; k < kLookBackDays.size(); ++k) {
            const qint64 target = dates[last] - kLookBackDays[k];
            // The latest day at or before the target that holds this figure.
            auto end = std::upper_bound(dates.begin(), dates.end(), target);
            for (std::size_t i = std::size_t(end - dates.begin()); i-- > 0;) {
                if (const std::optional<qint64> from = figure(i, f)) {
                    fs.change[k] = FigureChange{*from, *to, percentOf(*from, *to)};
                    fs.sinceDay[k] = dates[i];
                    break;
                }
            }
        }
    }
    return s;
}

void splitField(const QString& field, std::optional<qint64>& indexed,
                std::optional<qint64>& backlinks) {
    const qsizetype slash = field.indexOf(u'/');
    indexed = WholeNumber(slash < 0 ? QStringView(field) : QStringView(field).left(slash));
    backlinks = slash < 0 ? std::nullopt : WholeNumber(QStringView(field).mid(slash + 1));
}

// The date of a key in the file's bytes, as ReadShortDate reads its text: ASCII digits
// only, so a key with any other byte is no date.
qint64 keyDate(const char* key, qsizetype size) {
    qsizetype i = 0;
    auto part = [&](int minDigits, int maxDigits) {
        int value = 0;
        int digits = 0;
        while (i < size && key[i] >= '0' && key[i] <= '9') {
            if (++digits > maxDigits) return -1;
            value = value * 10 + (key[i] - '0');
            ++i;
        }
        return digits < minDigits ? -1 : value;
    };
    const int year = part(4, 4);
    if (year < 0 || i >= size || key[i] != '-') return -1;
    ++i;
    const int month = part(1, 2);
    if (month < 0 || i >= size || key[i] != '-') return -1;
    ++i;
    const int day = part(1, 2);
    if (day < 0 || i != size) return -1;
    // QDate's rules (no year 0, the Gregorian calendar) without building one per line.
    if (year == 0 || month < 1 || month > 12 || day < 1) return -1;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap)) return -1;
    const qint64 y = year, m = month, d = day;
    return (1461 * (y + 4800 + (m - 14) / 12)) / 4 + (367 * (m - 2 - 12 * ((m - 14) / 12))) / 12 -
           (3 * ((y + 4900 + (m - 14) / 12) / 100)) / 4 + d - 32075;
}

std::optional<QByteArray> headerBytesOf(const QString& domain) {
    const QString h = QLatin1Char('[') + domain + QLatin1Char(']');
    QByteArray bytes = EncodeFileText(h);
    if (DecodeFileBytes(bytes) != h) return std::nullopt;
    return bytes;
}

// A "[" where a character begins anywhere after the first byte: a header text that does
// not begin a line, which the history's own reads would find first.
bool holdsInnerBracket(QByteArrayView bytes) {
    const char* d = bytes.data();
    CharBoundaryScan scan(bytes);
    for (qsizetype p = 1; p < bytes.size();) {
        const void* hit = std::memchr(d + p, '[', size_t(bytes.size() - p));
        if (!hit) return false;
        p = static_cast<const char*>(hit) - d;
        if (scan.at(p)) return true;
        ++p;
    }
    return false;
}

}  // namespace

QString FigureSummary::since(std::size_t lookBack) const {
    const qint64 day = sinceDay[lookBack];
    return day ? ShortDate(QDate::fromJulianDay(day)) : QString();
}

QString EngineKey(std::size_t engine) { return QString::fromLatin1(kEngines[engine].key); }

QString FigureKindKey(FigureKind kind) {
    return kind == FigureKind::Indexed ? QStringLiteral("indexed") : QStringLiteral("backlinks");
}

std::optional<double> LargestFall(const DomainSummary& summary) {
    std::optional<double> largest;
    for (const EngineSummary& e : summary.engines) {
        for (const FigureSummary* fs : {&e.indexed, &e.backlinks}) {
            for (const std::optional<FigureChange>& c : fs->change) {
                if (!c || !c->percent || *c->percent >= 0) continue;
                const double fall = -*c->percent;
                if (!largest || fall > *largest) largest = fall;
            }
        }
    }
    return largest;
}

bool FellBy(const DomainSummary& summary, double percent) {
    const std::optional<double> fall = LargestFall(summary);
    return fall && *fall >= percent;
}

DomainSummary SummariseRows(const QString& domain, const std::vector<HistoryRow>& rows) {
    const Trend trend = ReadTrend(rows);
    std::vector<qint64> dates;
    dates.reserve(trend.days.size());
    for (const TrendDay& day : trend.days) dates.push_back(day.date.toJulianDay());
    return summarise(
        domain, dates, [&](std::size_t i) { return trend.days[i].key; },
        [&](std::size_t i, std::size_t f) -> std::optional<qint64> {
            const TrendDay& day = trend.days[i];
            return f < kEngineCount ? WholeNumber(day.indexed[f])
                                    : WholeNumber(day.backlinks[f - kEngineCount]);
        });
}

DomainSummary SummariseSectionBytes(const QString& domain, QByteArrayView section) {
    // The plain way for a section whose header line holds more than its header: the
    // rest of that line joins the first day line in the table.
    const std::optional<QByteArray> header = headerBytesOf(domain);
    const qsizetype h = header ? header->size() : 0;
    const bool plain =
        header && section.startsWith(*header) &&
        (section.size() == h || section.sliced(h).startsWith(QByteArrayView("\r\n", 2)));
    if (!plain) return SummariseRows(domain, DomainHistoryRowsInBytes(section, domain));

    struct Day {
        qint64 date;
        qsizetype keyBegin, keyEnd;  // the key's bytes
        qsizetype valuesBegin,
            valuesEnd;  // between the first "=" and the second (or the end); empty without "="
    };
    std::vector<Day> days;
    const char* d = section.data();
    const qsizetype size = section.size();
    for (qsizetype pos = std::min(size, h + 2); pos < size;) {
        // The next CR LF: a CR alone is part of the line.
        const char* cr = static_cast<const char*>(std::memchr(d + pos, '\r', size_t(size - pos)));
        while (cr && (cr + 1 >= d + size || cr[1] != '\n'))
            cr = static_cast<const char*>(std::memchr(cr + 1, '\r', size_t(d + size - cr - 1)));
        const qsizetype end = cr ? cr - d : size;
        if (end > pos) {
            const void* eq = std::memchr(d + pos, '=', size_t(end - pos));
            const qsizetype keyEnd = eq ? static_cast<const char*>(eq) - d : end;
            const qint64 date = keyDate(d + pos, keyEnd - pos);
            if (date >= 0) {
                qsizetype valuesBegin = eq ? keyEnd + 1 : end;
                const void* second = std::memchr(d + valuesBegin, '=', size_t(end - valuesBegin));
                const qsizetype valuesEnd = second ? static_cast<const char*>(second) - d : end;
                days.push_back({date, pos, keyEnd, valuesBegin, valuesEnd});
            }
        }
        pos = cr ? end + 2 : size;
    }
    if (!std::is_sorted(days.begin(), days.end(),
                        [](const Day& a, const Day& b) { return a.date < b.date; }))
        std::stable_sort(days.begin(), days.end(),
                         [](const Day& a, const Day& b) { return a.date < b.date; });
    std::vector<qint64> dates;
    dates.reserve(days.size());
    for (const Day& day : days) dates.push_back(day.date);

    // Only the lines a figure is asked of are decoded, each once.
    std::vector<std::optional<DayFigures>> read(days.size());
    auto figures = [&](std::size_t i) -> const DayFigures& {
        if (!read[i]) {
            const Day& day = days[i];
            const QByteArrayView values =
                section.sliced(day.valuesBegin, day.valuesEnd - day.valuesBegin);
            bool ascii = true;
            for (char c : values) ascii = ascii && uchar(c) < 0x80;
            // A "|" may be the second byte of a character: fields are split after the decode.
            const QString text =
                ascii ? QString::fromLatin1(values) : DecodeFileBytes(values.toByteArray());
            DayFigures f;
            const QList<QStringView> fields = QStringView(text).split(u'|');
            for (std::size_t e = 0; e < kEngineCount; ++e) {
                const qsizetype at = fieldOf(e);
                if (at >= fields.size() || at >= kStoredFields) continue;
                splitField(fields[at].toString(), f[e], f[kEngineCount + e]);
            }
            read[i] = f;
        }
        return *read[i];
    };
    return summarise(
        domain, dates,
        [&](std::size_t i) {
            return QString::fromLatin1(
                section.sliced(days[i].keyBegin, days[i].keyEnd - days[i].keyBegin));
        },
        [&](std::size_t i, std::size_t f) { return figures(i)[f]; });
}

std::vector<DomainSummary> SummariseHistoryBytes(QByteArrayView bytes) {
    std::vector<DomainSummary> out;
    ForEachDomainTableInBytes(bytes, [&](const QString& domain, std::vector<HistoryRow>&& rows) {
        out.push_back(SummariseRows(domain, rows));
        return true;
    });
    return out;
}

FileValue<bool> ForEachDomainSection(
    const QString& dataDir, const std::function<bool(const QString&, QByteArrayView)>& visit,
    qsizetype chunk) {
    QSet<QString> seen;
    bool regular = true;
    const FileResult read = ForEachHistorySection(
        dataDir,
        [&](QByteArrayView bytes, bool section) {
            if (holdsInnerBracket(bytes)) {
                regular = false;
                return false;
            }
            if (!section) return true;
            const QStringList names = ListHistoryDomainsInBytes(bytes);
            if (names.isEmpty()) return true;
            const QString& domain = names.front();
            if (seen.contains(domain)) return true;  // the first section is the domain's table
            seen.insert(domain);
            // A header line that does not begin with the header itself ("[a" alone): the
            // domain's table is that of a later section, which the plain way finds.
            const std::optional<QByteArray> header = headerBytesOf(domain);
            if (!header || !bytes.startsWith(*header)) {
                regular = false;
                return false;
            }
            return visit(domain, bytes);
        },
        chunk);
    if (!read) return read.error();
    return regular;
}

void ForEachDomainTableInBytes(
    QByteArrayView bytes,
    const std::function<bool(const QString&, std::vector<HistoryRow>&&)>& visit) {
    QSet<QString> seen;
    for (const QString& domain : ListHistoryDomainsInBytes(bytes)) {
        if (seen.contains(domain)) continue;
        seen.insert(domain);
        if (!visit(domain, DomainHistoryRowsInBytes(bytes, domain))) return;
    }
}

FileValue<std::vector<DomainSummary>> ReadHistorySummary(const QString& dataDir,
                                                         const SummaryPiece& piece,
                                                         std::size_t pieceSize, qsizetype chunk) {
    std::vector<DomainSummary> out;
    std::vector<DomainSummary> pending;
    bool first = true;  // the next piece is the first
    const FileValue<bool> regular = ForEachDomainSection(
        dataDir,
        [&](const QString& domain, QByteArrayView bytes) {
            DomainSummary s = SummariseSectionBytes(domain, bytes);
            if (!piece) {
                out.push_back(std::move(s));
                return true;
            }
            pending.push_back(std::move(s));
            if (pending.size() >= std::max<std::size_t>(pieceSize, 1)) {
                piece(std::move(pending), first);
                first = false;
                pending.clear();
            }
            return true;
        },
        chunk);
    if (!regular) return regular.error();
    if (*regular) {
        if (piece && (!pending.empty() || first)) piece(std::move(pending), first);
        return out;
    }
    // A file with header texts inside its lines: every domain's table the plain way.
    FileValue<QByteArray> bytes = ReadHistoryBytes(dataDir);
    if (!bytes) return bytes.error();
    out = SummariseHistoryBytes(*bytes);
    if (!piece) return out;
    piece(std::move(out), true);  // in the place of every piece before
    return std::vector<DomainSummary>();
}

}  // namespace orvex
