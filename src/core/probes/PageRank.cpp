#include "core/probes/PageRank.h"

#include "core/fetch/BoundedValue.h"

namespace orvex {
namespace {

const QString kFrameMarker = QStringLiteral("<iframe src=\"http://");
const QString kScheme = QStringLiteral("http://");
const QString kRankMarker = QStringLiteral("Rank_");

// The text after the first occurrence of marker, up to its second occurrence or the
// end; std::nullopt when marker does not occur.
std::optional<QString> AfterFirst(const QString& text, const QString& marker) {
    const qsizetype first = text.indexOf(marker);
    if (first < 0) return std::nullopt;
    const qsizetype from = first + marker.size();
    const qsizetype second = text.indexOf(marker, from);
    return text.mid(from, second < 0 ? -1 : second - from);
}

}  // namespace

std::optional<QString> CutFrameAddress(const QString& firstPage) {
    std::optional<QString> rest = AfterFirst(firstPage, kFrameMarker);
    if (!rest) return std::nullopt;
    const qsizetype cut = rest->indexOf(kScheme);
    if (cut >= 0) rest->truncate(cut);
    return rest;
}

QString FrameUrl(const QString& frameAddress, const QString& domain) {
    return kScheme + frameAddress + kScheme + domain + QStringLiteral("/");
}

std::optional<QString> CutPageRank(const QString& secondPage) {
    std::optional<QString> rest = AfterFirst(secondPage, kRankMarker);
    if (!rest) return std::nullopt;
    rest->remove(QStringLiteral("1:1:"));
    if (rest->contains(QLatin1Char(':'))) return QStringLiteral("0");
    return BoundValue(*rest);
}

namespace {

struct ReadPage {
    FetchResult fetch;
    QString text;
};

ReadPage ReadUtf8(const QString& url, const PageFetcher& fetch) {
    ReadPage page;
    page.fetch = fetch ? fetch(url) : FetchPage(url);
    // A failed fetch is the empty text, which holds neither marker.
    if (page.fetch.ok)
        page.text = BytesToText(page.fetch.body, QStringLiteral("UTF-8")).value_or(QString());
    page.fetch.body = QByteArray();
    return page;
}

// Why the lookup wrote nothing: what went wrong with the page of the step that failed.
SlotStatus NotWritten(const ReadPage& page, const PageService& service) {
    SlotStatus verdict = JudgePage(page.fetch, page.text, false, service);
    if (verdict.state == ProbeState::NotFound)
        verdict.reason =
            service.name + QStringLiteral("页面上没有找到PageRank（没有此项数据，或页面已改版）");
    return {ProbeState::Pending, verdict.reason};
}

}  // namespace

PageRankOutcome LookupPageRank(const QString& domain, const Endpoints& endpoints,
                               const PageFetcher& fetch, const SignatureTable& signatures) {
    const PageService service{ServiceName(Endpoint::Chinaz),
                              signatures[std::size_t(Endpoint::Chinaz)]};
    const ReadPage first =
        ReadUtf8(endpoints.url(Endpoint::Chinaz, QStringLiteral("/?PRAddress=")) + domain, fetch);
    const std::optional<QString> frame = CutFrameAddress(first.text);
    // A verification page is not read for a frame, whatever it holds.
    if (!frame || FindSignature(first.text, first.fetch.finalUrl, service.signatures) >= 0)
        return {std::nullopt, NotWritten(first, service)};
    const ReadPage second = ReadUtf8(FrameUrl(*frame, domain), fetch);
    std::optional<QString> rank = CutPageRank(second.text);
    if (!rank || FindSignature(second.text, second.fetch.finalUrl, service.signatures) >= 0)
        return {std::nullopt, NotWritten(second, service)};
    return {std::move(rank), {ProbeState::Ok, FoundReason(service.name)}};
}

std::optional<QString> LookupPageRank(const QString& domain, const Endpoints& endpoints) {
    return LookupPageRank(domain, endpoints, PageFetcher(), ActiveSignatures()).rank;
}

}  // namespace orvex
