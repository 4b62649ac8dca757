#pragma once
// The endpoint settings: hosts of every service the system asks, the product's home
// page, the fetch time limit, the overall time limit of an overview query and the
// User-Agent of every request. Read from endpoints.ini in the data directory (never
// written); a missing file, section or key means the built-in default.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"

namespace orvex {

// How fast one host is asked: a burst of requests at once, then one request per interval
// (with some random spread), or no pacing at all. "4/3s": 4 at once, then one every 3 s.
struct PaceRule {
    bool off = false;
    int burst = 4;
    int intervalMs = 3000;
    friend bool operator==(const PaceRule&, const PaceRule&) = default;
};
// "off", or N "/" a time with its unit (ms, s, min, h; at most a day): "4/3s", "1/500ms",
// "2/1.5s", "10/1min".
// Blanks are allowed around the parts. nullopt for anything else, a zero burst or interval.
std::optional<PaceRule> ParsePaceRule(const QString& text);
QString PaceRuleText(const PaceRule& rule);  // "4/3s", "1/500ms", "off"

// The proxy of a host's requests as endpoints.ini names it: nullopt when the file names
// none (the http_proxy/https_proxy/no_proxy variables decide), "" for "none", else the
// address ("http://user:pass@host:port", "socks5h://host:port").
using ProxySetting = std::optional<QString>;
// A proxy value endpoints.ini takes: "none", or http://, https://, socks4://, socks4a://,
// socks5:// or socks5h:// with a host (user and password allowed) and no control characters.
bool IsProxyValue(const QString& value);

struct Endpoints {
    std::array<QString, kEndpointCount> hosts;  // host or host:port, by Endpoint
    QString homepage;                           // full http:// or https:// address
    int timeoutMs = 20000;
    int queryDeadlineMs = 60000;  // [fetch] query_deadline_ms
    QString userAgent;            // [fetch] user_agent; "": the built-in one

    // [pace]: a rule per [hosts] key (nullopt: the default one), and the default.
    std::array<std::optional<PaceRule>, kEndpointCount> pace;
    PaceRule defaultPace;
    // [proxy]: per [hosts] key (nullopt: the default), and the default.
    std::array<ProxySetting, kEndpointCount> proxy;
    ProxySetting defaultProxy;
    // Lines of [pace] and [proxy] whose value could not be read ("[pace] baidu = fast"):
    // they keep the default.
    QStringList settingProblems;

    PaceRule paceOf(Endpoint e) const { return pace[std::size_t(e)].value_or(defaultPace); }
    ProxySetting proxyOf(Endpoint e) const {
        return proxy[std::size_t(e)] ? proxy[std::size_t(e)] : defaultProxy;
    }

    // Built-in defaults.
    static Endpoints Defaults();
    // Defaults overlaid with dataDir + "/endpoints.ini"; a missing file means the
    // defaults. When the file exists but cannot be read, or is not a regular file (a
    // FIFO, a device, a directory: found at once, never waited on), the defaults are
    // returned and, when problem is given, *problem names the file and the reason.
    static Endpoints Load(const QString& dataDir, std::optional<FileError>* problem = nullptr);

    const QString& host(Endpoint e) const { return hosts[std::size_t(e)]; }
    // "http://" + host(e) + pathAndQuery (FetchPage percent-encodes what a request
    // line cannot carry).
    QString url(Endpoint e, const QString& pathAndQuery) const;
};

QString EndpointsPath(const QString& dataDir);  // dataDir + "/endpoints.ini"

}  // namespace orvex
