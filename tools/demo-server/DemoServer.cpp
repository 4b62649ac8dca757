#include "DemoServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

// The server speaks HTTP/1.1 over plain sockets rather than through an HTTP library:
// half of the fault modes (a connection that never answers, a reset in the middle of
// a body, bytes that are not HTTP, a closed port) are exactly what a library takes
// care never to do, and stopping must not wait for a connection that hangs on purpose.

namespace orvex::demo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr int kIdleLimitMs = 120000;  // an idle keep-alive connection is closed after this
constexpr int kSliceMs = 200;         // how often a waiting connection looks at stop()

// A 302 to location: its header line into extra, a short page that links there.
DemoResponse RedirectPage(const QByteArray& location, QByteArray& extra) {
    extra = "Location: " + location + "\r\n";
    DemoResponse page;
    page.status = 302;
    page.contentType = "text/html";
    page.body = "<html><body><a href=\"" + location + "\">moved</a></body></html>\n";
    return page;
}

struct FaultInfo {
    Fault fault;
    const char* name;
};
constexpr std::array<FaultInfo, 16> kFaults = {{
    {Fault::None, "none"},
    {Fault::NeverAnswer, "never-answer"},
    {Fault::SlowDrip, "slow-drip"},
    {Fault::ResetMidBody, "reset"},
    {Fault::HugeBody, "huge-body"},
    {Fault::RedirectLoop, "redirect-loop"},
    {Fault::InvalidGbk, "invalid-gbk"},
    {Fault::NotFound, "404"},
    {Fault::ServerError, "500"},
    {Fault::Garbage, "garbage"},
    {Fault::NoListener, "refused"},
    {Fault::Captcha, "captcha"},
    {Fault::Forbidden, "403"},
    {Fault::TooManyRequests, "429"},
    {Fault::CaptchaRedirect, "captcha-redirect"},
    {Fault::Changed, "changed"},
}};

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

int OpenListener(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(std::uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 128) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int LocalPort(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

// A listener on a free loopback port, bound to that port by its number: a socket bound
// so keeps its port while it stops listening for a "no listener" fault, where one bound
// to "any port" gives it back (and the next socket of the machine that asks for a port
// may get it). -1 with errno set when no port can be had.
int OpenOwnListener() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int any = OpenListener(0);
        if (any < 0) return -1;
        const int port = LocalPort(any);
        ::close(any);
        // Another socket may take the port in between: then another one is tried.
        if (const int fd = OpenListener(port); fd >= 0) return fd;
    }
    errno = EADDRINUSE;
    return -1;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const auto b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

struct Request {
    std::string method;
    std::string target;
    bool keepAlive = true;
    long long contentLength = 0;
};

// Parses the head (without the blank line). nullopt when it is not an HTTP request.
std::optional<Request> ParseHead(const std::string& head) {
    Request r;
    const auto lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const auto sp1 = line.find(' ');
    const auto sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1) return std::nullopt;
    r.method = line.substr(0, sp1);
    r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string version = line.substr(sp2 + 1);
    if (version.rfind("HTTP/1.", 0) != 0 || r.target.empty()) return std::nullopt;
    r.keepAlive = version != "HTTP/1.0";
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        auto end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        const std::string field = head.substr(pos, end - pos);
        pos = end + 2;
        const auto colon = field.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Lower(Trim(field.substr(0, colon)));
        const std::string value = Lower(Trim(field.substr(colon + 1)));
        if (name == "connection") {
            if (value.find("close") != std::string::npos) r.keepAlive = false;
            if (value.find("keep-alive") != std::string::npos) r.keepAlive = true;
        } else if (name == "content-length") {
            r.contentLength = std::max(0LL, std::atoll(value.c_str()));
        }
    }
    return r;
}

QByteArray ResponseHead(int status, const QByteArray& contentType, long long length, bool keepAlive,
                        const QByteArray& extra = {}) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) +
                      "\r\nServer: orvex-demo-server\r\n";
    if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    head += extra;
    head += "\r\n";
    return head;
}

}  // namespace

QString FaultName(Fault fault) {
    for (const auto& f : kFaults)
        if (f.fault == fault) return QString::fromLatin1(f.name);
    return QStringLiteral("none");
}

std::optional<Fault> FaultFromName(const QString& name) {
    for (const auto& f : kFaults)
        if (name == QLatin1String(f.name)) return f.fault;
    return std::nullopt;
}

