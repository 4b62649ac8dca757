#include "core/probes/PageRank.h"

#include "core/fetch/Fetch.h"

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
    return rest;
}

std::optional<QString> LookupPageRank(const QString& domain, const Endpoints& endpoints) {
    // A failed fetch is the empty text, which holds neither marker.
    const QString firstPage = FetchUtf8(endpoints.url(Endpoint::Chinaz, QStringLiteral("/?PRAddress=")) + domain);
    const std::optional<QString> frame = CutFrameAddress(firstPage);
    if (!frame) return std::nullopt;
    return CutPageRank(FetchUtf8(FrameUrl(*frame, domain)));
}

}  // namespace orvex
