#include "core/windows/Links.h"

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

// Every endpoint on a host of its own, so a link that picks the wrong engine shows.
Endpoints DistinctHosts() {
    Endpoints e = Endpoints::Defaults();
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        e.hosts[i] = QStringLiteral("%1.test:%2").arg(QString::fromLatin1(EndpointKey(Endpoint(i)))).arg(8000 + i);
    e.homepage = QStringLiteral("https://home.test/orvex/");
    return e;
}

struct LinkRow {
    const char* control;
    Endpoint endpoint;
    const char* path;
};

const LinkRow kLinkTable[] = {
    {"Label13", Endpoint::Baidu, "/s?wd="},
    {"Label14", Endpoint::Alexa, "/siteinfo/"},
    {"Label16", Endpoint::Sogou, "/web?query=link%3A"},
    {"Labelslbd", Endpoint::Baidu, "/s?wd=site%3A"},
    {"Labelfxbd", Endpoint::Baidu, "/s?wd=domain%3A"},
    {"Labelslgg", Endpoint::Google, "/search?hl=zh-CN&q=site%3A"},
    {"Labelfxgg", Endpoint::Google, "/search?hl=zh-CN&q=link%3A"},
    {"Labelslyh", Endpoint::Yahoo, "/search?bwm=p&p="},
    {"Labelfxyh", Endpoint::Yahoo, "/search?bwm=i&p="},
    {"Labelslsg", Endpoint::Sogou, "/web?query=site%3A"},
    {"Labelfxsg", Endpoint::Sogou, "/web?query=link%3A"},
    {"Labelslss", Endpoint::Soso, "/q?w=site%3A"},
    {"Labelfxss", Endpoint::Soso, "/q?w=link%3A"},
    {"Labelslby", Endpoint::Bing, "/search?q=site%3A"},
    {"Labelfxby", Endpoint::Bing, "/search?q=link%3A"},
    {"Labelslyd", Endpoint::Youdao, "/search?q=site%3A"},
    {"Labelfxyd", Endpoint::Youdao, "/search?q=inlink%3A"},
    {"Picture1", Endpoint::Google, "/search?hl=zh-CN&q=link%3A"},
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
            SCOPED_TRACE(std::string(row.control) + " / " + d);
            const QString expected = QStringLiteral("http://") + e.host(row.endpoint) +
                                     QString::fromLatin1(row.path) + domain;
            EXPECT_EQ(LinkUrl(QString::fromLatin1(row.control), e, domain), expected);
        }
    }
}

TEST(Links, PageRankAndOtherControlsOpenNothing) {
    const Endpoints e = DistinctHosts();
    for (const char* name : {"Label15", "", "Label17", "Combo1", "Command11", "labelslbd"})
        EXPECT_EQ(LinkUrl(QString::fromLatin1(name), e, QStringLiteral("a.example")), QString()) << name;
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