QStringList FaultNames() {
    QStringList names;
    for (const auto& f : kFaults) names << QString::fromLatin1(f.name);
    return names;
}

QByteArray InvalidGbkBytes() {
    // 0x80 and 0xFF are never valid; 0x81 is a lead byte and a blank is no trail byte.
    return QByteArrayLiteral("\x80\xFF\x81\x20");
}

// ---------------------------------------------------------------- Impl

struct DemoServer::Impl {
    struct EndpointState {
        int port = 0;
        int fd = -1;
        bool listening = false;  // false while a "no listener" fault holds the port unlistened
        Fault fault = Fault::None;
        int delayMs = 0;
        // The rate this endpoint tolerates (burst == 0: any): a burst, then one request
        // per interval; a request beyond it is answered 429.
        int limitBurst = 0;
        int limitIntervalMs = 0;
        double limitTokens = 0;
        std::chrono::steady_clock::time_point limitStamp{};
        int retryAfter =
            -1;  // seconds of the 429 answers; -1: the fault's default, none for the limit
        int refusals = 0;  // requests refused by the limit
    };
    struct Connection {
        Endpoint endpoint = Endpoint::Baidu;
        int fd = -1;  // -1 once closed; guarded by mutex
        std::thread thread;
        std::atomic<bool> done{false};
    };

    mutable std::mutex mutex;
    std::condition_variable wake;  // stop() and listener changes
    std::array<EndpointState, kEndpointCount> endpoints;
    std::list<std::unique_ptr<Connection>> connections;
    std::vector<DemoRequest> log;
    QString updateVersion = kDemoOwnVersion;
    bool running = false;
    bool stopping = false;
    unsigned listenerWanted = 0;  // bumped by setFault; the accept thread applies it
    unsigned listenerApplied = 0;
    int wakePipe[2] = {-1, -1};
    std::thread acceptThread;

    // ------------------------------------------------ helpers for connections

