#pragma once
// The 18 result slots of one overview query (SiteMetrics), in their fixed order.
// Every part of the system that lists the slots (the window, the history day line,
// the report, the result-cache record, the links, the CLI) reads this table.

#include <QString>
#include <array>
#include <cstddef>

namespace orvex {

enum class Slot : int {
    ChinaRank,        // ChinaRank overview
    AlexaRank,        // Alexa rank
    PageRank,         // Google PageRank
    SogouRank,        // Sogou rank
    BaiduIndexed,     // indexed pages, engines in the order of the engine table
    GoogleIndexed,
    YahooIndexed,
    SogouIndexed,
    SosoIndexed,
    BingIndexed,
    YoudaoIndexed,
    BaiduBacklinks,   // backlinks, same engines in the same order
    GoogleBacklinks,
    YahooBacklinks,
    SogouBacklinks,
    SosoBacklinks,
    BingBacklinks,
    YoudaoBacklinks,
};

inline constexpr std::size_t kSlotCount = 18;

// What the outside world calls each slot, in SiteMetrics order: the key of the CLI's
// JSON documents and of probes.ini, the label of its text output, and the objectName of
// the main window's label that shows it.
struct SlotNames {
    const char* key;          // "baidu_indexed"
    const char* label;        // "百度收录" (UTF-8), as the window names it
    const char* objectName;   // "Labelslbd"
};
inline constexpr std::array<SlotNames, kSlotCount> kSlotTable = {{
    {"chinarank", "ChinaRank", "Label13"},
    {"alexa", "Alexa 排名", "Label14"},
    {"pagerank", "Google PR", "Label15"},
    {"sogou_rank", "搜狗评级", "Label16"},
    {"baidu_indexed", "百度收录", "Labelslbd"},
    {"google_indexed", "谷歌收录", "Labelslgg"},
    {"yahoo_indexed", "雅虎收录", "Labelslyh"},
    {"sogou_indexed", "搜狗收录", "Labelslsg"},
    {"soso_indexed", "SOSO收录", "Labelslss"},
    {"bing_indexed", "必应收录", "Labelslby"},
    {"youdao_indexed", "有道收录", "Labelslyd"},
    {"baidu_backlinks", "百度反向链接", "Labelfxbd"},
    {"google_backlinks", "谷歌反向链接", "Labelfxgg"},
    {"yahoo_backlinks", "雅虎反向链接", "Labelfxyh"},
    {"sogou_backlinks", "搜狗反向链接", "Labelfxsg"},
    {"soso_backlinks", "SOSO反向链接", "Labelfxss"},
    {"bing_backlinks", "必应反向链接", "Labelfxby"},
    {"youdao_backlinks", "有道反向链接", "Labelfxyd"},
}};

inline constexpr std::size_t SlotIndex(Slot s) { return std::size_t(s); }
// The main window's label of the slot (its objectName).
inline QString SlotObjectName(Slot s) { return QString::fromLatin1(kSlotTable[SlotIndex(s)].objectName); }
// The slot's key in the CLI documents and probes.ini ("baidu_indexed").
inline QString SlotKey(Slot s) { return QString::fromLatin1(kSlotTable[SlotIndex(s)].key); }
// The slot's name for people ("百度收录").
inline QString SlotLabel(Slot s) { return QString::fromUtf8(kSlotTable[SlotIndex(s)].label); }

// The order in which the query start resets the slots to "...".
inline constexpr std::array<Slot, kSlotCount> kResetOrder = {
    Slot::ChinaRank,   Slot::AlexaRank,   Slot::PageRank,   Slot::SogouRank,   Slot::BaiduIndexed,
    Slot::BaiduBacklinks, Slot::GoogleIndexed, Slot::GoogleBacklinks, Slot::YahooIndexed, Slot::YahooBacklinks,
    Slot::SogouIndexed, Slot::SosoIndexed, Slot::BingIndexed, Slot::YoudaoIndexed, Slot::SogouBacklinks,
    Slot::SosoBacklinks, Slot::BingBacklinks, Slot::YoudaoBacklinks,
};

// Engines in the order of the engine table (Baidu, Google, Yahoo, Sogou, SOSO, Bing, Youdao):
// the indexed-pages slot and the backlinks slot of engine i.
inline constexpr std::size_t kEngineCount = 7;
inline constexpr Slot IndexedSlot(std::size_t engine) { return Slot(int(Slot::BaiduIndexed) + int(engine)); }
inline constexpr Slot BacklinkSlot(std::size_t engine) { return Slot(int(Slot::BaiduBacklinks) + int(engine)); }


// The value texts of a slot.
inline const QString kPending = QStringLiteral("...");   // probe has not written yet
inline const QString kNotFound = QStringLiteral("X");    // probe found nothing

using SiteMetrics = std::array<QString, kSlotCount>;

}  // namespace orvex
