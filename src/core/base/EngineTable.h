#pragma once
// The engines and rating services of the overview, one row each, and every list the
// system makes of them: the result slots and their order, the endpoints and their
// [hosts] keys, the names people read, badges and colours, the controls of the main
// window, the columns of the history table and the workbook, the report's lines, the
// fields of the history's day line and the services that are gone.
//
// Adding an engine is one ENGINE row here, the rows of its probes (ProbeTable.cpp) and
// its page on the demo server (tools/demo-server/DemoPages.cpp); everything else
// follows from the row, and the static_asserts below and the table's own tests keep
// the derived lists in step.

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

namespace orvex {

// ---------------------------------------------------------------- the rows

// A search engine: two slots, its indexed pages and its backlinks.
struct EngineRow {
    const char* key;        // [hosts] key and stem of its slot keys: "baidu" -> baidu_indexed
    const char* host;       // the built-in host
    const char* name;       // UTF-8: the window's column, the reasons, the slot names ("百度")
    const char* shortName;  // UTF-8: the report's line and the history table's title ("搜搜")
    const char* badge;      // UTF-8: one or two letters on its badge
    std::uint32_t colour;   // 0xRRGGBB: badge, trend lines, workbook charts
    const char* captionControl;    // the objectName of its column caption in the main window
    const char* badgeControl;      // ... of its badge
    const char* indexedControl;    // ... of its indexed-pages value
    const char* backlinksControl;  // ... of its backlinks value
    int historyField;              // its "indexed/backlinks" field of the day line, from 1
    const char* retired;  // UTF-8: why the service is gone (one sentence); nullptr: it answers
};

// A rating service: one slot.
struct RatingRow {
    const char* key;       // its slot key ("alexa")
    const char* name;      // UTF-8: the slot's name in the window's ratings row ("Alexa 排名")
    const char* badge;     // UTF-8: the letters of its caption's badge
    std::uint32_t colour;  // 0xRRGGBB: badge, trend line
    const char* control;   // the objectName of its value in the main window
    const char* captionControl;  // ... of its caption
    const char* hostKey;         // the [hosts] key of the service it asks
    const char* host;            // its built-in host
    const char* serviceName;     // UTF-8: the service in the reasons ("Alexa")
    const char* reportLabel;     // UTF-8: its report line's label ("Alexa排名:"); nullptr: none
    int reportLine;              // that line's place among the ratings' lines, from 1
    const char* historyTitle;    // UTF-8: its history table title; nullptr when not stored
    int historyField;            // its field of the day line, from 1; 0: not stored
    const char* retired;         // UTF-8: why the service is gone; nullptr: it answers
};

// A host that fills no slot.
struct HostRow {
    const char* key;
    const char* host;
    const char* serviceName;  // UTF-8
};

// ENGINE(Id, row): Id names Endpoint::Id, Engine::Id, Slot::IdIndexed and Slot::IdBacklinks;
// the row holds the columns of EngineRow in their order.
// The window shows the engines in this order, the query document and the result record
// list their slots in it, and the history table and the workbook show their columns in it.
#define ORVEX_ENGINES(ENGINE)                                                                    \
    ENGINE(Baidu, {"baidu", "www.baidu.com", "百度", "百度", "百", 0x2D5BE3, "Label6", "Image5", \
                   "Labelslbd", "Labelfxbd", 1, nullptr})                                        \
    ENGINE(Google, {"google", "www.google.com.hk", "谷歌", "谷歌", "G", 0x4285F4, "Label7",      \
                    "Image6", "Labelslgg", "Labelfxgg", 2, nullptr})                             \
    ENGINE(Yahoo, {"yahoo", "sitemap.cn.yahoo.com", "雅虎", "雅虎", "Y!", 0x721CC9, "Label8",    \
                   "Image7", "Labelslyh", "Labelfxyh", 3, nullptr})                              \
    ENGINE(Sogou, {"sogou", "www.sogou.com", "搜狗", "搜狗", "搜", 0xF56A1C, "Label9", "Image8", \
                   "Labelslsg", "Labelfxsg", 4, nullptr})                                        \
    ENGINE(Soso, {"soso", "www.soso.com", "SOSO", "搜搜", "S", 0x1A9ED9, "Label10", "Image9",    \
                  "Labelslss", "Labelfxss", 5, "SOSO 已于 2013 年并入搜狗"})                     \
    ENGINE(Bing, {"bing", "cn.bing.com", "必应", "必应", "b", 0x00897B, "Label11", "Image10",    \
                  "Labelslby", "Labelfxby", 6, nullptr})                                         \
    ENGINE(Youdao, {"youdao", "www.youdao.com", "有道", "有道", "有", 0xDC322F, "Label12",       \
                    "Image11", "Labelslyd", "Labelfxyd", 7, nullptr})                            \
    ENGINE(So360, {"so360", "www.so.com", "360搜索", "360搜索", "so", 0x7CB518, "Label20",       \
                   "Image40", "Labelsl360", "Labelfx360", 9, nullptr})

// RATING(SlotId, EndpointId, row): SlotId names Slot::SlotId, EndpointId the Endpoint of
// the service it asks; the row holds the columns of RatingRow in their order. The ratings row of
// the window shows them in this order, and the query document and the result record list them in
// it, before the engines.
#define ORVEX_RATINGS(RATING)                                                                     \
    RATING(ChinaRank, ChinaRank,                                                                  \
           {"chinarank", "ChinaRank", "C", 0xD93A32, "Label13", "Image1", "chinarank",            \
            "www.chinarank.org.cn", "ChinaRank", nullptr, 0, nullptr, 0, nullptr})                \
    RATING(                                                                                       \
        AlexaRank, Alexa,                                                                         \
        {"alexa", "Alexa 排名", "A", 0x1F6FD1, "Label14", "Image2", "alexa", "alexa.chinaz.com",  \
         "Alexa", "Alexa排名:", 2, "ALEAX", 8, "Alexa 已于 2022 年 5 月停止服务"})                \
    RATING(                                                                                       \
        PageRank, Chinaz,                                                                         \
        {"pagerank", "Google PR", "PR", 0x34A853, "Label15", "Image3", "chinaz", "pr.chinaz.com", \
         "Chinaz", "谷歌PR:", 1, nullptr, 0, "Google 已于 2016 年停止公布工具栏 PageRank"})       \
    RATING(SogouRank, SogouRank,                                                                  \
           {"sogou_rank", "搜狗评级", "搜", 0xF56A1C, "Label16", "Image4", "sogourank",           \
            "rank.ie.sogou.com", "搜狗评级", "搜狗评分:", 3, nullptr, 0, nullptr})

// HOST(Id, row): the hosts of the weight window and the update check.
#define ORVEX_OTHER_HOSTS(HOST)                              \
    HOST(Aizhan, {"aizhan", "baidurank.aizhan.com", "爱站"}) \
    HOST(Update, {"update", "update.orvex.example", "更新服务器"})

// ---------------------------------------------------------------- what follows from them

#define ORVEX_ID(Id, ...) Id,
#define ORVEX_RATING_SLOT(SlotId, EndpointId, ...) SlotId,
#define ORVEX_RATING_ENDPOINT(SlotId, EndpointId, ...) EndpointId,
#define ORVEX_RATING_ENDPOINT_VALUE(SlotId, EndpointId, ...) Endpoint::EndpointId,
#define ORVEX_INDEXED(Id, ...) Id##Indexed,
#define ORVEX_BACKLINKS(Id, ...) Id##Backlinks,
#define ORVEX_ENGINE_ROW(Id, ...) EngineRow __VA_ARGS__,
#define ORVEX_RATING_ROW(SlotId, EndpointId, ...) RatingRow __VA_ARGS__,
#define ORVEX_HOST_ROW(Id, ...) HostRow __VA_ARGS__,
#define ORVEX_COUNT(...) +1

enum class Engine : int { ORVEX_ENGINES(ORVEX_ID) };
inline constexpr std::size_t kEngineCount = 0 ORVEX_ENGINES(ORVEX_COUNT);
inline constexpr std::size_t kRatingCount = 0 ORVEX_RATINGS(ORVEX_COUNT);

// The result slots of one overview query (SiteMetrics), in their fixed order: the
// ratings, then every engine's indexed pages, then every engine's backlinks.
enum class Slot : int {
    ORVEX_RATINGS(ORVEX_RATING_SLOT) ORVEX_ENGINES(ORVEX_INDEXED) ORVEX_ENGINES(ORVEX_BACKLINKS)
};
inline constexpr std::size_t kSlotCount = kRatingCount + 2 * kEngineCount;

// Every host the system asks: the engines, the rating services, the other hosts.
enum class Endpoint : int {
    ORVEX_ENGINES(ORVEX_ID) ORVEX_RATINGS(ORVEX_RATING_ENDPOINT) ORVEX_OTHER_HOSTS(ORVEX_ID)
};
inline constexpr std::size_t kEndpointCount =
    kEngineCount + kRatingCount + (0 ORVEX_OTHER_HOSTS(ORVEX_COUNT));

inline constexpr std::array<EngineRow, kEngineCount> kEngines = {{ORVEX_ENGINES(ORVEX_ENGINE_ROW)}};
inline constexpr std::array<RatingRow, kRatingCount> kRatings = {{ORVEX_RATINGS(ORVEX_RATING_ROW)}};
inline constexpr std::array<HostRow, kEndpointCount - kEngineCount - kRatingCount> kOtherHosts = {
    {ORVEX_OTHER_HOSTS(ORVEX_HOST_ROW)}};
inline constexpr std::array<Endpoint, kRatingCount> kRatingEndpoints = {
    {ORVEX_RATINGS(ORVEX_RATING_ENDPOINT_VALUE)}};

#undef ORVEX_ID
#undef ORVEX_RATING_SLOT
#undef ORVEX_RATING_ENDPOINT
#undef ORVEX_RATING_ENDPOINT_VALUE
#undef ORVEX_INDEXED
#undef ORVEX_BACKLINKS
#undef ORVEX_ENGINE_ROW
#undef ORVEX_RATING_ROW
#undef ORVEX_HOST_ROW
#undef ORVEX_COUNT

inline constexpr std::size_t SlotIndex(Slot s) { return std::size_t(s); }
inline constexpr std::size_t EngineIndex(Engine e) { return std::size_t(e); }
// The indexed-pages slot and the backlinks slot of engine i (in table order).
inline constexpr Slot IndexedSlot(std::size_t engine) { return Slot(int(kRatingCount + engine)); }
inline constexpr Slot BacklinkSlot(std::size_t engine) {
    return Slot(int(kRatingCount + kEngineCount + engine));
}
inline constexpr Slot IndexedSlot(Engine e) { return IndexedSlot(EngineIndex(e)); }
inline constexpr Slot BacklinkSlot(Engine e) { return BacklinkSlot(EngineIndex(e)); }
// The engine of an engine slot, the rating of a rating slot; -1 for the other kind.
inline constexpr int EngineOfSlot(Slot s) {
    const int k = int(s) - int(kRatingCount);
    return k < 0 ? -1 : k % int(kEngineCount);
}
inline constexpr int RatingOfSlot(Slot s) { return int(s) < int(kRatingCount) ? int(s) : -1; }
inline constexpr bool IsBacklinkSlot(Slot s) { return int(s) >= int(kRatingCount + kEngineCount); }
// The endpoint of an engine, and the endpoint a slot's figure comes from by default.
inline constexpr Endpoint EngineEndpoint(std::size_t engine) { return Endpoint(int(engine)); }
inline constexpr Endpoint DefaultSlotEndpoint(Slot s) {
    return RatingOfSlot(s) >= 0 ? kRatingEndpoints[std::size_t(RatingOfSlot(s))]
                                : EngineEndpoint(std::size_t(EngineOfSlot(s)));
}

// ---------------------------------------------------------------- the day line

// What a field of the day line holds: an engine's "indexed/backlinks", or a rating.
struct HistoryFieldOwner {
    int engine = -1;  // index in kEngines, or -1
    int rating = -1;  // index in kRatings, or -1
};

namespace engine_table_detail {
constexpr std::size_t CountHistoryFields() {
    std::size_t n = 0;
    for (const EngineRow& e : kEngines) n += e.historyField > 0;
    for (const RatingRow& r : kRatings) n += r.historyField > 0;
    return n;
}
}  // namespace engine_table_detail

// The fields of a day line as written now; readers of older files take the first eight.
inline constexpr std::size_t kHistoryFieldCount = engine_table_detail::CountHistoryFields();

// The owner of each field of the day line, by field (from 0).
inline constexpr std::array<HistoryFieldOwner, kHistoryFieldCount> HistoryFieldOwners() {
    std::array<HistoryFieldOwner, kHistoryFieldCount> owners{};
    for (std::size_t i = 0; i < kEngineCount; ++i)
        if (kEngines[i].historyField > 0)
            owners[std::size_t(kEngines[i].historyField - 1)].engine = int(i);
    for (std::size_t i = 0; i < kRatingCount; ++i)
        if (kRatings[i].historyField > 0)
            owners[std::size_t(kRatings[i].historyField - 1)].rating = int(i);
    return owners;
}
inline constexpr std::array<HistoryFieldOwner, kHistoryFieldCount> kHistoryFieldOwners =
    HistoryFieldOwners();

// The columns of the history table (and of the workbook's sheet): the row number, the
// date, then the fields in table order, the engines first and then the stored ratings.
// kHistoryColumnFields[c] is the field (from 0) column c + 2 shows.
inline constexpr std::array<std::size_t, kHistoryFieldCount> HistoryColumnFields() {
    std::array<std::size_t, kHistoryFieldCount> fields{};
    std::size_t c = 0;
    for (const EngineRow& e : kEngines)
        if (e.historyField > 0) fields[c++] = std::size_t(e.historyField - 1);
    for (const RatingRow& r : kRatings)
        if (r.historyField > 0) fields[c++] = std::size_t(r.historyField - 1);
    return fields;
}
inline constexpr std::array<std::size_t, kHistoryFieldCount> kHistoryColumnFields =
    HistoryColumnFields();
inline constexpr int kHistoryColumnCount = 2 + int(kHistoryFieldCount);
// The history table's column of field f (from 0).
inline constexpr int HistoryColumnOfField(std::size_t field) {
    for (std::size_t c = 0; c < kHistoryFieldCount; ++c)
        if (kHistoryColumnFields[c] == field) return int(c) + 2;
    return -1;
}

// ---------------------------------------------------------------- the checks

namespace engine_table_detail {
// Every field from 1 to the count is written by exactly one engine or rating.
constexpr bool HistoryFieldsAreAPermutation() {
    std::array<int, kHistoryFieldCount + 1> seen{};
    for (const EngineRow& e : kEngines) {
        if (e.historyField < 0 || std::size_t(e.historyField) > kHistoryFieldCount) return false;
        if (e.historyField > 0) ++seen[std::size_t(e.historyField)];
    }
    for (const RatingRow& r : kRatings) {
        if (r.historyField < 0 || std::size_t(r.historyField) > kHistoryFieldCount) return false;
        if (r.historyField > 0) ++seen[std::size_t(r.historyField)];
    }
    for (std::size_t f = 1; f <= kHistoryFieldCount; ++f)
        if (seen[f] != 1) return false;
    return true;
}
// A stored rating has a title for its column, and a report line has a label.
constexpr bool RatingsAreComplete() {
    for (const RatingRow& r : kRatings) {
        if ((r.historyField > 0) != (r.historyTitle != nullptr)) return false;
        if ((r.reportLine > 0) != (r.reportLabel != nullptr)) return false;
    }
    return true;
}
// The ratings' report lines are 1 .. n, each once.
constexpr bool ReportLinesAreAPermutation() {
    std::size_t lines = 0;
    std::array<int, kRatingCount + 1> seen{};
    for (const RatingRow& r : kRatings) {
        if (r.reportLine < 0 || std::size_t(r.reportLine) > kRatingCount) return false;
        if (r.reportLine > 0) {
            ++lines;
            ++seen[std::size_t(r.reportLine)];
        }
    }
    for (std::size_t l = 1; l <= lines; ++l)
        if (seen[l] != 1) return false;
    return true;
}
}  // namespace engine_table_detail

static_assert(kEngineCount > 0 && kRatingCount > 0);
static_assert(std::size_t(Slot::BaiduIndexed) == kRatingCount,
              "the engines' slots follow the ratings");
static_assert(IndexedSlot(Engine::So360) == Slot::So360Indexed &&
              BacklinkSlot(Engine::So360) == Slot::So360Backlinks);
static_assert(BacklinkSlot(kEngineCount - 1) == Slot(int(kSlotCount) - 1),
              "the last slot is the last engine's backlinks");
static_assert(std::size_t(Endpoint::Update) + 1 == kEndpointCount);
static_assert(EngineEndpoint(EngineIndex(Engine::So360)) == Endpoint::So360);
static_assert(engine_table_detail::HistoryFieldsAreAPermutation(),
              "every field of the day line has one owner");
static_assert(engine_table_detail::RatingsAreComplete());
static_assert(engine_table_detail::ReportLinesAreAPermutation());
// The eight fields of the day line older readers know stay where they were.
static_assert(kHistoryFieldCount >= 8 && kEngines[EngineIndex(Engine::Youdao)].historyField == 7 &&
              kRatings[RatingOfSlot(Slot::AlexaRank)].historyField == 8);

// ---------------------------------------------------------------- names

// The slot's key in the CLI documents and probes.ini ("baidu_indexed", "alexa").
QString SlotKey(Slot s);
// The slot's name for people ("百度收录", "百度反向链接", "Alexa 排名").
QString SlotLabel(Slot s);
// The main window's label of the slot (its objectName).
QString SlotObjectName(Slot s);
// Why the slot's service is gone, when the system knows it to be ("" when it answers).
QString BuiltInRetiredReason(Slot s);
// The key of the endpoint in section [hosts] ("baidu", "so360") and its built-in host.
const char* EndpointKey(Endpoint e);
const char* EndpointDefaultHost(Endpoint e);
// The name people know a service by, as the reasons use it ("百度", "必应", "Chinaz").
QString ServiceName(Endpoint endpoint);
// An engine's name ("百度") and its short name ("搜搜").
QString EngineName(std::size_t engine);
QString EngineShortName(std::size_t engine);
// The history table's title of field f (from 0): the engine's short name, "ALEAX".
QString HistoryFieldTitle(std::size_t field);
// An engine's or a rating's colour as 0xRRGGBB.
inline constexpr std::uint32_t EngineColour(std::size_t engine) { return kEngines[engine].colour; }

// The engines' colours in table order, and the Alexa rank's.
inline constexpr std::array<std::uint32_t, kEngineCount> EngineColours() {
    std::array<std::uint32_t, kEngineCount> c{};
    for (std::size_t i = 0; i < kEngineCount; ++i) c[i] = kEngines[i].colour;
    return c;
}
inline constexpr std::array<std::uint32_t, kEngineCount> kEngineColours = EngineColours();
inline constexpr std::uint32_t kAlexaColour =
    kRatings[std::size_t(RatingOfSlot(Slot::AlexaRank))].colour;

// ---------------------------------------------------------------- values

// The order in which the query start resets the slots to "...".
inline constexpr std::array<Slot, kSlotCount> ResetOrder() {
    // The ratings, then Baidu, Google and Yahoo each with its backlinks, then the other
    // engines' indexed pages and then their backlinks.
    std::array<Slot, kSlotCount> order{};
    std::size_t k = 0;
    for (std::size_t r = 0; r < kRatingCount; ++r) order[k++] = Slot(int(r));
    constexpr std::size_t kPaired = 3;
    for (std::size_t e = 0; e < kPaired && e < kEngineCount; ++e) {
        order[k++] = IndexedSlot(e);
        order[k++] = BacklinkSlot(e);
    }
    for (std::size_t e = kPaired; e < kEngineCount; ++e) order[k++] = IndexedSlot(e);
    for (std::size_t e = kPaired; e < kEngineCount; ++e) order[k++] = BacklinkSlot(e);
    return order;
}
inline constexpr std::array<Slot, kSlotCount> kResetOrder = ResetOrder();

// The value texts of a slot.
inline const QString kPending = QStringLiteral("...");   // probe has not written yet
inline const QString kNotFound = QStringLiteral("X");    // probe found nothing
inline const QString kRetired = QStringLiteral("停用");  // the service is gone: nothing was asked

using SiteMetrics = std::array<QString, kSlotCount>;

}  // namespace orvex
