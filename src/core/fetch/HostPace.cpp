#include "core/fetch/HostPace.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <random>

#include "core/base/BackgroundThreads.h"
#include "core/fetch/Fetch.h"

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The growing pause of a host that refused without saying for how long, and the cap.
constexpr std::array<seconds, 3> kPauses = {seconds(30), seconds(120), seconds(600)};
constexpr seconds kMaxPause = seconds(600);
constexpr int kRefusalsPerRun = 2;

struct HostRule {
    PaceRule pace;
    ProxySetting proxy;
    QString name;  // the [hosts] key
};

struct HostState {
    double tokens = -1;         // < 0: not met yet (a full burst)
    Clock::time_point stamp{};  // tokens are counted up to here
    Clock::time_point pausedUntil{};
    int refusals = 0;  // in the run
    int pauses = 0;    // in the process: which pause comes next
};

struct Waiter {
    QString host;
    Clock::time_point until;
};

struct Policy {
    std::mutex mutex;
    std::condition_variable changed;
    bool installed = false;
    HostRule fallback;
    QHash<QString, HostRule> rules;
    QHash<QString, HostState> hosts;
    std::vector<const Waiter*> waiters;
    std::mt19937 random{std::random_device{}()};
};

Policy& policy() {
    static Policy* p = new Policy;  // used by background threads until the process ends
    return *p;
}

QString keyOf(const QUrl& url) {
    return url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

QString hostKeyOfUrl(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty()) return url;
    return keyOf(parsed);
}

const HostRule& ruleOf(const Policy& p, const QString& key) {
    const auto it = p.rules.constFind(key);
    return it == p.rules.constEnd() ? p.fallback : *it;
}

QString nameOf(const Policy& p, const QString& key) {
    const HostRule& rule = ruleOf(p, key);
    return rule.name.isEmpty() ? key : rule.name;
}

bool cancelledNow(const std::atomic<bool>* cancelled) {
    return (cancelled && cancelled->load()) || FetchShutdownRequested();
}

[[maybe_unused]] const bool g_wakesAtShutdown = (AtBackgroundShutdown(&WakeHostWaiters), true);

}  // namespace

void InstallHostPolicy(const Endpoints& endpoints) {
    Policy& p = policy();
    std::lock_guard lock(p.mutex);
    p.installed = true;
    p.fallback = HostRule{endpoints.defaultPace, endpoints.defaultProxy, QString()};
    p.rules.clear();
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        const Endpoint e = Endpoint(i);
        const QUrl url(QStringLiteral("http://") + endpoints.host(e));
        if (!url.isValid() || url.host().isEmpty()) continue;
        const QString key = keyOf(url);
        // Two services on one host share it: the first one named keeps its rule.
        if (p.rules.contains(key)) continue;
        p.rules.insert(key, HostRule{endpoints.paceOf(e), endpoints.proxyOf(e),
                                     QString::fromLatin1(EndpointKey(e))});
    }
    p.changed.notify_all();
}

void ClearHostPolicy() {
    Policy& p = policy();
    std::lock_guard lock(p.mutex);
    p.installed = false;
    p.rules.clear();
    p.hosts.clear();
    p.fallback = HostRule{};
    p.changed.notify_all();
}

PaceRule PaceRuleFor(const QString& url) {
    Policy& p = policy();
    std::lock_guard lock(p.mutex);
    if (!p.installed) return PaceRule{true, 0, 0};
    return ruleOf(p, hostKeyOfUrl(url)).pace;
}

HostTurnOutcome AwaitHostTurn(const QString& url, bool waitOutPause,
                              const std::atomic<bool>* cancelled) {
    HostTurnOutcome out;
    Policy& p = policy();
    const QString key = hostKeyOfUrl(url);
    const Clock::time_point began = Clock::now();
    std::unique_lock lock(p.mutex);
    if (!p.installed) return out;
    const PaceRule rule = ruleOf(p, key).pace;
    if (rule.off) return out;
    HostState& host = p.hosts[key];
    if (host.refusals >= kRefusalsPerRun) {
        out.turn = HostTurn::GivenUp;
        return out;
    }

    Clock::time_point goAt = Clock::now();
    if (host.pausedUntil > goAt) {
        if (!waitOutPause) {
            out.turn = HostTurn::Paused;
            out.pauseLeft = std::chrono::ceil<seconds>(host.pausedUntil - goAt);
            return out;
        }
        goAt = host.pausedUntil;
    }
    // The bucket: a full burst for a host not met yet, one request more per interval
    // since, never more than the burst. Times past "now" belong to requests already
    // given a turn, so the next one is counted from there.
    const milliseconds interval(rule.intervalMs);
    if (host.tokens < 0) {
        host.tokens = rule.burst;
        host.stamp = goAt;
    }
    const Clock::time_point base = std::max(goAt, host.stamp);
    host.tokens = std::min<double>(
        rule.burst,
        host.tokens + double((base - host.stamp).count()) /
                          double(std::chrono::duration_cast<Clock::duration>(interval).count()));
    host.stamp = base;
    if (host.tokens >= 1) {
        host.tokens -= 1;
        goAt = base;
    } else {
        std::uniform_real_distribution<double> spread(0.8, 1.2);
        const auto wait = std::chrono::duration_cast<Clock::duration>(
            interval * ((1.0 - host.tokens) * spread(p.random)));
        goAt = base + wait;
        host.tokens = 0;
        host.stamp = goAt;
    }

    // The turn is taken; wait for it (a cancel gives it up, unused).
    const Waiter me{nameOf(p, key), goAt};
    p.waiters.push_back(&me);
    while (Clock::now() < goAt && !cancelledNow(cancelled)) p.changed.wait_until(lock, goAt);
    p.waiters.erase(std::find(p.waiters.begin(), p.waiters.end(), &me));
    out.waited = std::chrono::duration_cast<milliseconds>(Clock::now() - began);
    if (cancelledNow(cancelled)) out.turn = HostTurn::Cancelled;
    // A refusal that came while this request waited stops it too.
    else if (host.refusals >= kRefusalsPerRun)
        out.turn = HostTurn::GivenUp;
    else if (!waitOutPause && host.pausedUntil > Clock::now()) {
        out.turn = HostTurn::Paused;
        out.pauseLeft = std::chrono::ceil<seconds>(host.pausedUntil - Clock::now());
    }
    return out;
}