    // Waits ms or until stop(); false when stopping.
    bool pause(int ms) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }
    bool isStopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    void closeConnection(Connection& c, bool reset) {
        std::lock_guard lock(mutex);
        if (c.fd < 0) return;
        if (reset) {
            linger lg{1, 0};  // close with RST instead of FIN
            ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        }
        ::close(c.fd);
        c.fd = -1;
    }

    static bool sendAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }
    static bool sendAll(int fd, const QByteArray& bytes) {
        return sendAll(fd, bytes.constData(), std::size_t(bytes.size()));
    }

    // Reads one request head into buffer; nullopt when the peer closed, the connection
    // idled out, stop() came or the bytes are no HTTP request.
    std::optional<Request> readRequest(int fd, std::string& buffer, bool* tooLarge) {
        auto idleSince = Clock::now();
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > kMaxHead) {
                *tooLarge = true;
                return std::nullopt;
            }
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, kSliceMs);
            if (isStopping()) return std::nullopt;
            if (ready == 0) {
                if (Clock::now() - idleSince > std::chrono::milliseconds(kIdleLimitMs))
                    return std::nullopt;
                continue;
            }
            if (ready < 0 && errno == EINTR) continue;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buffer.append(chunk, std::size_t(n));
            idleSince = Clock::now();
        }
        std::optional<Request> r = ParseHead(buffer.substr(0, end));
        buffer.erase(0, end + 4);
        if (!r) return std::nullopt;
        // A request body (nothing of the system sends one) is read and dropped.
        long long rest = r->contentLength;
        const long long inBuffer = std::min<long long>(rest, (long long)buffer.size());
        buffer.erase(0, std::size_t(inBuffer));
        rest -= inBuffer;
        while (rest > 0) {
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, std::size_t(std::min<long long>(rest, 4096)), 0);
            if (n <= 0) return std::nullopt;
            rest -= n;
        }
        return r;
    }

    // Holds the connection without a byte until the peer goes away or stop().
    void hold(int fd) {
        while (pause(kSliceMs)) {
            pollfd p{fd, POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return;
        }
    }

    DemoSite site() {
        std::lock_guard lock(mutex);
        DemoSite s;
        for (std::size_t i = 0; i < kEndpointCount; ++i)
            s.hosts[i] = QStringLiteral("127.0.0.1:") + QString::number(endpoints[i].port);
        s.updateVersion = updateVersion;
        return s;
    }

    void serve(Connection& c) {
        const Endpoint e = c.endpoint;
        int fd;
        {
            std::lock_guard lock(mutex);
            fd = c.fd;
        }
        std::string buffer;
        for (;;) {
            bool tooLarge = false;
            const std::optional<Request> request = readRequest(fd, buffer, &tooLarge);
            if (!request) {
                if (tooLarge) sendAll(fd, ResponseHead(431, {}, 0, false));
                break;
            }
            Fault fault;
            int delayMs;
            bool overLimit = false;
            int retryAfter;
            {
                std::lock_guard lock(mutex);
                log.push_back({e, request->target});
                EndpointState& ep = endpoints[std::size_t(e)];
                fault = ep.fault;
                delayMs = ep.delayMs;
                retryAfter = ep.retryAfter;
                overLimit = takeLimitToken(ep);
            }
            if (fault == Fault::Garbage) {
                sendGarbage(fd);
                break;
            }
            if (delayMs > 0 && !pause(delayMs)) break;
            if (fault == Fault::NeverAnswer) {
                hold(fd);
                break;
            }
            const bool keepAlive = request->keepAlive;
            const bool head = request->method == "HEAD";
            const DemoSite s = site();
            DemoResponse page = DemoPage(e, request->target, s);
            QByteArray extra;
            if (overLimit) {
                page = RefusalPage(e, 429);
                if (retryAfter >= 0)
                    extra = "Retry-After: " + QByteArray::number(retryAfter) + "\r\n";
                fault = Fault::None;
            }
            switch (fault) {
                case Fault::NotFound:
                    page = DemoPage(e, "/orvex-demo/not-found", s);  // the endpoint's 404 page
                    page.status = 404;
                    break;
                case Fault::ServerError:
                    page.status = 500;
                    page.contentType = "text/html; charset=utf-8";
                    page.body =
                        QStringLiteral(
                            "<html><head><meta http-equiv=\"Content-Type\" "
                            "content=\"text/html; charset=utf-8\"><title>500 Internal "
                            "Server Error</title></head><body><h1>500</h1><p>服务器内部错误，"
                            "请稍后再试。</p></body></html>\n")
                            .toUtf8();
                    break;
                case Fault::RedirectLoop: {
                    const QByteArray location = "http://" + s.hosts[std::size_t(e)].toLatin1() +
                                                QByteArray(request->target.c_str());
                    page = RedirectPage(location, extra);
                    break;
                }
                case Fault::Captcha:
                    page = VerificationPage(e);
                    break;
                case Fault::Forbidden:
                    page = RefusalPage(e, 403);
                    break;
                case Fault::TooManyRequests:
                    page = RefusalPage(e, 429);
                    extra = "Retry-After: " +
                            QByteArray::number(retryAfter >= 0 ? retryAfter : kRetryAfterSeconds) +
                            "\r\n";
                    break;
                case Fault::CaptchaRedirect:
                    if (request->target.rfind(kVerifyPath, 0) == 0) {
                        page = VerificationPage(e);
                    } else {
                        const QByteArray location =
                            "http://" + s.hosts[std::size_t(e)].toLatin1() + kVerifyPath +
                            "?from=" + QByteArray(request->target.c_str()).toPercentEncoding();
                        page = RedirectPage(location, extra);
                    }
                    break;
                case Fault::Changed:
                    page = ChangedPage(e, page);
                    break;
                case Fault::InvalidGbk: {
                    const qsizetype at = page.body.indexOf("<body>");
                    page.body.insert(at < 0 ? 0 : at + 6, InvalidGbkBytes());
                    break;
                }
                default:
                    break;
            }

            if (fault == Fault::HugeBody) {
                sendHuge(fd, page, keepAlive, head);
                if (!keepAlive) break;
                continue;
            }
            const QByteArray headBytes =
                ResponseHead(page.status, page.contentType, page.body.size(), keepAlive, extra);
            if (fault == Fault::ResetMidBody) {
                sendAll(fd, headBytes);
                sendAll(fd, page.body.left(page.body.size() / 2));
                // Give the half a moment to leave before the reset overtakes it.
                pause(50);
                closeConnection(c, true);
                return;
            }
            if (fault == Fault::SlowDrip) {
                const QByteArray all = head ? headBytes : headBytes + page.body;
                for (qsizetype i = 0; i < all.size(); ++i) {
                    if (!sendAll(fd, all.constData() + i, 1)) break;
                    if (i + 1 < all.size() && !pause(1000)) break;
                }
                break;
            }
            // Head and body in one write: two small writes on a kept-alive connection
            // would wait for the client's delayed acknowledgement.
            if (!sendAll(fd, head ? headBytes : headBytes + page.body)) break;
            if (!keepAlive) break;
        }
        closeConnection(c, false);
    }

    // The bucket of the endpoint's limit; true when the request goes beyond it. Under mutex.
    static bool takeLimitToken(EndpointState& ep) {
        if (ep.limitBurst <= 0) return false;
        const auto now = std::chrono::steady_clock::now();
        const double perToken =
            double(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::milliseconds(ep.limitIntervalMs))
                       .count());
        ep.limitTokens = std::min<double>(
            ep.limitBurst, ep.limitTokens + double((now - ep.limitStamp).count()) / perToken);
        ep.limitStamp = now;
        if (ep.limitTokens >= 1) {
            ep.limitTokens -= 1;
            return false;
        }
        ++ep.refusals;
        return true;
    }

    void sendGarbage(int fd) {
        QByteArray junk = "SSH-2.0-orvex-demo\r\n";
        std::uint32_t x = 2463534242u;
        for (int i = 0; i < 2048; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            junk.append(char(x & 0xFF));
        }
        sendAll(fd, junk);
    }

    void sendHuge(int fd, const DemoResponse& page, bool keepAlive, bool head) {
        if (!sendAll(fd, ResponseHead(200, page.contentType, kHugeBodyBytes, keepAlive))) return;
        if (head) return;
        // The real page first, then filler: a client that reads the start sees the page.
        QByteArray start = page.body.left(std::min<qsizetype>(page.body.size(), 64 * 1024));
        if (!sendAll(fd, start)) return;
        long long left = kHugeBodyBytes - start.size();
        QByteArray filler;
        while (filler.size() < 64 * 1024) filler += "<!-- orvex demo filler -->\n";
        while (left > 0) {
            const std::size_t n = std::size_t(std::min<long long>(left, filler.size()));
            if (isStopping() || !sendAll(fd, filler.constData(), n)) return;
            left -= (long long)n;
        }
    }

    // ------------------------------------------------ the accept thread

    void applyListeners() {  // with mutex held
        for (auto& ep : endpoints) {
            const bool want = ep.fault != Fault::NoListener;
            if (!want && ep.listening) {
                // The socket stops listening and keeps its port: a connection is refused
                // as with nobody there, and no other socket takes the port meanwhile.
                if (::shutdown(ep.fd, SHUT_RD) != 0) {
                    ::close(ep.fd);
                    ep.fd = -1;
                }
                ep.listening = false;
            } else if (want && !ep.listening) {
                if (ep.fd >= 0 && ::listen(ep.fd, 128) == 0) {
                    ep.listening = true;
                } else {
                    if (ep.fd >= 0) ::close(ep.fd);
                    ep.fd = OpenListener(ep.port);
                    ep.listening = ep.fd >= 0;
                    if (ep.fd < 0)
                        std::fprintf(stderr, "orvex-demo-server: port %d cannot be opened again\n",
                                     ep.port);
                }
            }
        }
        listenerApplied = listenerWanted;
        wake.notify_all();
    }

    void reap() {  // with mutex held: join connection threads that have ended
        for (auto it = connections.begin(); it != connections.end();) {
            if ((*it)->done) {
                if ((*it)->thread.joinable()) (*it)->thread.join();
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }

    void acceptLoop() {
        for (;;) {
            std::vector<pollfd> fds;
            std::vector<Endpoint> owners;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                if (listenerApplied != listenerWanted) applyListeners();
                reap();
                fds.push_back({wakePipe[0], POLLIN, 0});
                for (std::size_t i = 0; i < kEndpointCount; ++i) {
                    if (endpoints[i].fd < 0 || !endpoints[i].listening) continue;
                    fds.push_back({endpoints[i].fd, POLLIN, 0});
                    owners.push_back(Endpoint(i));
                }
            }
            const int ready = ::poll(fds.data(), nfds_t(fds.size()), 500);
            if (ready <= 0) continue;
            if (fds[0].revents & POLLIN) {
                char drain[64];
                while (::read(wakePipe[0], drain, sizeof drain) > 0) {
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                const int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) {
                    // Out of descriptors: the listener stays readable, so wait a little
                    // instead of spinning until a connection ends.
                    if (errno == EMFILE || errno == ENFILE) pause(50);
                    continue;
                }
                const int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                std::lock_guard lock(mutex);
                if (stopping) {
                    ::close(client);
                    continue;
                }
                auto c = std::make_unique<Connection>();
                c->endpoint = owners[i - 1];
                c->fd = client;
                Connection* raw = c.get();
                c->thread = std::thread([this, raw] {
                    serve(*raw);
                    raw->done = true;
                });
                connections.push_back(std::move(c));
            }
        }
        std::lock_guard lock(mutex);
        for (auto& ep : endpoints) {
            if (ep.fd >= 0) ::close(ep.fd);
            ep.fd = -1;
        }
    }

    void poke() {
        const char b = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &b, 1);
    }
};

