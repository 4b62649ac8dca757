#include "core/fetch/Fetch.h"

#include <curl/curl.h>

#include <QByteArrayList>
#include <QByteArrayView>
#include <QMutex>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "core/base/BackgroundThreads.h"
#include "core/base/TextCodec.h"
#include "core/fetch/HostPace.h"

namespace orvex {
namespace {

constexpr int kDefaultTimeoutMs = 20000;
constexpr qsizetype kMaxBody = qsizetype(32) * 1024 * 1024;
constexpr long kMaxRedirects = 5;

// What a desktop browser of today sends; engines answer such requests as they answer
// people, where an unknown client gets a verification page sooner.
constexpr const char* kDefaultUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36";

std::atomic<int> g_timeoutMs{kDefaultTimeoutMs};
QMutex g_userAgentMutex;
QByteArray g_userAgent;  // empty: kDefaultUserAgent
std::atomic<bool> g_shutdown{false};
std::atomic<std::thread::id> g_windowThread{std::thread::id()};

std::mutex g_sourceMutex;
std::shared_ptr<PageSource> g_source;  // nullptr: the libcurl source

// The multi handles of all threads that fetch, so that a shutdown can wake each one
// out of its wait at once instead of at curl's next progress tick.
// Never destroyed: a thread's handles may be released after main() has returned.
struct LiveHandles {
    std::mutex mutex;
    std::set<CURLM*> multis;
};
LiveHandles& live() {
    static LiveHandles* handles = new LiveHandles;
    return *handles;
}

std::once_flag g_globalInitOnce;

void globalInit() {
    std::call_once(g_globalInitOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One multi handle per thread and two easy handles, reused for every fetch of that
// thread: the multi handle keeps the connection cache, so a thread that asks the same
// engine again reuses its kept-alive connection. The plain handle serves fetches
// without cookies and starts over (curl_easy_reset) each time; the cookie handle serves
// fetches with a session. Its cookie engine is switched on once, when it is made, and
// it is never reset, since a reset of a handle whose cookie engine is on loses memory
// in this curl; every fetch sets all of its options again instead.
struct ThreadCurl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    CURL* cookieEasy = nullptr;

    ThreadCurl() {
        globalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
        cookieEasy = curl_easy_init();
        if (cookieEasy) curl_easy_setopt(cookieEasy, CURLOPT_COOKIEFILE, "");  // memory only
        if (multi) {
            std::lock_guard lock(live().mutex);
            live().multis.insert(multi);
        }
    }
    ~ThreadCurl() {
        if (multi) {
            std::lock_guard lock(live().mutex);
            live().multis.erase(multi);
        }
        if (easy) curl_easy_cleanup(easy);
        if (cookieEasy) curl_easy_cleanup(cookieEasy);
        if (multi) curl_multi_cleanup(multi);
    }
    ThreadCurl(const ThreadCurl&) = delete;
    ThreadCurl& operator=(const ThreadCurl&) = delete;
};

ThreadCurl& threadCurl() {
    thread_local ThreadCurl handles;
    return handles;
}

struct Transfer {
    QByteArray body;
    qint64 bytes = 0;
    bool tooLarge = false;
    QByteArray retryAfter;  // of the answer being read
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (g_shutdown.load(std::memory_order_relaxed)) return 0;
    t->bytes += qint64(n);
    if (qsizetype(n) > kMaxBody - t->body.size()) {
        t->tooLarge = true;
        return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, qsizetype(n));
    return n;
}

// Header lines of every answer on the way, redirects included; only the last answer's
// Retry-After counts, so a status line starts over.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArrayView line(data, qsizetype(n));
    if (line.startsWith("HTTP/")) {
        t->retryAfter.clear();
    } else if (line.size() > 12 &&
               QByteArrayView(line.first(12)).compare("Retry-After:", Qt::CaseInsensitive) == 0) {
        t->retryAfter = line.sliced(12).trimmed().toByteArray().left(64);
    }
    return n;
}

int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return g_shutdown.load(std::memory_order_relaxed) ? 1 : 0;
}

// Control characters in a URL would let a domain typed by the user (or a value from a
// page) add lines to the request; curl refuses most of them, this refuses all.
bool hasControlCharacters(const QByteArray& url) {
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

FetchError errorOf(CURLcode code, const Transfer& transfer) {
    if (g_shutdown.load()) return FetchError::Shutdown;
    if (transfer.tooLarge) return FetchError::TooBig;
    switch (code) {
        case CURLE_OK:
            return FetchError::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return FetchError::UnsafeUrl;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
            return FetchError::ConnectFailed;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return FetchError::BadCertificate;
        case CURLE_OPERATION_TIMEDOUT:
            return FetchError::Timeout;
        case CURLE_FILESIZE_EXCEEDED:
            return FetchError::TooBig;
        case CURLE_TOO_MANY_REDIRECTS:
            return FetchError::TooManyRedirects;
        case CURLE_ABORTED_BY_CALLBACK:
            return FetchError::Shutdown;
        default:
            return FetchError::BadResponse;
    }
}

}  // namespace

// The cookies of a session live in a curl share object; curl calls these around every
// use of it, from whichever thread fetches.
struct FetchSession::Impl {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Impl*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Impl*>(user)->locks[data].unlock();
    }
};

