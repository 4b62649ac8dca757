#pragma once
// The 18 result slots of one overview query (SiteMetrics), in their fixed order.
// Every part of the system that lists the slots (the window, the history day line,
// the report, the result-cache record, the links, the CLI) reads this table.

#include <QString>
#include <array>
#include <cstddef>

namespace orvex {

enum class Slot : int {
    Label13,    // ChinaRank overview
    Label14,    // Alexa rank
    Label15,    // Google PageRank
    Label16,    // Sogou rank
    Labelslbd,  // indexed pages: Baidu, Google, Yahoo, Sogou, SOSO, Bing, Youdao
    Labelslgg,
    Labelslyh,
    Labelslsg,
    Labelslss,
    Labelslby,
    Labelslyd,
    Labelfxbd,  // backlinks, same engines in the same order
    Labelfxgg,
    Labelfxyh,
    Labelfxsg,
    Labelfxss,
    Labelfxby,
    Labelfxyd,
};

inline constexpr std::size_t kSlotCount = 18;

// The control (objectName) of each slot, in SiteMetrics order.
inline constexpr std::array<const char*, kSlotCount> kSlotNames = {
    "Label13",   "Label14",   "Label15",   "Label16",   "Labelslbd", "Labelslgg",
    "Labelslyh", "Labelslsg", "Labelslss", "Labelslby", "Labelslyd", "Labelfxbd",
    "Labelfxgg", "Labelfxyh", "Labelfxsg", "Labelfxss", "Labelfxby", "Labelfxyd",
};

// The order in which the query start resets the slots to "...".
inline constexpr std::array<Slot, kSlotCount> kResetOrder = {
    Slot::Label13,   Slot::Label14,   Slot::Label15,   Slot::Label16,   Slot::Labelslbd,
    Slot::Labelfxbd, Slot::Labelslgg, Slot::Labelfxgg, Slot::Labelslyh, Slot::Labelfxyh,
    Slot::Labelslsg, Slot::Labelslss, Slot::Labelslby, Slot::Labelslyd, Slot::Labelfxsg,
    Slot::Labelfxss, Slot::Labelfxby, Slot::Labelfxyd,
};

// Engines in the order of the engine table (Baidu, Google, Yahoo, Sogou, SOSO, Bing, Youdao):
// the indexed-pages slot and the backlinks slot of engine i.
inline constexpr std::size_t kEngineCount = 7;
inline constexpr Slot IndexedSlot(std::size_t engine) { return Slot(int(Slot::Labelslbd) + int(engine)); }
inline constexpr Slot BacklinkSlot(std::size_t engine) { return Slot(int(Slot::Labelfxbd) + int(engine)); }

inline constexpr std::size_t SlotIndex(Slot s) { return std::size_t(s); }
inline QString SlotName(Slot s) { return QString::fromLatin1(kSlotNames[SlotIndex(s)]); }

// The value texts of a slot.
inline const QString kPending = QStringLiteral("...");   // probe has not written yet
inline const QString kNotFound = QStringLiteral("X");    // probe found nothing

using SiteMetrics = std::array<QString, kSlotCount>;

}  // namespace orvex
