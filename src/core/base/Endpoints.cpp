#include "core/base/Endpoints.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/base/AtomicFile.h"
#include "core/base/MessageLanguage.h"
#include "core/base/ProfileFile.h"
#include "core/base/TextCodec.h"

namespace orvex {
namespace {

constexpr int kDefaultTimeoutMs = 20000;
constexpr int kDefaultQueryDeadlineMs = 60000;

bool isWebAddress(const QString& url) {
    // The home page goes to the browser: only a web address, never file: or a script.
    return (url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) && url.size() > 7) ||
           (url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) && url.size() > 8);
}

}  // namespace

std::optional<PaceRule> ParsePaceRule(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) return PaceRule{true, 0, 0};
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    if (slash <= 0) return std::nullopt;
    bool ok = false;
    const int burst = t.left(slash).trimmed().toInt(&ok);
    if (!ok || burst < 1 || burst > 100000) return std::nullopt;
    QString interval = t.mid(slash + 1).trimmed().toLower();
    double unit = 0;
    for (const auto& [suffix, ms] : {std::pair{"ms", 1.0}, std::pair{"min", 60000.0},
                                     std::pair{"h", 3600000.0}, std::pair{"s", 1000.0}}) {
        if (interval.endsWith(QLatin1String(suffix))) {
            interval.chop(qsizetype(std::strlen(suffix)));
            unit = ms;
            break;
        }
    }
    if (unit == 0) return std::nullopt;
    const double amount = interval.trimmed().toDouble(&ok);
    if (!ok || !(amount > 0) || amount * unit > 24.0 * 3600 * 1000) return std::nullopt;
    const int ms = int(amount * unit + 0.5);
    if (ms < 1) return std::nullopt;
    return PaceRule{false, burst, ms};
}

QString PaceRuleText(const PaceRule& rule) {
    if (rule.off) return QStringLiteral("off");
    const QString interval =
        rule.intervalMs % 1000 == 0
            ? QString(QString::number(rule.intervalMs / 1000) + QLatin1Char('s'))
            : QString(QString::number(rule.intervalMs) + QStringLiteral("ms"));
    return QString::number(rule.burst) + QLatin1Char('/') + interval;
}

bool IsProxyValue(const QString& value) {
    if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return true;
    for (const QChar c : value)
        if (c.unicode() < 0x21 || c.unicode() == 0x7f) return false;
    static const char* const kSchemes[] = {"http://",    "https://",  "socks4://",
                                           "socks4a://", "socks5://", "socks5h://"};
    for (const char* scheme : kSchemes) {
        if (!value.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) continue;
        QString rest = value.mid(qsizetype(std::strlen(scheme)));
        if (const qsizetype at = rest.lastIndexOf(QLatin1Char('@')); at >= 0)
            rest = rest.mid(at + 1);
        if (const qsizetype end = rest.indexOf(QLatin1Char('/')); end >= 0) rest = rest.left(end);
        return !rest.isEmpty() && !rest.startsWith(QLatin1Char(':'));
    }
    return false;
}

Endpoints Endpoints::Defaults() {
    Endpoints d;
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        d.hosts[i] = QString::fromLatin1(EndpointDefaultHost(Endpoint(i)));
    d.homepage = QStringLiteral("http://www.orvex.example/");
    d.timeoutMs = kDefaultTimeoutMs;
    d.queryDeadlineMs = kDefaultQueryDeadlineMs;
    return d;
}

QString EndpointsPath(const QString& dataDir) { return dataDir + QStringLiteral("/endpoints.ini"); }

Endpoints Endpoints::Load(const QString& dataDir, std::optional<FileError>* problem) {
    Endpoints e = Defaults();
    if (problem) problem->reset();
    FileRead file = ReadWholeFile(EndpointsPath(dataDir));
    if (file.status == ReadStatus::Unreadable && problem) *problem = std::move(file.error);
    if (file.status != ReadStatus::Ok) return e;
    // endpoints.ini is written by people and by the demo server, not by the program, so
    // it may come in UTF-8 as well as in the system's GBK: valid UTF-8 is taken as such.
    const QString text = DecodeUtf8OrGbk(file.bytes);

    const QString hosts = QStringLiteral("hosts");
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        const std::optional<QString> v =
            ProfileValue(text, hosts, QString::fromLatin1(EndpointKey(Endpoint(i))));
        if (!v || v->isEmpty()) continue;
        QString host = *v;
        // Every request is http:// + the host: a host written as an address of its own
        // is taken without its "http://" (and a "/" at its end); one with "https://"
        // cannot be asked that way, and says so rather than fail as "无法连接".
        if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            if (problem && !*problem)
                *problem =
                    FileError{FileError::Action::Read, EndpointsPath(dataDir),
                              Message("[hosts] %1 = %2: every request goes to http:// + the host; "
                                      "write the host without \"https://\" (host or host:port)")
                                  .arg(QString::fromLatin1(EndpointKey(Endpoint(i))), host),
                              EINVAL};
            continue;
        }
        if (host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) host.remove(0, 7);
        while (host.endsWith(u'/')) host.chop(1);
        if (!host.isEmpty()) e.hosts[i] = host;
    }
    if (const auto home = ProfileValue(text, QStringLiteral("links"), QStringLiteral("homepage"));
        home && isWebAddress(*home))
        e.homepage = *home;
    if (const auto ms = ProfileValue(text, QStringLiteral("fetch"), QStringLiteral("timeout_ms"))) {
        bool ok = false;
        const int value = ms->toInt(&ok);
        if (ok && value > 0) e.timeoutMs = value;
    }
    if (const auto ms =
            ProfileValue(text, QStringLiteral("fetch"), QStringLiteral("query_deadline_ms"))) {
        bool ok = false;
        const int value = ms->toInt(&ok);
        if (ok && value > 0) e.queryDeadlineMs = value;
    }
    if (const auto agent =
            ProfileValue(text, QStringLiteral("fetch"), QStringLiteral("user_agent")))
        e.userAgent = agent->trimmed();

    const QString pace = QStringLiteral("pace");
    const QString proxy = QStringLiteral("proxy");
    auto unreadable = [&e](const QString& section, const QString& key, const QString& value) {
        e.settingProblems.append(QStringLiteral("[%1] %2 = %3").arg(section, key, value));
    };
    auto readPace = [&](const QString& key) -> std::optional<PaceRule> {
        const std::optional<QString> v = ProfileValue(text, pace, key);
        if (!v || v->trimmed().isEmpty()) return std::nullopt;
        const std::optional<PaceRule> rule = ParsePaceRule(*v);
        if (!rule) unreadable(pace, key, v->trimmed());
        return rule;
    };
    auto readProxy = [&](const QString& key) -> ProxySetting {
        const std::optional<QString> v = ProfileValue(text, proxy, key);
        if (!v || v->trimmed().isEmpty()) return std::nullopt;
        const QString value = v->trimmed();
        if (!IsProxyValue(value)) {
            unreadable(proxy, key, value);
            return std::nullopt;
        }
        if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return QString();
        return value;
    };
    const QString defaultKey = QStringLiteral("default");
    if (const auto rule = readPace(defaultKey)) e.defaultPace = *rule;
    e.defaultProxy = readProxy(defaultKey);
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        const QString key = QString::fromLatin1(EndpointKey(Endpoint(i)));
        e.pace[i] = readPace(key);
        e.proxy[i] = readProxy(key);
    }
    return e;
}

QString Endpoints::url(Endpoint e, const QString& pathAndQuery) const {
    return QStringLiteral("http://") + host(e) + pathAndQuery;
}

}  // namespace orvex
