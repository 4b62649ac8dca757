#include "core/fetch/ProbeCount.h"

#include "core/base/EngineTable.h"
#include "core/base/TextCodec.h"
#include "core/fetch/BoundedValue.h"
#include "core/fetch/MarkerSearch.h"

namespace orvex {
namespace {

struct Cut {
    std::optional<QString> value;   // nullopt: "X"
    bool startFound = false;
    bool endFound = false;
};

Cut CutMarkers(QStringView page, QStringView startMarker, QStringView endMarker) {
    Cut cut;
    const qsizetype start = FindMarker(page, startMarker, 0);
    if (start < 0) return cut;
    cut.startFound = true;
    const qsizetype segmentStart = start + startMarker.size();
    qsizetype segmentEnd = FindMarker(page, startMarker, segmentStart);
    if (segmentEnd < 0) segmentEnd = page.size();
    if (segmentEnd == segmentStart) return cut;
    QStringView segment = page.sliced(segmentStart, segmentEnd - segmentStart);
    cut.endFound = endMarker.isEmpty();
    if (!endMarker.isEmpty()) {
        const qsizetype end = FindMarker(segment, endMarker, 0);
        if (end >= 0) {
            segment = segment.first(end);
            cut.endFound = true;
        }
    }
    // Commas go; the rest is bounded as it is copied, so a page with a start marker and
    // no end marker costs the bound, not the page.
    QString value;
    value.reserve(std::min(segment.size(), kMaxValueLength + 1));
    for (QChar c : segment) {
        if (c == QLatin1Char(',')) continue;
        value += c;
        if (value.size() > kMaxValueLength) break;
    }
    cut.value = BoundValue(value);
    return cut;
}

}  // namespace

std::optional<QString> DeclaredCharset(const QString& page) {
    const QStringView view(page);
    const QStringView marker = u"charset=";
    const qsizetype first = FindMarker(view, marker, 0);
    if (first < 0) return std::nullopt;
    const qsizetype nameStart = first + marker.size();
    qsizetype bound = FindMarker(view, marker, nameStart);
    if (bound < 0) bound = view.size();
    if (bound == nameStart) return std::nullopt;
    const QStringView region = view.sliced(nameStart, bound - nameStart);
    const qsizetype quote = region.indexOf(QLatin1Char('"'));
    return (quote < 0 ? region : region.first(quote)).toString();
}

QString CutProbeValue(const QString& page, const QString& startMarker,
                      const QString& endMarker) {
    return CutMarkers(page, startMarker, endMarker).value.value_or(kNotFound);
}

QString DecodeProbePage(const QByteArray& body, std::optional<QString>* declared) {
    QString text = DecodeGbk(body);
    const std::optional<QString> charset = DeclaredCharset(text);
    if (declared) *declared = charset;
    // The name is compared exactly: "GB2312", "gbk" and the empty name all read as UTF-8.
    if (charset && *charset != QLatin1String("gb2312")) text = DecodeUtf8(body);
    return text;
}

ProbePage ReadProbePage(const QString& url, const PageFetcher& fetch) {
    ProbePage page;
    // The address as the request line carries it, whoever fetches it.
    page.url = RequestUrl(url);
    page.fetch = fetch ? fetch(page.url) : FetchPage(page.url);
    if (page.fetch.ok) page.text = DecodeProbePage(page.fetch.body, &page.declaredCharset);
    page.fetch.body = QByteArray();
    return page;
}

ProbeOutcome CutProbe(const ProbePage& page, const QString& startMarker, const QString& endMarker,
                      const PageService& service) {
    ProbeOutcome outcome;
    const Cut cut = CutMarkers(page.text, startMarker, endMarker);
    outcome.value = cut.value.value_or(kNotFound);
    outcome.startFound = cut.startFound;
    outcome.endFound = cut.endFound;
    outcome.status = JudgePage(page.fetch, page.text, cut.value.has_value(), service);
    return outcome;
}

QString ProbeCount(const QString& prefix, const QString& startMarker,
                   const QString& endMarker, const QString& suffix,
                   const QString& domain) {
    const ProbePage page = ReadProbePage(prefix + domain + suffix);
    return CutProbeValue(page.text, startMarker, endMarker);
}

}  // namespace orvex