FetchSession::FetchSession() : m_impl(std::make_unique<Impl>()) {
    globalInit();
    m_impl->share = curl_share_init();
    if (!m_impl->share) return;
    curl_share_setopt(m_impl->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
    curl_share_setopt(m_impl->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
    curl_share_setopt(m_impl->share, CURLSHOPT_USERDATA, m_impl.get());
    curl_share_setopt(m_impl->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

FetchSession::~FetchSession() {
    // Every fetch detaches the share when it ends, so nothing uses it any more.
    if (m_impl->share) curl_share_cleanup(m_impl->share);
}

namespace {

QByteArray currentUserAgent() {
    QMutexLocker lock(&g_userAgentMutex);
    return g_userAgent.isEmpty() ? QByteArray(kDefaultUserAgent) : g_userAgent;
}

// The request headers a browser sends that curl does not (curl_slist owns copies).
struct BrowserHeaders {
    curl_slist* list = nullptr;
    BrowserHeaders() {
        list = curl_slist_append(
            list, "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        list = curl_slist_append(list, "Accept-Language: zh-CN,zh;q=0.9");
    }
    ~BrowserHeaders() { curl_slist_free_all(list); }
    BrowserHeaders(const BrowserHeaders&) = delete;
    BrowserHeaders& operator=(const BrowserHeaders&) = delete;
};
const BrowserHeaders& browserHeaders() {
    static const BrowserHeaders* headers = new BrowserHeaders;  // used until the process ends
    return *headers;
}

FetchResult failure(FetchError error) {
    FetchResult r;
    r.error = error;
    return r;
}

class CurlPageSource final : public PageSource {
public:
    FetchResult get(const QString& url) override { return fetch(url, FetchOptions()); }

    FetchResult fetch(const QString& url, const FetchOptions& options) override {
        if (g_shutdown.load()) return failure(FetchError::Shutdown);
        const QByteArray address = url.toUtf8();
        if (address.isEmpty() || hasControlCharacters(address))
            return failure(FetchError::UnsafeUrl);

        CURLSH* share =
            options.session && options.session->impl() ? options.session->impl()->share : nullptr;
        ThreadCurl& h = threadCurl();
        CURL* easy = share ? h.cookieEasy : h.easy;
        if (!h.multi || !easy) return failure(FetchError::BadResponse);
        // Reset keeps the connection cache and DNS cache; everything else starts over.
        if (!share) curl_easy_reset(easy);

        const QByteArray userAgent = currentUserAgent();
        const int timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : FetchTimeoutMs();

        Transfer transfer;
        curl_easy_setopt(easy, CURLOPT_URL, address.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(timeoutMs));
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBody));
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, browserHeaders().list);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");  // every encoding curl can undo
        // The proxy is always set, "" for none: the cookie handle is never reset, and
        // curl would otherwise read the variables again with rules of its own.
        const QByteArray proxy = ProxyFor(url).toUtf8();
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
        // A session's cookies live in its share; the cookie handle serves every session
        // of the thread, so the share is set, and taken away, on every fetch.
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);

        FetchResult result;
        if (curl_multi_add_handle(h.multi, easy) != CURLM_OK) {
            curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);
            return failure(FetchError::BadResponse);
        }
        CURLcode code = CURLE_FAILED_INIT;
        bool finished = false;
        while (!finished) {
            if (g_shutdown.load()) break;
            int running = 0;
            if (curl_multi_perform(h.multi, &running) != CURLM_OK) break;
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(h.multi, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    code = msg->data.result;
                    finished = true;
                }
            }
            if (finished || running == 0) break;
            // curl's own timers (the time limit among them) bound this wait; a
            // shutdown wakes it through curl_multi_wakeup.
            if (curl_multi_poll(h.multi, nullptr, 0, 1000, nullptr) != CURLM_OK) break;
        }
        curl_multi_remove_handle(h.multi, easy);

        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.httpStatus = int(status);
        char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
            result.finalUrl = QString::fromUtf8(effective);
        long redirects = 0;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
        result.redirects = int(redirects);
        char* contentType = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
            result.headerCharset = CharsetOfContentType(QByteArray(contentType));
        result.retryAfter = QString::fromLatin1(transfer.retryAfter);
        result.bytes = transfer.bytes;
        // The handle must let go of the session before the session may go.
        curl_easy_setopt(easy, CURLOPT_SHARE, nullptr);

        if (!finished && !g_shutdown.load()) code = CURLE_RECV_ERROR;
        result.error = errorOf(code, transfer);
        // curl names an answer without an HTTP status line (a server that speaks
        // another protocol) as it names an address it refuses; an address it refused
        // never reached a server, and a refused redirect came with its status.
        if (code == CURLE_UNSUPPORTED_PROTOCOL && result.httpStatus == 0) {
            char* ip = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip)
                result.error = FetchError::BadResponse;
        }
        if (!proxy.isEmpty()) {
            result.proxy = ProxyDisplayName(QString::fromUtf8(proxy));
            long connectCode = 0;
            curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
            // What the proxy itself answered or could not do, told apart from the site's.
            // An HTTP proxy that takes the password but not this one may answer 401
            // (tinyproxy does); no engine asks a password for its public pages.
            const bool httpProxy = proxy.startsWith("http://") || proxy.startsWith("https://") ||
                                   !proxy.contains("://");
            if (result.httpStatus == 407 || connectCode == 407 ||
                (httpProxy && result.httpStatus == 401)) {
                result.error = FetchError::ProxyRefused;
                if (result.httpStatus == 0) result.httpStatus = int(connectCode);
            } else if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT ||
                       code == CURLE_PROXY ||
                       (connectCode >= 400 && result.error != FetchError::None)) {
                result.error = FetchError::ProxyFailed;
            }
        }
        if (result.error != FetchError::None) return result;
        result.ok = true;
        result.body = std::move(transfer.body);
        return result;
    }
};