// ---------------------------------------------------------------- DemoServer

DemoServer::DemoServer() : d(std::make_unique<Impl>()) {
    if (::pipe2(d->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (auto& ep : d->endpoints) {
        ep.fd = OpenOwnListener();
        ep.listening = ep.fd >= 0;
        if (ep.fd < 0) {
            std::fprintf(stderr, "orvex-demo-server: no free loopback port: %s\n",
                         std::strerror(errno));
            for (auto& other : d->endpoints)
                if (other.fd >= 0) ::close(other.fd), other.fd = -1;
            return;
        }
        ep.port = LocalPort(ep.fd);
    }
    d->running = true;
    d->acceptThread = std::thread([this] { d->acceptLoop(); });
}

DemoServer::~DemoServer() {
    stop();
    for (int fd : d->wakePipe)
        if (fd >= 0) ::close(fd);
}

bool DemoServer::isRunning() const {
    std::lock_guard lock(d->mutex);
    return d->running && !d->stopping;
}

void DemoServer::stop() {
    {
        std::lock_guard lock(d->mutex);
        if (d->stopping || !d->running) {
            d->stopping = true;
            return;
        }
        d->stopping = true;
        // Unblocks every recv and send at once; the threads then see stopping.
        for (auto& c : d->connections)
            if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    }
    d->wake.notify_all();
    d->poke();
    if (d->acceptThread.joinable()) d->acceptThread.join();
    std::list<std::unique_ptr<Impl::Connection>> rest;
    {
        std::lock_guard lock(d->mutex);
        rest.swap(d->connections);
    }
    for (auto& c : rest)
        if (c->thread.joinable()) c->thread.join();
}

int DemoServer::port(Endpoint e) const {
    std::lock_guard lock(d->mutex);
    return d->endpoints[std::size_t(e)].port;
}

QString DemoServer::hostPort(Endpoint e) const {
    return QStringLiteral("127.0.0.1:") + QString::number(port(e));
}

QString DemoServer::url(Endpoint e, const QString& target) const {
    return QStringLiteral("http://") + hostPort(e) + target;
}

QString DemoServer::homepageUrl() const { return url(Endpoint::Update, QStringLiteral("/")); }

Endpoints DemoServer::endpoints(int timeoutMs) const {
    Endpoints e;
    for (std::size_t i = 0; i < kEndpointCount; ++i) e.hosts[i] = hostPort(Endpoint(i));
    e.homepage = homepageUrl();
    e.timeoutMs = timeoutMs;
    e.defaultPace = PaceRule{true, 0, 0};
    return e;
}

void DemoServer::setLimit(Endpoint e, std::optional<PaceRule> limit) {
    std::lock_guard lock(d->mutex);
    Impl::EndpointState& ep = d->endpoints[std::size_t(e)];
    ep.limitBurst = limit && !limit->off ? limit->burst : 0;
    ep.limitIntervalMs = limit && !limit->off ? limit->intervalMs : 0;
    ep.limitTokens = ep.limitBurst;
    ep.limitStamp = std::chrono::steady_clock::now();
}

void DemoServer::setLimit(std::optional<PaceRule> limit) {
    for (std::size_t i = 0; i < kEndpointCount; ++i) setLimit(Endpoint(i), limit);
}

void DemoServer::setRetryAfter(Endpoint e, int seconds) {
    std::lock_guard lock(d->mutex);
    d->endpoints[std::size_t(e)].retryAfter = seconds;
}

void DemoServer::setRetryAfter(int seconds) {
    for (std::size_t i = 0; i < kEndpointCount; ++i) setRetryAfter(Endpoint(i), seconds);
}

int DemoServer::refusals(Endpoint e) const {
    std::lock_guard lock(d->mutex);
    return d->endpoints[std::size_t(e)].refusals;
}

int DemoServer::totalRefusals() const {
    std::lock_guard lock(d->mutex);
    int n = 0;
    for (const auto& ep : d->endpoints) n += ep.refusals;
    return n;
}

QByteArray DemoServer::endpointsIniText(int timeoutMs, const QString& pace) const {
    QByteArray text =
        "; Written by orvex-demo-server: every service points at the local demo\r\n"
        "; engine server. Start the program with --home on this directory.\r\n"
        "[hosts]\r\n";
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        text += EndpointKey(Endpoint(i));
        text += '=' + hostPort(Endpoint(i)).toLatin1() + "\r\n";
    }
    text += "\r\n[links]\r\nhomepage=" + homepageUrl().toLatin1() + "\r\n";
    // Every service is on this machine: a run against it need not wait between requests.
    text += "\r\n[pace]\r\ndefault=" + pace.toUtf8() + "\r\n";
    // [fetch] last: a caller may add keys of its own to it.
    text += "\r\n[fetch]\r\ntimeout_ms=" + QByteArray::number(timeoutMs) + "\r\n";
    return text;
}

bool DemoServer::writeEndpointsIni(const QString& dir, int timeoutMs, QString* error,
                                   const QString& pace) const {
    // The directory is made when it is not there yet, as the programs' --home makes it.
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("cannot make the directory");
        return false;
    }
    QSaveFile file(QDir(dir).filePath(QStringLiteral("endpoints.ini")));
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    const QByteArray text = endpointsIniText(timeoutMs, pace);
    if (file.write(text) != text.size() || !file.commit()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void DemoServer::setDelayMs(int ms) {
    std::lock_guard lock(d->mutex);
    for (auto& ep : d->endpoints) ep.delayMs = std::max(0, ms);
}

void DemoServer::setDelayMs(Endpoint e, int ms) {
    std::lock_guard lock(d->mutex);
    d->endpoints[std::size_t(e)].delayMs = std::max(0, ms);
}

void DemoServer::setFault(Fault fault) {
    for (std::size_t i = 0; i < kEndpointCount; ++i) setFault(Endpoint(i), fault);
}

void DemoServer::setFault(Endpoint e, Fault fault) {
    std::unique_lock lock(d->mutex);
    auto& ep = d->endpoints[std::size_t(e)];
    const bool listenerChanges = (ep.fault == Fault::NoListener) != (fault == Fault::NoListener);
    ep.fault = fault;
    if (!listenerChanges || !d->running || d->stopping) return;
    const unsigned wanted = ++d->listenerWanted;
    d->poke();
    d->wake.wait(lock, [&] { return d->listenerApplied >= wanted || d->stopping; });
}

Fault DemoServer::fault(Endpoint e) const {
    std::lock_guard lock(d->mutex);
    return d->endpoints[std::size_t(e)].fault;
}

void DemoServer::setUpdateVersion(const QString& version) {
    std::lock_guard lock(d->mutex);
    d->updateVersion = version;
}

int DemoServer::hits(Endpoint e) const {
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->log.begin(), d->log.end(),
                             [e](const DemoRequest& r) { return r.endpoint == e; }));
}

int DemoServer::hits(Endpoint e, const std::string& target) const {
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->log.begin(), d->log.end(), [&](const DemoRequest& r) {
        return r.endpoint == e && r.target == target;
    }));
}

int DemoServer::totalHits() const {
    std::lock_guard lock(d->mutex);
    return int(d->log.size());
}

std::vector<DemoRequest> DemoServer::requests() const {
    std::lock_guard lock(d->mutex);
    return d->log;
}

void DemoServer::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

int DemoServer::openConnections() const {
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->connections.begin(), d->connections.end(),
                             [](const auto& c) { return c->fd >= 0; }));
}

}  // namespace orvex::demo
