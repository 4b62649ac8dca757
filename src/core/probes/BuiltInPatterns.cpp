// The count patterns of today's result pages. Each engine prints its count in a few
// wordings (by interface language, by the kind of query); the first pattern that reads a
// whole number wins, the row's markers come after them. Wordings the markers already
// read cleanly (Baidu's "相关结果9,222个", Google's "找到约 1,230 条结果", 360搜索's
// "找到相关结果约1,760个") need none.

#include "core/probes/ProbeTable.h"

namespace orvex {
namespace {

struct SlotPatterns {
    const char* slotKey;
    std::initializer_list<const char16_t*> patterns;
};

// Baidu's "找到相关网页约1,230篇" and "相关结果约29个" are what its markers read.
#define BAIDU_PATTERNS \
    { u"相关结果数约{n}个", u"返回了约{n}篇相关网页", u"该网站共有 {n} 个网页被百度收录" }
// Google in any interface language: the count line, "(0.35 seconds)" after it.
#define GOOGLE_PATTERNS                                                                          \
    {                                                                                            \
        u"About {n} results", u"{n} results (", u"Ungefähr {n} Ergebnisse", u"{n} Ergebnisse (", \
            u"Environ {n} résultats", u"{n} résultats (", u"Aproximadamente {n} resultados",     \
            u"{n} resultados (", u"Circa {n} risultati", u"{n} risultati (",                     \
            u"Ongeveer {n} resultaten", u"Около {n} результатов", u"约 {n} 个结果",              \
            u"約 {n} 項結果", u"約 {n} 件"                                                     \
    }
// Yahoo prints its count above the results, or below them right after the pager's
// "Next": a bare "{n} results" would also read "10 results" out of a snippet.
#define YAHOO_PATTERNS                                                            \
    {                                                                             \
        u"About {n} search results", u"{n} search results", u"About {n} results", \
            u"Next {n} results"                                                   \
    }
#define SOGOU_PATTERNS \
    { u"找到约 {n} 条相关结果", u"找到约 {n} 条结果" }
#define BING_PATTERNS \
    { u"{n} 条结果", u"{n} results", u"{n} résultats", u"{n} Ergebnisse" }

const SlotPatterns kPatterns[] = {
    {"baidu_indexed", BAIDU_PATTERNS},   {"baidu_backlinks", BAIDU_PATTERNS},
    {"google_indexed", GOOGLE_PATTERNS}, {"google_backlinks", GOOGLE_PATTERNS},
    {"yahoo_indexed", YAHOO_PATTERNS},   {"yahoo_backlinks", YAHOO_PATTERNS},
    {"sogou_indexed", SOGOU_PATTERNS},   {"sogou_backlinks", SOGOU_PATTERNS},
    {"bing_indexed", BING_PATTERNS},     {"bing_backlinks", BING_PATTERNS},
};

}  // namespace

QStringList BuiltInPatterns(QStringView slotKey) {
    for (const SlotPatterns& s : kPatterns) {
        if (slotKey != QLatin1String(s.slotKey)) continue;
        QStringList list;
        for (const char16_t* p : s.patterns) list.append(QString::fromUtf16(p));
        return list;
    }
    return {};
}

}  // namespace orvex
