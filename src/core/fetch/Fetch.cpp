#include "core/fetch/Fetch.h"

#include "core/base/BackgroundThreads.h"
#include "core/base/TextCodec.h"

#include <curl/curl.h>

#include <QByteArrayView>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace orvex {
namespace {

constexpr int kDefaultTimeoutMs = 20000;
constexpr qsizetype kMaxBody = qsizetype(32) * 1024 * 1024;
constexpr long kMaxRedirects = 5;

std::atomic<int> g_timeoutMs{kDefaultTimeoutMs};
std::atomic<bool> g_shutdown{false};
std::atomic<std::thread::id> g_windowThread{std::thread::id()};

std::mutex g_sourceMutex;
std::shared_ptr<PageSource> g_source;   // nullptr: the libcurl source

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

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle and one multi handle per thread, reused for every fetch of that
// thread: the multi handle keeps the connection cache, so a thread that asks the same
// engine again reuses its kept-alive connection.
struct ThreadCurl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;

    ThreadCurl() {
        globalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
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
    bool tooLarge = false;
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (g_shutdown.load(std::memory_order_relaxed)) return 0;
    if (qsizetype(n) > kMaxBody - t->body.size()) {
        t->tooLarge = true;
        return 0;   // curl ends the transfer with CURLE_WRITE_ERROR
    }
    t->body.append(data, qsizetype(n));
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

class CurlPageSource final : public PageSource {
public:
    FetchResult get(const QString& url) override {
        FetchResult result;
        if (g_shutdown.load()) return result;
        const QByteArray address = url.toUtf8();
        if (address.isEmpty() || hasControlCharacters(address)) return result;

        ThreadCurl& h = threadCurl();
        if (!h.multi || !h.easy) return result;
        CURL* easy = h.easy;
        // Reset keeps the connection cache and DNS cache; everything else starts over.
        curl_easy_reset(easy);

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
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(FetchTimeoutMs()));
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxBody));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);

        if (curl_multi_add_handle(h.multi, easy) != CURLM_OK) return result;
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

        if (!finished || code != CURLE_OK || transfer.tooLarge || g_shutdown.load()) return result;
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
    const FetchResult page = CurrentPageSource()->get(url);
    if (!page.ok) return {};
    return BytesToText(page.body, QString::fromLatin1(charset)).value_or(QString());
}

}  // namespace

std::shared_ptr<PageSource> MakeCurlPageSource() {
    return std::make_shared<CurlPageSource>();
}

void SetFetchTimeoutMs(int ms) {
    g_timeoutMs.store(ms < 1 ? kDefaultTimeoutMs : ms);
}

int FetchTimeoutMs() {
    return g_timeoutMs.load();
}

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

void SetWindowThread(std::thread::id id) {
    g_windowThread.store(id);
}

void AssertNotWindowThread() {
    checkNotWindowThread("a blocking call");
}

void RequestFetchShutdown() {
    g_shutdown.store(true);
    std::lock_guard lock(live().mutex);
    for (CURLM* multi : live().multis) curl_multi_wakeup(multi);
}

bool FetchShutdownRequested() {
    return g_shutdown.load();
}

namespace {
// The end of the background threads ends every fetch first, so that no join waits for
// a page that may take the whole time limit.
[[maybe_unused]] const bool g_endsWithTheBackgroundThreads = (AtBackgroundShutdown(&RequestFetchShutdown), true);
}  // namespace

QString FetchUtf8(const QString& url) {
    return fetchAs(url, "UTF-8", "FetchUtf8");
}

QString FetchGb2312(const QString& url) {
    return fetchAs(url, "gb2312", "FetchGb2312");
}

std::optional<QString> BytesToText(const QByteArray& body, const QString& charset) {
    const QString name = charset.trimmed();
    if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0)
        return DecodeUtf8(body);
    if (name.compare(QLatin1String("gb2312"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("GBK"), Qt::CaseInsensitive) == 0)
        return DecodeGbk(body);
    return std::nullopt;
}

}  // namespace orvex
