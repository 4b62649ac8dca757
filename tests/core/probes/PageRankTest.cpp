#include <gtest/gtest.h>

#include "core/fetch/BoundedValue.h"
#include "core/probes/PageRank.h"
#include "support/EngineServers.h"

namespace orvex::test {
namespace {

struct RankCase {
    const char* name;
    const char* page;
    std::optional<const char*> rank;
};

TEST(PageRankCut, RankOfTheSecondPage) {
    const RankCase cases[] = {
        {"one-one-digit", "<img src=\"Rank_1:1:5", "5"},
        {"up to a second marker", "Rank_1:1:7Rank_1:1:3", "7"},
        {"colon left after removal", "Rank_1:1:5:3", "0"},
        {"colon without the pair", "Rank_2:4", "0"},
        {"every pair removed", "Rank_1:1:1:1:6", "6"},
        {"nothing after the marker", "x Rank_", ""},
        {"not otherwise cleaned", "Rank_ 1,2 ", " 1,2 "},
        {"marker is case-sensitive", "rank_1:1:5", std::nullopt},
        {"no marker", "<html>no rank</html>", std::nullopt},
        {"empty page (failed fetch)", "", std::nullopt},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> got = CutPageRank(U(c.page));
        ASSERT_EQ(got.has_value(), c.rank.has_value());
        if (got) EXPECT_EQ(*got, U(*c.rank));
    }
}

TEST(PageRankCut, AHugeRankIsBounded) {
    const std::optional<QString> got =
        CutPageRank(U("Rank_") + QString(3 * 1024 * 1024, QLatin1Char('9')));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, QString(kMaxValueLength, QLatin1Char('9')) + U("…"));
}

TEST(PageRankCut, FrameAddressOfTheFirstPage) {
    const RankCase cases[] = {
        {"cut at the domain's scheme",
         "<iframe src=\"http://pr.example/pr.aspx?url=http://a.example/\" width=88>",
         "pr.example/pr.aspx?url="},
        {"no second scheme: used whole",
         "x<iframe src=\"http://pr.example/q?u=", "pr.example/q?u="},
        {"up to a second frame marker",
         "<iframe src=\"http://one.example/?a=<iframe src=\"http://two.example/",
         "one.example/?a="},
        {"marker is case-sensitive", "<IFRAME src=\"http://pr.example/", std::nullopt},
        {"single quotes are not the marker", "<iframe src='http://pr.example/", std::nullopt},
        {"empty page (failed fetch)", "", std::nullopt},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> got = CutFrameAddress(U(c.page));
        ASSERT_EQ(got.has_value(), c.rank.has_value());
        if (got) EXPECT_EQ(*got, U(*c.rank));
    }
    EXPECT_EQ(FrameUrl(U("pr.example/q?u="), U("a.example")),
              U("http://pr.example/q?u=http://a.example/"));
}

class PageRankLookup : public ::testing::Test {
protected:
    EngineServers servers;
    Endpoints endpoints = servers.endpoints();
    LoopbackServer& chinaz = servers.at(Endpoint::Chinaz);

    std::optional<QString> lookup(const Endpoints& ep) {
        return OnOwnThread([&] { return LookupPageRank(kDomain, ep); });
    }
};

TEST_F(PageRankLookup, FollowsTheFrameWithTheDomainAppended) {
    servers.pageRankPages(U("1:1:4"));
    EXPECT_EQ(lookup(endpoints), std::optional<QString>(U("4")));
    EXPECT_EQ(chinaz.requests(),
              (std::vector<std::string>{"/?PRAddress=a.example", EngineServers::FrameTarget()}));
}

TEST_F(PageRankLookup, FailedStepsReportNothing) {
    // No frame marker: the frame is never requested.
    chinaz.page("/?PRAddress=a.example", "<html>busy</html>");
    EXPECT_EQ(lookup(endpoints), std::nullopt);
    EXPECT_EQ(chinaz.totalHits(), 1);

    // The frame page fails (nothing served there: 404 with an empty body).
    chinaz.page("/?PRAddress=a.example",
                (U("<iframe src=\"http://") + chinaz.hostPort() + U("/gone?u=")).toUtf8());
    EXPECT_EQ(lookup(endpoints), std::nullopt);

    // The Chinaz host cannot be reached.
    Endpoints dead = endpoints;
    dead.hosts[std::size_t(Endpoint::Chinaz)] =
        QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort());
    EXPECT_EQ(lookup(dead), std::nullopt);
}

}  // namespace
}  // namespace orvex::test
