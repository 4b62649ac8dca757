/*
 * Supplies the host of each service, the home page and the fetch timeout. Load() starts from the
 * built-in defaults and lets endpoints.ini replace them one by one, so a missing file, a missing
 * key or an unusable value leaves the default standing. url() then builds request addresses from
 * the hosts.
 */
#include "windows/Endpoints.h"

#include "fetch/TextCodec.h"
#include "windows/AtomicFile.h"
#include "windows/ProfileFile.h"

#include <QStringDecoder>

namespace orvex {
namespace {

struct EndpointInfo {
    const char* key;
    const char* defaultHost;
};

// Row order must follow the Endpoint enum: EndpointKey() indexes the table by enum value, and
// Load() stores the value found under row i's key in hosts[i].
constexpr EndpointInfo kEndpoints[kEndpointCount] = {
    {"baidu", "www.baidu.com"},
    {"google", "www.google.com.hk"},
    {"yahoo", "sitemap.cn.yahoo.com"},
    {"sogou", "www.sogou.com"},
    {"soso", "www.soso.com"},
    {"bing", "cn.bing.com"},
    {"youdao", "www.youdao.com"},
    {"chinarank", "www.chinarank.org.cn"},
    {"alexa", "alexa.chinaz.com"},
    {"sogourank", "rank.ie.sogou.com"},
    {"chinaz", "pr.chinaz.com"},
    {"aizhan", "baidurank.aizhan.com"},
    {"update", "update.orvex.example"},
};
static_assert(std::size(kEndpoints) == kEndpointCount);

constexpr const char* kDefaultHomepage = "http://www.orvex.example/";
constexpr int kDefaultTimeoutMs = 20000;

// endpoints.ini is written by people (or by the demo server) rather than by this
// program: take it as UTF-8 when it is valid UTF-8, else in the system code page.
QString DecodeSettingsText(const QByteArray& bytes) {
    // Stateless, so a multi-byte sequence cut off at the end of the file counts as an error and
    // leads to the GBK fallback, instead of being held back for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return DecodeGbk(bytes);
}

}  // namespace

// A value outside the table gives an empty string, not a null pointer.
const char* EndpointKey(Endpoint e) {
    const auto i = std::size_t(e);
    return i < kEndpointCount ? kEndpoints[i].key : "";
}

Endpoints Endpoints::Defaults() {
    Endpoints d;
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        d.hosts[i] = QString::fromLatin1(kEndpoints[i].defaultHost);
    d.homepage = QString::fromLatin1(kDefaultHomepage);
    d.timeoutMs = kDefaultTimeoutMs;
    return d;
}

Endpoints Endpoints::Load(const QString& dataDir) {
    Endpoints e = Defaults();
    const FileRead file = ReadWholeFile(dataDir + QStringLiteral("/endpoints.ini"));
    if (file.status != ReadStatus::Ok) return e;
    const QString text = DecodeSettingsText(file.bytes);

    const QString hosts = QStringLiteral("hosts");
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        const std::optional<QString> v =
            ProfileValue(text, hosts, QString::fromLatin1(kEndpoints[i].key));
        // An empty entry, as in "baidu=", keeps the default host.
        if (v && !v->isEmpty()) e.hosts[i] = *v;
    }
    // The home page goes to the desktop's URL opener, so only a web address is taken.
    if (const auto v = ProfileValue(text, QStringLiteral("links"), QStringLiteral("homepage"))) {
        if (v->startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
            v->startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            e.homepage = *v;
    }
    if (const auto v = ProfileValue(text, QStringLiteral("fetch"), QStringLiteral("timeout_ms"))) {
        bool ok = false;
        const int ms = v->toInt(&ok);
        // "5000" is taken; "0", "-1" and "5s" leave the timeout at 20000.
        if (ok && ms > 0) e.timeoutMs = ms;
    }
    return e;
}

// pathAndQuery is appended as it is, so it has to bring its leading slash and any escaping it
// needs.
QString Endpoints::url(Endpoint e, const QString& pathAndQuery) const {
    return QStringLiteral("http://") + host(e) + pathAndQuery;
}

}  // namespace orvex