std::shared_ptr<PageSource> curlSource() {
    static const std::shared_ptr<PageSource> source = std::make_shared<CurlPageSource>();
    return source;
}

void checkNotWindowThread(const char* what) {
#ifdef ORVEX_DEBUG_CHECKS
    const std::thread::id window = g_windowThread.load();
    if (window != std::thread::id() && std::this_thread::get_id() == window) {
        std::fprintf(stderr,
                     "orvex: %s on the window thread, which must never block; run it "
                     "through RunInBackground\n",
                     what);
        std::abort();
    }
#else
    (void)what;
#endif
}

QString fetchAs(const QString& url, const char* charset, const char* what) {
    checkNotWindowThread(what);
    if (g_shutdown.load()) return {};
    const FetchResult page = FetchPage(url, FetchOptions());
    if (!page.ok) return {};
    return BytesToText(page.body, QString::fromLatin1(charset)).value_or(QString());
}

}  // namespace

std::shared_ptr<PageSource> MakeCurlPageSource() { return std::make_shared<CurlPageSource>(); }

void PrepareFetching() {
    static std::once_flag once;
    std::call_once(once, [] { RunInBackground([] { globalInit(); }); });
}

void SetFetchTimeoutMs(int ms) { g_timeoutMs.store(ms < 1 ? kDefaultTimeoutMs : ms); }

