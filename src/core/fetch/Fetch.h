#pragma once
// The one way the system obtains a page: an HTTP GET of a full URL whose body is
// decoded in a fixed character set.
//
// Threads: FetchUtf8/FetchGb2312 block the calling thread until the page has arrived
// or the time limit has run out, so they must never run on the window thread. A debug
// build (ORVEX_DEBUG_CHECKS) aborts when one is called on the thread registered with
// SetWindowThread(). Each thread keeps its own connection cache; nothing is shared.
//
// Failure: any failure (no connection, DNS, TLS, time limit, more than 5 redirects,
// a body over 32 MiB, shutdown requested) gives the empty text, never an error.
// The HTTP status is not looked at: an error page's body is returned like any other.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <thread>

namespace orvex {

struct FetchResult {
    bool ok = false;     // false: the request failed, body is empty
    QByteArray body;     // the raw response body, whatever the status code
};

// Where pages come from. The real one is libcurl; tests may install another.
class PageSource {
public:
    virtual ~PageSource() = default;
    // Called on background threads, possibly from several at once.
    virtual FetchResult get(const QString& url) = 0;
};

// The libcurl page source: GET, redirects followed (at most 5, http to https
// included, certificates verified), the whole fetch within timeoutMs, a body over
// 32 MiB is a failure.
std::shared_ptr<PageSource> MakeCurlPageSource();

// Process-wide settings of the fetcher. Thread-safe.
void SetFetchTimeoutMs(int ms);      // default 20000; values < 1 mean the default
int FetchTimeoutMs();
void SetPageSource(std::shared_ptr<PageSource> source);   // nullptr: back to libcurl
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

// The body of url decoded as UTF-8 / as gb2312 (the GBK table); "" on failure.
QString FetchUtf8(const QString& url);
QString FetchGb2312(const QString& url);

// The bytes decoded in the named character set ("UTF-8" or "gb2312", case-insensitive;
// "gb2312" uses the GBK table). Invalid sequences become U+FFFD, a UTF-8 byte-order
// mark is dropped. std::nullopt for a character set this system does not know.
std::optional<QString> BytesToText(const QByteArray& body, const QString& charset);

}  // namespace orvex
