#include <gtest/gtest.h>

#include "core/links/Links.h"

namespace orvex::test {
namespace {

// Every endpoint on a host of its own, so a link that picks the wrong engine shows.
Endpoints DistinctHosts() {
    Endpoints e = Endpoints::Defaults();
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        e.hosts[i] = QStringLiteral("%1.test:%2")
                         .arg(QString::fromLatin1(EndpointKey(Endpoint(i))))
                         .arg(8000 + i);
    e.homepage = QStringLiteral("https://home.test/orvex/");
    return e;
}

struct LinkRow {
    Slot slot;
    Endpoint endpoint;
    const char* path;
};

const LinkRow kLinkTable[] = {
    {Slot::ChinaRank, Endpoint::Baidu, "/s?wd="},
    {Slot::AlexaRank, Endpoint::Alexa, "/siteinfo/"},
    {Slot::SogouRank, Endpoint::Sogou, "/web?query=link%3A"},
    {Slot::BaiduIndexed, Endpoint::Baidu, "/s?wd=site%3A"},
    {Slot::BaiduBacklinks, Endpoint::Baidu, "/s?wd=domain%3A"},
    {Slot::GoogleIndexed, Endpoint::Google, "/search?hl=zh-CN&q=site%3A"},
    {Slot::GoogleBacklinks, Endpoint::Google, "/search?hl=zh-CN&q=link%3A"},
    {Slot::YahooIndexed, Endpoint::Yahoo, "/search?bwm=p&p="},
    {Slot::YahooBacklinks, Endpoint::Yahoo, "/search?bwm=i&p="},
    {Slot::SogouIndexed, Endpoint::Sogou, "/web?query=site%3A"},
    {Slot::SogouBacklinks, Endpoint::Sogou, "/web?query=link%3A"},
    {Slot::SosoIndexed, Endpoint::Soso, "/q?w=site%3A"},
    {Slot::SosoBacklinks, Endpoint::Soso, "/q?w=link%3A"},
    {Slot::BingIndexed, Endpoint::Bing, "/search?q=site%3A"},
    {Slot::BingBacklinks, Endpoint::Bing, "/search?q=link%3A"},
    {Slot::YoudaoIndexed, Endpoint::Youdao, "/search?q=site%3A"},
    {Slot::YoudaoBacklinks, Endpoint::Youdao, "/search?q=inlink%3A"},
    {Slot::So360Indexed, Endpoint::So360, "/s?q=site%3A"},
    {Slot::So360Backlinks, Endpoint::So360, "/s?q=link%3A"},
};

// Typed domains reach the URL unchanged: blanks, non-ASCII, shell and URL characters.
const char* const kDomains[] = {
    "a.example",
    "",
    " a b.example ",
    "中文.example",
    "a.example\";rm -rf ~;echo \"",
    "a.example & calc.exe | `id` $(id) %PATH% 'q'",
    "a.example/x?y=1#z",
};

TEST(Links, EveryControlOfTheLinkTable) {
    const Endpoints e = DistinctHosts();
    for (const char* d : kDomains) {
        const QString domain = QString::fromUtf8(d);
        for (const LinkRow& row : kLinkTable) {
            SCOPED_TRACE(SlotKey(row.slot).toStdString() + " / " + d);
            const QString expected = QStringLiteral("http://") + e.host(row.endpoint) +
                                     QString::fromLatin1(row.path) + domain;
            EXPECT_EQ(SlotLinkUrl(row.slot, e, domain), expected);
        }
        // The weight panel opens the Google backlink search.
        EXPECT_EQ(WeightPanelLinkUrl(e, domain),
                  QStringLiteral("http://") + e.host(Endpoint::Google) +
                      QStringLiteral("/search?hl=zh-CN&q=link%3A") + domain);
    }
}

// A row amended in probes.ini leads to the page it now reads: its endpoint and path,
// for the slot's own link and for the links that open the same page as it.
TEST(Links, AnAmendedRowLeadsToItsNewPage) {
    const Endpoints e = DistinctHosts();
    const QString domain = QStringLiteral("a.example");
    ProbeRows table = OverviewProbeTable();
    for (ProbeRow& row : table) {
        if (row.slot == Slot::BingIndexed) row.path = QStringLiteral("/search?form=QBRE&q=site%3A");
        if (row.slot == Slot::SogouBacklinks) {
            row.endpoint = Endpoint::Youdao;
            row.path = QStringLiteral("/search?q=link%3A");
        }
        if (row.slot == Slot::GoogleBacklinks) row.path = QStringLiteral("/search?hl=en&q=link%3A");
        if (row.slot == Slot::AlexaRank) row.path = QStringLiteral("/siteinfo?url=");
    }
    const auto url = [&](Endpoint endpoint, const char* path) -> QString {
        return QStringLiteral("http://") + e.host(endpoint) + QString::fromLatin1(path) + domain;
    };
    struct Amended {
        Slot slot;
        QString expected;
    };
    const Amended cases[] = {
        {Slot::BingIndexed, url(Endpoint::Bing, "/search?form=QBRE&q=site%3A")},
        {Slot::SogouBacklinks, url(Endpoint::Youdao, "/search?q=link%3A")},
        {Slot::SogouRank,
         url(Endpoint::Youdao, "/search?q=link%3A")},  // opens the Sogou backlink page
        {Slot::GoogleBacklinks, url(Endpoint::Google, "/search?hl=en&q=link%3A")},
        {Slot::AlexaRank, url(Endpoint::Alexa, "/siteinfo?url=")},
        {Slot::ChinaRank, url(Endpoint::Baidu, "/s?wd=")},  // no probe page: unchanged
        {Slot::BingBacklinks, url(Endpoint::Bing, "/search?q=link%3A")},  // not amended
    };
    for (const Amended& c : cases)
        EXPECT_EQ(SlotLinkUrl(c.slot, e, domain, table), c.expected)
            << SlotKey(c.slot).toStdString();
    EXPECT_EQ(WeightPanelLinkUrl(e, domain, table),
              url(Endpoint::Google, "/search?hl=en&q=link%3A"));

    // The window asks without a table: the active one, as probes.ini left it at start.
    SetActiveProbeTable(table);
    for (const Amended& c : cases)
        EXPECT_EQ(SlotLinkUrl(c.slot, e, domain), c.expected) << SlotKey(c.slot).toStdString();
    EXPECT_EQ(WeightPanelLinkUrl(e, domain), url(Endpoint::Google, "/search?hl=en&q=link%3A"));
    SetActiveProbeTable(OverviewProbeTable());
    EXPECT_EQ(SlotLinkUrl(Slot::BingIndexed, e, domain), url(Endpoint::Bing, "/search?q=site%3A"));
}

TEST(Links, PageRankOpensNothing) {
    EXPECT_EQ(SlotLinkUrl(Slot::PageRank, DistinctHosts(), QStringLiteral("a.example")), QString());
}

TEST(Links, SiteAndHomepageButtons) {
    const Endpoints e = DistinctHosts();
    for (const char* d : kDomains) {
        const QString domain = QString::fromUtf8(d);
        EXPECT_EQ(SiteUrl(domain), QStringLiteral("http://") + domain) << d;
    }
    EXPECT_EQ(HomepageUrl(e), QStringLiteral("https://home.test/orvex/"));
    EXPECT_EQ(HomepageUrl(Endpoints::Defaults()), Endpoints::Defaults().homepage);
    EXPECT_TRUE(HomepageUrl(Endpoints::Defaults()).startsWith(QStringLiteral("http")));
}

}  // namespace
}  // namespace orvex::test