int FetchTimeoutMs() { return g_timeoutMs.load(); }

void SetFetchUserAgent(const QString& userAgent) {
    // A header value holds no line break: one would add header lines of its own.
    QByteArray value = userAgent.trimmed().toUtf8();
    if (hasControlCharacters(value)) value.clear();
    QMutexLocker lock(&g_userAgentMutex);
    g_userAgent = value;
}

QString FetchUserAgent() { return QString::fromUtf8(currentUserAgent()); }

QString DefaultUserAgent() { return QString::fromLatin1(kDefaultUserAgent); }

void SetPageSource(std::shared_ptr<PageSource> source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

std::shared_ptr<PageSource> CurrentPageSource() {
    {
        std::lock_guard lock(g_sourceMutex);
        if (g_source) return g_source;
    }
    return curlSource();
}

void SetWindowThread(std::thread::id id) { g_windowThread.store(id); }

void AssertNotWindowThread() { checkNotWindowThread("a blocking call"); }

void RequestFetchShutdown() {
    g_shutdown.store(true);
    std::lock_guard lock(live().mutex);
    for (CURLM* multi : live().multis) curl_multi_wakeup(multi);
}

bool FetchShutdownRequested() { return g_shutdown.load(); }

QString RequestUrl(const QString& url) {
    bool plain = true;
    for (QChar c : url)
        if (c.unicode() >= 0x80 || c == u' ') plain = false;
    if (plain) return url;
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = url.toUtf8();
    QString encoded;
    encoded.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 || b == 0x20) {
            encoded += u'%';
            encoded += QLatin1Char(kHex[b >> 4]);
            encoded += QLatin1Char(kHex[b & 0xF]);
        } else {
            encoded += QLatin1Char(char(b));
        }
    }
    return encoded;
}

FetchResult FetchPage(const QString& url, const FetchOptions& options) {
    checkNotWindowThread("FetchPage");
    if (g_shutdown.load()) return failure(FetchError::Shutdown);
    if (!options.turnTaken) {
        const HostTurnOutcome turn = AwaitHostTurn(url, options.waitOutPause, options.cancelled);
        if (turn.turn != HostTurn::Go) {
            FetchResult r = failure(turn.turn == HostTurn::Paused    ? FetchError::Paused
                                    : turn.turn == HostTurn::GivenUp ? FetchError::GivenUp
                                    : g_shutdown.load()              ? FetchError::Shutdown
                                                                     : FetchError::Cancelled);
            r.pauseLeftSeconds = int(turn.pauseLeft.count());
            return r;
        }
    }
    FetchResult r = CurrentPageSource()->fetch(RequestUrl(url), options);
    if (r.ok && r.httpStatus == 429) ReportHostRefusal(url, r.retryAfter);
    return r;
}

namespace {
// The end of the background threads ends every fetch first, so that no join waits for
// a page that may take the whole time limit.
[[maybe_unused]] const bool g_endsWithTheBackgroundThreads =
    (AtBackgroundShutdown(&RequestFetchShutdown), true);
}  // namespace

QString FetchUtf8(const QString& url) { return fetchAs(url, "UTF-8", "FetchUtf8"); }

QString FetchGb2312(const QString& url) { return fetchAs(url, "gb2312", "FetchGb2312"); }

}  // namespace orvex