void ReportHostRefusal(const QString& url, const QString& retryAfter) {
    Policy& p = policy();
    const QString key = hostKeyOfUrl(url);
    std::lock_guard lock(p.mutex);
    if (!p.installed || ruleOf(p, key).pace.off) return;
    HostState& host = p.hosts[key];
    ++host.refusals;
    bool ok = false;
    const long long asked = retryAfter.trimmed().toLongLong(&ok);
    seconds pause = ok && asked > 0
                        ? std::min(seconds(asked), kMaxPause)
                        : kPauses[std::size_t(std::min<int>(host.pauses, int(kPauses.size()) - 1))];
    if (!(ok && asked > 0)) ++host.pauses;
    const Clock::time_point now = Clock::now();
    host.pausedUntil = std::max(host.pausedUntil, now + pause);
    // After the pause the host starts again with one request, not a whole burst.
    host.tokens = 0;
    host.stamp = host.pausedUntil - std::chrono::duration_cast<Clock::duration>(
                                        milliseconds(ruleOf(p, key).pace.intervalMs));
    p.changed.notify_all();
}

void BeginPaceRun() {
    Policy& p = policy();
    std::lock_guard lock(p.mutex);
    for (HostState& host : p.hosts) host.refusals = 0;
    p.changed.notify_all();
}

void WakeHostWaiters() {
    Policy& p = policy();
    std::lock_guard lock(p.mutex);
    p.changed.notify_all();
}

std::optional<HostWaitNow> LongestHostWait() {
    Policy& p = policy();
    std::lock_guard lock(p.mutex);
    const Waiter* longest = nullptr;
    for (const Waiter* w : p.waiters)
        if (!longest || w->until > longest->until) longest = w;
    if (!longest) return std::nullopt;
    const auto left = std::chrono::ceil<milliseconds>(longest->until - Clock::now());
    return HostWaitNow{longest->host, std::max(left, milliseconds(0))};
}

bool NoProxyMatches(const QString& noProxyList, const QString& host) {
    const QString h = host.toLower();
    for (QString entry : noProxyList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry.isEmpty()) continue;
        if (entry == QLatin1String("*")) return true;
        if (entry.startsWith(QLatin1Char('[')))
            entry = entry.mid(1).section(QLatin1Char(']'), 0, 0);
        else if (entry.count(QLatin1Char(':')) == 1)
            entry = entry.section(QLatin1Char(':'), 0, 0);
        while (entry.startsWith(QLatin1Char('.'))) entry.remove(0, 1);
        if (h == entry || h.endsWith(QLatin1Char('.') + entry)) return true;
    }
    return false;
}

QString ProxyFor(const QString& url) {
    const QUrl parsed(url);
    const QString key = parsed.isValid() && !parsed.host().isEmpty() ? keyOf(parsed) : url;
    {
        Policy& p = policy();
        std::lock_guard lock(p.mutex);
        if (p.installed) {
            const ProxySetting& setting = ruleOf(p, key).proxy;
            if (setting) return *setting;
            if (p.fallback.proxy) return *p.fallback.proxy;
        }
    }
    auto env = [](const char* name) { return qEnvironmentVariable(name).trimmed(); };
    QString noProxy = env("no_proxy");
    if (noProxy.isEmpty()) noProxy = env("NO_PROXY");
    if (!noProxy.isEmpty() && NoProxyMatches(noProxy, parsed.host())) return {};
    QString proxy;
    if (parsed.scheme() == QLatin1String("https")) {
        proxy = env("https_proxy");
        if (proxy.isEmpty()) proxy = env("HTTPS_PROXY");
    } else {
        // Only the lower-case name: a CGI program gets HTTP_PROXY from a request header.
        proxy = env("http_proxy");
    }
    if (proxy.isEmpty()) proxy = env("all_proxy");
    if (proxy.isEmpty()) proxy = env("ALL_PROXY");
    return proxy;
}

QString ProxyDisplayName(const QString& proxy) {
    QString shown = proxy;
    const qsizetype scheme = shown.indexOf(QLatin1String("://"));
    const qsizetype from = scheme < 0 ? 0 : scheme + 3;
    const qsizetype at = shown.lastIndexOf(QLatin1Char('@'));
    if (at >= from) shown.remove(from, at + 1 - from);
    while (shown.endsWith(QLatin1Char('/'))) shown.chop(1);
    return shown;
}

}  // namespace orvex
