// The engine table and the lists that follow from it: every row complete, every name
// one of its kind, the slots, the day line's fields and the table's columns in the order
// the files and documents keep.

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool Filled(const char* text) { return text && *text; }

TEST(EngineTable, EveryRowHasEveryColumn) {
    for (const EngineRow& e : kEngines) {
        SCOPED_TRACE(e.key);
        for (const char* text : {e.key, e.host, e.name, e.shortName, e.badge, e.captionControl,
                                 e.badgeControl, e.indexedControl, e.backlinksControl})
            EXPECT_TRUE(Filled(text));
        EXPECT_GE(U(e.badge).size(), 1);
        EXPECT_LE(U(e.badge).size(), 2);  // one or two letters fit a badge
        EXPECT_NE(e.colour, 0u);
        EXPECT_GE(e.historyField, 1);
        if (e.retired) EXPECT_TRUE(Filled(e.retired));
    }
    for (const RatingRow& r : kRatings) {
        SCOPED_TRACE(r.key);
        for (const char* text : {r.key, r.name, r.badge, r.control, r.captionControl, r.hostKey,
                                 r.host, r.serviceName})
            EXPECT_TRUE(Filled(text));
        EXPECT_NE(r.colour, 0u);
    }
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        EXPECT_TRUE(Filled(EndpointKey(Endpoint(i)))) << i;
        EXPECT_TRUE(Filled(EndpointDefaultHost(Endpoint(i)))) << i;
        EXPECT_FALSE(ServiceName(Endpoint(i)).isEmpty()) << i;
    }
}

TEST(EngineTable, NamesAreOneOfTheirKind) {
    auto expectUnique = [](const QStringList& names, const char* what) {
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size())
            << what << ": " << names.join(u' ').toStdString();
    };
    QStringList keys, labels, controls, endpointKeys, services, colours;
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        keys << SlotKey(Slot(k));
        labels << SlotLabel(Slot(k));
        controls << SlotObjectName(Slot(k));
    }
    for (const EngineRow& e : kEngines) {
        controls << QString::fromLatin1(e.captionControl) << QString::fromLatin1(e.badgeControl);
        colours << QString::number(e.colour, 16);
    }
    for (const RatingRow& r : kRatings) controls << QString::fromLatin1(r.captionControl);
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        endpointKeys << QString::fromLatin1(EndpointKey(Endpoint(i)));
        services << ServiceName(Endpoint(i));
    }
    expectUnique(keys, "slot keys");
    expectUnique(labels, "slot names");
    expectUnique(controls, "control names");
    expectUnique(endpointKeys, "[hosts] keys");
    expectUnique(services, "service names");
    expectUnique(colours, "engine colours");
}

TEST(EngineTable, SlotsStandInTheOrderOfTheQueryDocument) {
    QStringList keys;
    for (std::size_t k = 0; k < kSlotCount; ++k) keys << SlotKey(Slot(k));
    EXPECT_EQ(
        keys.join(u' '),
        QStringLiteral(
            "chinarank alexa pagerank sogou_rank "
            "baidu_indexed google_indexed yahoo_indexed sogou_indexed soso_indexed bing_indexed "
            "youdao_indexed so360_indexed "
            "baidu_backlinks google_backlinks yahoo_backlinks sogou_backlinks soso_backlinks "
            "bing_backlinks youdao_backlinks so360_backlinks"));
    EXPECT_EQ(SlotLabel(Slot::So360Indexed), U("360搜索收录"));
    EXPECT_EQ(SlotLabel(Slot::So360Backlinks), U("360搜索反向链接"));
    EXPECT_EQ(SlotObjectName(Slot::So360Indexed), QStringLiteral("Labelsl360"));
    EXPECT_EQ(EndpointKey(Endpoint::So360), std::string("so360"));
    EXPECT_EQ(Endpoints::Defaults().host(Endpoint::So360), QStringLiteral("www.so.com"));
    // Each engine slot knows its engine; each rating slot its service.
    for (std::size_t e = 0; e < kEngineCount; ++e) {
        EXPECT_EQ(EngineOfSlot(IndexedSlot(e)), int(e));
        EXPECT_EQ(EngineOfSlot(BacklinkSlot(e)), int(e));
        EXPECT_EQ(DefaultSlotEndpoint(BacklinkSlot(e)), EngineEndpoint(e));
    }
    EXPECT_EQ(DefaultSlotEndpoint(Slot::PageRank), Endpoint::Chinaz);
    EXPECT_EQ(DefaultSlotEndpoint(Slot::AlexaRank), Endpoint::Alexa);
}

TEST(EngineTable, TheDayLineKeepsItsFieldsAsWritten) {
    // The seven engines of old, the Alexa rank, then 360搜索: what a reader of eight
    // fields finds where it always did.
    QStringList owners;
    for (const HistoryFieldOwner& o : kHistoryFieldOwners)
        owners << (o.engine >= 0 ? QString::fromLatin1(kEngines[std::size_t(o.engine)].key)
                                 : QString::fromLatin1(kRatings[std::size_t(o.rating)].key));
    EXPECT_EQ(owners.join(u' '),
              QStringLiteral("baidu google yahoo sogou soso bing youdao alexa so360"));
    // The table shows the engines side by side and the Alexa rank last.
    QStringList titles;
    for (std::size_t f : kHistoryColumnFields) titles << HistoryFieldTitle(f);
    EXPECT_EQ(titles.join(u' '), U("百度 谷歌 雅虎 搜狗 搜搜 必应 有道 360搜索 ALEAX"));
    for (std::size_t f = 0; f < kHistoryFieldCount; ++f)
        EXPECT_EQ(kHistoryColumnFields[std::size_t(HistoryColumnOfField(f) - 2)], f);
}

TEST(EngineTable, TheServicesThatAreGone) {
    QStringList gone;
    for (std::size_t k = 0; k < kSlotCount; ++k)
        if (!BuiltInRetiredReason(Slot(k)).isEmpty()) gone << SlotKey(Slot(k));
    EXPECT_EQ(gone,
              (QStringList{QStringLiteral("alexa"), QStringLiteral("pagerank"),
                           QStringLiteral("soso_indexed"), QStringLiteral("soso_backlinks")}));
    EXPECT_EQ(BuiltInRetiredReason(Slot::SosoBacklinks), U("SOSO 已于 2013 年并入搜狗"));
}

// The query start resets the slots in its own order, every slot once.
TEST(EngineTable, TheResetOrderNamesEverySlotOnce) {
    QStringList order;
    for (Slot s : kResetOrder) order << SlotObjectName(s);
    EXPECT_EQ(order.join(u' '),
              QStringLiteral("Label13 Label14 Label15 Label16 Labelslbd Labelfxbd Labelslgg "
                             "Labelfxgg Labelslyh Labelfxyh "
                             "Labelslsg Labelslss Labelslby Labelslyd Labelsl360 "
                             "Labelfxsg Labelfxss Labelfxby Labelfxyd Labelfx360"));
}

}  // namespace
}  // namespace orvex::test
