#include "core/base/Endpoints.h"

#include <cerrno>

#include "core/base/TextCodec.h"
#include "core/base/AtomicFile.h"
#include "core/base/ProfileFile.h"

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

Endpoints Endpoints::Defaults() {
    Endpoints d;
    for (std::size_t i = 0; i < kEndpointCount; ++i) d.hosts[i] = QString::fromLatin1(EndpointDefaultHost(Endpoint(i)));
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
        const std::optional<QString> v = ProfileValue(text, hosts, QString::fromLatin1(EndpointKey(Endpoint(i))));
        if (!v || v->isEmpty()) continue;
        QString host = *v;
        // Every request is http:// + the host: a host written as an address of its own
        // is taken without its "http://" (and a "/" at its end); one with "https://"
        // cannot be asked that way, and says so rather than fail as "无法连接".
        if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
            if (problem && !*problem)
                *problem = FileError{FileError::Action::Read, EndpointsPath(dataDir),
                                     QStringLiteral("[hosts] %1 = %2: every request goes to http:// + the host; "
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
    if (const auto ms = ProfileValue(text, QStringLiteral("fetch"), QStringLiteral("query_deadline_ms"))) {
        bool ok = false;
        const int value = ms->toInt(&ok);
        if (ok && value > 0) e.queryDeadlineMs = value;
    }
    if (const auto agent = ProfileValue(text, QStringLiteral("fetch"), QStringLiteral("user_agent")))
        e.userAgent = agent->trimmed();
    return e;
}

QString Endpoints::url(Endpoint e, const QString& pathAndQuery) const {
    return QStringLiteral("http://") + host(e) + pathAndQuery;
}

}  // namespace orvex
