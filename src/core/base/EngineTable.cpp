#include "core/base/EngineTable.h"

namespace orvex {
namespace {

QString utf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

}  // namespace

QString SlotKey(Slot s) {
    const int rating = RatingOfSlot(s);
    if (rating >= 0) return QString::fromLatin1(kRatings[std::size_t(rating)].key);
    return QString::fromLatin1(kEngines[std::size_t(EngineOfSlot(s))].key) +
           (IsBacklinkSlot(s) ? QStringLiteral("_backlinks") : QStringLiteral("_indexed"));
}

QString SlotLabel(Slot s) {
    const int rating = RatingOfSlot(s);
    if (rating >= 0) return utf8(kRatings[std::size_t(rating)].name);
    return utf8(kEngines[std::size_t(EngineOfSlot(s))].name) +
           (IsBacklinkSlot(s) ? QStringLiteral("反向链接") : QStringLiteral("收录"));
}

QString SlotObjectName(Slot s) {
    const int rating = RatingOfSlot(s);
    if (rating >= 0) return QString::fromLatin1(kRatings[std::size_t(rating)].control);
    const EngineRow& e = kEngines[std::size_t(EngineOfSlot(s))];
    return QString::fromLatin1(IsBacklinkSlot(s) ? e.backlinksControl : e.indexedControl);
}

QString BuiltInRetiredReason(Slot s) {
    const int rating = RatingOfSlot(s);
    return utf8(rating >= 0 ? kRatings[std::size_t(rating)].retired
                            : kEngines[std::size_t(EngineOfSlot(s))].retired);
}

const char* EndpointKey(Endpoint e) {
    const std::size_t i = std::size_t(e);
    if (i < kEngineCount) return kEngines[i].key;
    if (i < kEngineCount + kRatingCount) return kRatings[i - kEngineCount].hostKey;
    return kOtherHosts[i - kEngineCount - kRatingCount].key;
}

const char* EndpointDefaultHost(Endpoint e) {
    const std::size_t i = std::size_t(e);
    if (i < kEngineCount) return kEngines[i].host;
    if (i < kEngineCount + kRatingCount) return kRatings[i - kEngineCount].host;
    return kOtherHosts[i - kEngineCount - kRatingCount].host;
}

QString ServiceName(Endpoint endpoint) {
    const std::size_t i = std::size_t(endpoint);
    if (i < kEngineCount) return utf8(kEngines[i].name);
    if (i < kEngineCount + kRatingCount) return utf8(kRatings[i - kEngineCount].serviceName);
    return utf8(kOtherHosts[i - kEngineCount - kRatingCount].serviceName);
}

QString EngineName(std::size_t engine) { return utf8(kEngines[engine].name); }

QString EngineShortName(std::size_t engine) { return utf8(kEngines[engine].shortName); }

QString HistoryFieldTitle(std::size_t field) {
    const HistoryFieldOwner& owner = kHistoryFieldOwners[field];
    if (owner.engine >= 0) return EngineShortName(std::size_t(owner.engine));
    return utf8(kRatings[std::size_t(owner.rating)].historyTitle);
}

}  // namespace orvex
