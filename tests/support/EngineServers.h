#pragma once
// Test fixtures for the overview query: the probe rows as the result pages of the
// engines present them (written out here on their own, so that a wrong path or
// marker in the product's table shows up as a failing test), and one loopback server
// per endpoint, so that a request sent to the wrong host is seen too.

#include <QByteArray>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"
#include "core/base/TextCodec.h"
#include "core/probes/ProbeTable.h"
#include "support/LoopbackServer.h"

namespace orvex::test {

struct ExpectedProbe {
    int group;  // 0 window, 1..3 worker groups
    int order;
    Slot slot;
    Endpoint endpoint;
    const char* path;
    const char* start;  // UTF-8
    const char* end;
    bool baiduFallback;
    const char* fallbackStart = nullptr;  // a fallback pair of another engine
    const char* fallbackEnd = nullptr;
};

inline const std::array<ExpectedProbe, 19>& ExpectedProbes() {
    static const std::array<ExpectedProbe, 19> rows = {{
        {0, 1, Slot::ChinaRank, Endpoint::ChinaRank, "/overview/Info.do?url=", "_font_y2\">", "<",
         false},
        {0, 2, Slot::AlexaRank, Endpoint::Alexa, "/siteinfo/", "margin-bottom:-2px;\"/>",
         "</a></div>", false},
        {0, 3, Slot::SogouRank, Endpoint::SogouRank, "/sogourank.php?ur=", "sogourank=", "", false},
        {0, 4, Slot::SosoBacklinks, Endpoint::Soso, "/q?w=link%3A", "搜索到", "项", false},
        {0, 5, Slot::BingIndexed, Endpoint::Bing, "/search?q=site%3A", "结果(共", "条", false},
        {0, 6, Slot::YahooIndexed, Endpoint::Yahoo, "/search?bwm=p&p=", "收录的网页： 共 <strong>",
         "</strong> 条", false},
        {1, 1, Slot::BaiduBacklinks, Endpoint::Baidu, "/s?wd=domain%3A", "找到相关网页", "篇",
         true},
        {1, 2, Slot::BingBacklinks, Endpoint::Bing, "/search?q=link%3A", "结果(共", "条", false},
        {1, 3, Slot::BaiduIndexed, Endpoint::Baidu, "/s?wd=site%3A", "找到相关网页", "篇", true},
        {1, 4, Slot::GoogleIndexed, Endpoint::Google, "/search?hl=zh-CN&q=site%3A", "找到", "条",
         false},
        {1, 5, Slot::GoogleBacklinks, Endpoint::Google, "/search?hl=zh-CN&q=link%3A", "找到", "条",
         false},
        {1, 6, Slot::SosoIndexed, Endpoint::Soso, "/q?w=site%3A", "搜索到", "项", false},
        {2, 1, Slot::YoudaoIndexed, Endpoint::Youdao, "/search?q=site%3A", "共", "条", false},
        {2, 2, Slot::YoudaoBacklinks, Endpoint::Youdao, "/search?q=inlink%3A", "共", "条", false},
        {3, 1, Slot::SogouIndexed, Endpoint::Sogou, "/web?query=site%3A", "找到", "<!--resultbarn",
         false},
        {3, 2, Slot::YahooBacklinks, Endpoint::Yahoo,
         "/search?bwm=i&p=", "链向该地址的网页： 共 <strong>", "</strong> 条", false},
        {3, 3, Slot::SogouBacklinks, Endpoint::Sogou, "/web?query=link%3A", "找到",
         "<!--resultbarn", false},
        {3, 4, Slot::So360Indexed, Endpoint::So360, "/s?q=site%3A", "找到相关结果约", "个", false,
         "该网站约", "个网页"},
        {3, 5, Slot::So360Backlinks, Endpoint::So360, "/s?q=link%3A", "找到相关结果约", "个",
         false},
    }};
    return rows;
}

inline const ExpectedProbe& ExpectedProbeFor(Slot slot) {
    for (const ExpectedProbe& p : ExpectedProbes())
        if (p.slot == slot) return p;
    std::abort();
}

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// For the life of the object, no slot of this process is retired: a test about every
// probe asks every service, the gone ones too (as probes.ini's "retired = false" would).
class EveryServiceAsked {
public:
    EveryServiceAsked() : m_before(ActiveRetiredSlots()) { SetActiveRetiredSlots(RetiredSlots{}); }
    ~EveryServiceAsked() { SetActiveRetiredSlots(m_before); }
    EveryServiceAsked(const EveryServiceAsked&) = delete;
    EveryServiceAsked& operator=(const EveryServiceAsked&) = delete;

private:
    RetiredSlots m_before;
};

// The probes.ini of a data directory whose queries ask every service, the gone ones too.
inline QByteArray EveryServiceAskedIni() {
    QByteArray ini;
    for (std::size_t k = 0; k < kSlotCount; ++k)
        if (!BuiltInRetiredReason(Slot(k)).isEmpty())
            ini += "[" + SlotKey(Slot(k)).toLatin1() + "]\nretired = false\n";
    return ini;
}

enum class PageCharset { None, Gb2312, Utf8 };

// A result page holding html in the given form: without a declaration it is GBK
// (what a first fetch decodes); with one it carries "charset=NAME\"" and the bytes of
// that character set.
inline QByteArray PageBytes(const QString& html, PageCharset charset) {
    switch (charset) {
        case PageCharset::None:
            return EncodeGbk(QStringLiteral("<html><body>") + html +
                             QStringLiteral("</body></html>"));
        case PageCharset::Gb2312:
            return EncodeGbk(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                            "content=\"text/html; charset=gb2312\"></head><body>") +
                             html + QStringLiteral("</body></html>"));
        case PageCharset::Utf8:
            return (QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                   "content=\"text/html; charset=utf-8\"></head><body>") +
                    html + QStringLiteral("</body></html>"))
                .toUtf8();
    }
    return {};
}

