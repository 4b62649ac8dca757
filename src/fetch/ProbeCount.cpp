#include "fetch/ProbeCount.h"

#include "fetch/Fetch.h"

namespace orvex {
namespace {

const QString kNotFound = QStringLiteral("X");

qsizetype Find(QStringView haystack, QStringView needle, qsizetype from) {
    return haystack.indexOf(needle, from);
}

}  // namespace

std::optional<QString> DeclaredCharset(const QString& page) {
    const QStringView view(page);
    const QStringView marker = u"charset=";
    const qsizetype first = Find(view, marker, 0);
    if (first < 0) return std::nullopt;
    const qsizetype nameStart = first + marker.size();
    qsizetype bound = Find(view, marker, nameStart);
    if (bound < 0) bound = view.size();
    if (bound == nameStart) return std::nullopt;
    const QStringView region = view.sliced(nameStart, bound - nameStart);
    const qsizetype quote = region.indexOf(QLatin1Char('"'));
    return (quote < 0 ? region : region.first(quote)).toString();
}

QString CutProbeValue(const QString& page, const QString& startMarker,
                      const QString& endMarker) {
    const QStringView view(page);
    const qsizetype start = Find(view, startMarker, 0);
    if (start < 0) return kNotFound;
    const qsizetype segmentStart = start + startMarker.size();
    qsizetype segmentEnd = Find(view, startMarker, segmentStart);
    if (segmentEnd < 0) segmentEnd = view.size();
    if (segmentEnd == segmentStart) return kNotFound;
    QStringView segment = view.sliced(segmentStart, segmentEnd - segmentStart);
    if (!endMarker.isEmpty()) {
        const qsizetype end = Find(segment, endMarker, 0);
        if (end >= 0) segment = segment.first(end);
    }
    QString value;
    value.reserve(segment.size());
    for (QChar c : segment)
        if (c != QLatin1Char(',')) value += c;
    return value;
}

QString ProbeCount(const QString& prefix, const QString& startMarker,
                   const QString& endMarker, const QString& suffix,
                   const QString& domain) {
    const QString url = prefix + domain + suffix;
    QString page = FetchGb2312(url);
    if (const std::optional<QString> charset = DeclaredCharset(page)) {
        page = *charset == QLatin1String("gb2312") ? FetchGb2312(url) : FetchUtf8(url);
    }
    return CutProbeValue(page, startMarker, endMarker);
}

}  // namespace orvex
