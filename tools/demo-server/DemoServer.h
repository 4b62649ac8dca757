#pragma once
// The demo engine server, in-process: one loopback listener per endpoint (the paths of
// several endpoints overlap, so the port tells them apart), each serving the pages of
// DemoPages for any domain. Tests, benchmarks and orvex-demo-server use it.
//
// Threads: the server runs its own accept thread and one thread per connection; every
// public member is thread-safe. The destructor (or stop()) ends promptly even while
// connections hang in a fault mode: it shuts their sockets and joins every thread.
//
// Failure: a port that cannot be bound leaves isRunning() false; nothing throws.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DemoPages.h"
#include "core/base/Endpoints.h"

namespace orvex::demo {

// How an endpoint misbehaves. Each one is a way a real server or network fails.
enum class Fault {
    None,          // the normal page
    NeverAnswer,   // reads the request, holds the connection open, sends no byte
    SlowDrip,      // sends the normal response one byte a second
    ResetMidBody,  // sends the head and half of the body, then resets the connection
    HugeBody,      // a 200 answer of kHugeBodyBytes
    RedirectLoop,  // 302 back to the same address, for ever
    InvalidGbk,    // the normal page with bytes that are invalid in GBK (and UTF-8)
    NotFound,      // 404 with an HTML body
    ServerError,   // 500 with an HTML body
    Garbage,       // answers bytes that are not HTTP, then closes
    NoListener,    // the port is closed: connections are refused
    // The ways an engine refuses a client it takes for a robot, and one that changed:
    Captcha,          // a verification page with HTTP 200 (VerificationPage)
    Forbidden,        // 403 with a short page
    TooManyRequests,  // 429 with Retry-After: kRetryAfterSeconds
    CaptchaRedirect,  // 302 to kVerifyPath, which answers with the verification page
    Changed,          // the normal page in new wording: none of the markers (ChangedPage)
};

inline constexpr long long kHugeBodyBytes = 50LL * 1024 * 1024;
inline constexpr int kRetryAfterSeconds = 120;
// Where CaptchaRedirect sends every request, on the same endpoint.
inline constexpr const char* kVerifyPath = "/orvex-demo/verify";

// The names used on the command line: "none", "never-answer", "slow-drip", "reset",
// "huge-body", "redirect-loop", "invalid-gbk", "404", "500", "garbage", "refused",
// "captcha", "403", "429", "captcha-redirect", "changed".
QString FaultName(Fault fault);
std::optional<Fault> FaultFromName(const QString& name);
QStringList FaultNames();

// The bytes a page gets in the InvalidGbk mode (after "<body>", or in front of the
// whole body when it has none).
QByteArray InvalidGbkBytes();

struct DemoRequest {
    Endpoint endpoint;
    std::string target;  // path and query exactly as sent
};

class DemoServer {
public:
    DemoServer();   // listening on free 127.0.0.1 ports when the constructor returns
    ~DemoServer();  // stop()
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    bool isRunning() const;
    void stop();  // idempotent; prompt even with hanging connections

    int port(Endpoint e) const;
    QString hostPort(Endpoint e) const;                    // "127.0.0.1:PORT"
    QString url(Endpoint e, const QString& target) const;  // "http://" + hostPort + target
    QString homepageUrl() const;                           // the product page on the update port

    // Settings that point every endpoint at this server, as the program would read
    // them from the endpoints.ini that writeEndpointsIni writes.
    // Their pace is "off" (endpointsIniText: the [pace] default given), so that runs
    // against the server never wait.
    Endpoints endpoints(int timeoutMs = 20000) const;
    QByteArray endpointsIniText(int timeoutMs = 20000,
                                const QString& pace = QStringLiteral("off")) const;
    // Writes dir + "/endpoints.ini" (atomically), making dir when it is missing. false,
    // with a reason, on failure.
    bool writeEndpointsIni(const QString& dir, int timeoutMs = 20000, QString* error = nullptr,
                           const QString& pace = QStringLiteral("off")) const;

    // Delay before every response (of every endpoint, or of one).
    void setDelayMs(int ms);
    void setDelayMs(Endpoint e, int ms);

    // Takes effect for the next request; NoListener and back take effect before the
    // call returns (the port is closed, or listening again on the same number).
    void setFault(Fault fault);
    void setFault(Endpoint e, Fault fault);
    Fault fault(Endpoint e) const;

    // The rate an endpoint (or every one) tolerates, as a pace rule reads ("4/2s": 4 at
    // once, then one every 2 s): a request beyond it is answered 429 (with the
    // Retry-After of setRetryAfter, if any) and counted. nullopt or "off": no limit.
    void setLimit(Endpoint e, std::optional<PaceRule> limit);
    void setLimit(std::optional<PaceRule> limit);
    // The Retry-After seconds of the 429 answers (the "429" fault's and the limit's).
    void setRetryAfter(Endpoint e, int seconds);
    void setRetryAfter(int seconds);
    int refusals(Endpoint e) const;  // requests the limit refused
    int totalRefusals() const;

    // The first line of the update file; kDemoOwnVersion at start.
    void setUpdateVersion(const QString& version);

    // Requests in arrival order (counted once their head has been read).
    int hits(Endpoint e) const;
    int hits(Endpoint e, const std::string& target) const;
    int totalHits() const;
    std::vector<DemoRequest> requests() const;
    void clearRequests();

    // Connections that are open right now (for tests of prompt stopping).
    int openConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace orvex::demo