// Runs fn on a thread of its own and waits for it. Fetches belong on background
// threads, and a thread that ends closes its kept-alive connections, so the servers
// stop at once at the end of a test instead of waiting for their keep-alive time.
template <typename Fn>
auto OnOwnThread(Fn fn) {
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

// The domain every fixture queries.
inline const QString kDomain = QStringLiteral("a.example");

inline std::string Target(const ExpectedProbe& p, const QString& domain = kDomain) {
    return std::string(p.path) + domain.toStdString();
}

// One loopback server per endpoint that the overview query asks.
class EngineServers {
public:
    static constexpr std::array<Endpoint, 12> kUsed = {
        Endpoint::Baidu,     Endpoint::Google, Endpoint::Yahoo,     Endpoint::Sogou,
        Endpoint::Soso,      Endpoint::Bing,   Endpoint::Youdao,    Endpoint::So360,
        Endpoint::ChinaRank, Endpoint::Alexa,  Endpoint::SogouRank, Endpoint::Chinaz,
    };

    EngineServers() {
        for (Endpoint e : kUsed) m_servers[e] = std::make_unique<LoopbackServer>();
    }

    LoopbackServer& at(Endpoint e) { return *m_servers.at(e); }

    // Every used endpoint at its server; the others at a port where nothing listens.
    Endpoints endpoints() const {
        Endpoints ep;
        const QString dead = QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort());
        for (auto& h : ep.hosts) h = dead;
        for (auto& [e, server] : m_servers) ep.hosts[std::size_t(e)] = server->hostPort();
        return ep;
    }

    // The [hosts] section of an endpoints.ini pointing at these servers.
    QByteArray endpointsIni(const Endpoints& ep, int timeoutMs = 0) const {
        QByteArray ini = "[hosts]\r\n";
        for (std::size_t i = 0; i < kEndpointCount; ++i)
            ini += QByteArray(EndpointKey(Endpoint(i))) + " = " + ep.hosts[i].toUtf8() + "\r\n";
        // The servers are on this machine: nothing waits between requests.
        ini += "[pace]\r\ndefault = off\r\n";
        if (timeoutMs > 0) ini += "[fetch]\r\ntimeout_ms=" + QByteArray::number(timeoutMs) + "\r\n";
        return ini;
    }

    // The page of a probe row for domain: its markers around valueText.
    void probePage(const ExpectedProbe& p, const QString& valueText, PageCharset charset,
                   const QString& domain = kDomain) {
        at(p.endpoint)
            .page(Target(p, domain), PageBytes(U(p.start) + valueText + U(p.end), charset));
    }

    // The two PageRank pages for domain: the Chinaz page with a frame on the Chinaz
    // server itself, and the frame page ending in "Rank_" + rankText.
    void pageRankPages(const QString& rankText, const QString& domain = kDomain) {
        LoopbackServer& s = at(Endpoint::Chinaz);
        const QString frame = QStringLiteral("<iframe src=\"http://") + s.hostPort() +
                              QStringLiteral("/pr.aspx?u=http://") + domain +
                              QStringLiteral("/\" width=88></iframe>");
        s.page("/?PRAddress=" + domain.toStdString(), frame.toUtf8());
        s.page(FrameTarget(domain), (QStringLiteral("PR:Rank_") + rankText).toUtf8());
    }
    static std::string FrameTarget(const QString& domain = kDomain) {
        return "/pr.aspx?u=http://" + domain.toStdString() + "/";
    }

private:
    std::map<Endpoint, std::unique_ptr<LoopbackServer>> m_servers;
};

}  // namespace orvex::test
