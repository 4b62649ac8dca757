#pragma once
// The one way the system obtains a page: an HTTP GET of a full URL. FetchPage reports
// what happened (status, final address, error, bytes, the character set the answer's
// header declares) beside the raw body; FetchUtf8/FetchGb2312 are the text-only form
// the detail query, the weight tool and the update check read.
//
// Threads: every fetch blocks the calling thread until the page has arrived or the
// time limit has run out, so it must never run on the window thread. A debug build
// (ORVEX_DEBUG_CHECKS) aborts when one is called on the thread registered with
// SetWindowThread(). Each thread keeps its own connection cache; cookies are kept only
// in a FetchSession the caller hands over (never on disk).
//
// Requests look like a desktop browser's: its User-Agent (SetFetchUserAgent overrides
// it), Accept, Accept-Language "zh-CN,zh;q=0.9" and compressed bodies.
//
// Failure: never an exception. FetchPage says which failure it was; the text-only
// forms give the empty text. The HTTP status decides nothing here: an error page's
// body is returned like any other.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "core/fetch/PageCharset.h"

namespace orvex {

// Why a fetch gave no page.
enum class FetchError {
    None,              // an answer arrived, whatever its HTTP status
    UnsafeUrl,         // not sent: empty, not http(s), control characters, malformed
    ConnectFailed,     // the name did not resolve, the connection was refused or broke off
    BadCertificate,    // an https:// address (a redirect's) whose certificate does not verify
    Timeout,           // the fetch time limit ran out
    TooBig,            // a body over 32 MiB
    TooManyRedirects,  // more than 5 redirects, a redirect loop
    BadResponse,       // the answer broke off or was not HTTP
    Shutdown,          // the program is ending
    ProxyFailed,       // the proxy could not be reached, or could not reach the site
    ProxyRefused,      // the proxy refused the request (HTTP 407: a wrong or missing password)
    // Not sent, by the host's pace (HostPace.h):
    Paused,     // the host refused a while ago and its pause still runs
    GivenUp,    // the host refused twice in this run
    Cancelled,  // the query was stopped
    // Set by QueryBudget, never by the fetcher itself:
    Deadline,  // the query's overall time limit ran out before or during the fetch
};

struct FetchResult {
    bool ok = false;     // an answer arrived (error == None); false: body is empty
    QByteArray body;     // the raw response body, whatever the status code
    int httpStatus = 0;  // of the last answer; 0 when none (or from a seam that has none)
    FetchError error = FetchError::None;
    QString finalUrl;          // the address that gave the last answer (after redirects)
    int redirects = 0;         // redirects followed to get there
    qint64 bytes = 0;          // body bytes received (also for a body cut off as too big)
    QString headerCharset;     // the charset of the Content-Type header, as written; "" if none
    QString retryAfter;        // the Retry-After header of the last answer, as written
    bool skipped = false;      // not requested: its host failed earlier in the same query
                               // (error says how it failed then)
    QString proxy;             // the proxy the request went through, without password; "" if none
    int pauseLeftSeconds = 0;  // error Paused: how long the host's pause still runs
};

// The cookies of one overview query or one batch run: what a site sets is sent back
// to it for the rest of the run. Memory only; thread-safe (both threads of a query use
// one session). Dropped with the last reference.
class FetchSession {
public:
    FetchSession();
    ~FetchSession();
    FetchSession(const FetchSession&) = delete;
    FetchSession& operator=(const FetchSession&) = delete;

    struct Impl;
    Impl* impl() const { return m_impl.get(); }

private:
    std::unique_ptr<Impl> m_impl;
};

struct FetchOptions {
    int timeoutMs = 0;                      // < 1: FetchTimeoutMs()
    std::shared_ptr<FetchSession> session;  // cookies; nullptr: none are kept
    // The host's pace (HostPace.h): FetchPage waits for the host's turn unless the caller
    // has done so (turnTaken); a paused host is waited out only when asked.
    bool turnTaken = false;
    bool waitOutPause = false;
    const std::atomic<bool>* cancelled = nullptr;  // ends the wait for a turn
};

// Where pages come from. The real one is libcurl; tests may install another.
class PageSource {
public:
    virtual ~PageSource() = default;
    // Called on background threads, possibly from several at once.
    virtual FetchResult get(const QString& url) = 0;
    // The same with a time limit and cookies; a source that has neither answers get().
    virtual FetchResult fetch(const QString& url, const FetchOptions& options) {
        (void)options;
        return get(url);
    }
};

// The libcurl page source: GET, redirects followed (at most 5, http to https
// included, certificates verified), the whole fetch within the time limit, a body over
// 32 MiB is a failure.
std::shared_ptr<PageSource> MakeCurlPageSource();

// Process-wide settings of the fetcher. Thread-safe.
// Sets libcurl up (curl_global_init: its TLS library among others) on a background
// thread, so that the first fetch, or the first session made on the window thread,
// finds it done instead of doing it there. Called once the window is up; calling it
// again does nothing.
void PrepareFetching();

void SetFetchTimeoutMs(int ms);  // default 20000; values < 1 mean the default
int FetchTimeoutMs();
void SetFetchUserAgent(const QString& userAgent);  // "" (or only blanks): the default
QString FetchUserAgent();
QString DefaultUserAgent();
void SetPageSource(std::shared_ptr<PageSource> source);  // nullptr: back to libcurl
std::shared_ptr<PageSource> CurrentPageSource();

// The window thread; a fetch on it is a programming error (checked in debug builds).
void SetWindowThread(std::thread::id id);
// In a build with ORVEX_DEBUG_CHECKS: aborts with a message when called on the thread
// registered with SetWindowThread(). Does nothing otherwise. For code that blocks.
void AssertNotWindowThread();

// Ends every running and later fetch at once with a failure (used when the
// program ends during a query). Irreversible for the process.
void RequestFetchShutdown();
bool FetchShutdownRequested();

// url as a request line carries it: every byte of its UTF-8 form beyond ASCII, and the
// blank, percent-encoded as %XX (upper-case hex); everything else as it is, "%" and
// control characters included (a URL with control characters is refused as unsafe).
// FetchPage sends every URL so, whatever the endpoint.
QString RequestUrl(const QString& url);
// One GET of url through the current page source, with what happened: first the turn of
// its host (HostPace.h: a wait, or Paused, GivenUp, Cancelled without a request), then
// the request; an HTTP 429 answer pauses the host. The libcurl source sends it through
// the proxy ProxyFor(url) names.
FetchResult FetchPage(const QString& url, const FetchOptions& options = {});

// The body of url decoded as UTF-8 / as gb2312 (the GBK table); "" on failure.
QString FetchUtf8(const QString& url);
QString FetchGb2312(const QString& url);

}  // namespace orvex
