#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace orvex::test {

LoopbackServer::LoopbackServer() : m_server(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->set_keep_alive_max_count(1000);
    // Without it each answer waits for the delayed-ACK timer on loopback (about 40 ms).
    m_server->set_tcp_nodelay(true);
    // An idle kept-alive connection would hold up stop() for the default 5 s.
    m_server->set_keep_alive_timeout(1);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer() {
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

QString LoopbackServer::hostPort() const {
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

QString LoopbackServer::url(const QString& target) const {
    return QStringLiteral("http://") + hostPort() + target;
}

void LoopbackServer::page(const std::string& target, const QByteArray& body, int status,
                          const std::string& contentType) {
    std::lock_guard lock(m_mutex);
    m_pages[target] = Page{body, status, contentType};
}

void LoopbackServer::handle(const std::string& target, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[target] = std::move(handler);
}

void LoopbackServer::fallback(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(handler);
}

void LoopbackServer::serve(const httplib::Request& req, httplib::Response& res) {
    Handler handler;
    Page page{{}, 404, "text/html"};
    bool found = false;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(req.target);
        if (auto h = m_handlers.find(req.target); h != m_handlers.end()) {
            handler = h->second;
        } else if (auto p = m_pages.find(req.target); p != m_pages.end()) {
            page = p->second;
            found = true;
        } else {
            handler = m_fallback;
        }
    }
    if (m_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    if (handler) {
        handler(req, res);
        return;
    }
    res.status = found ? page.status : 404;
    res.set_content(std::string(page.body.constData(), size_t(page.body.size())),
                    page.contentType.c_str());
}

int LoopbackServer::hits(const std::string& target) const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& r : m_requests) n += (r == target);
    return n;
}

int LoopbackServer::totalHits() const {
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

std::vector<std::string> LoopbackServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

namespace {

// A socket bound to a free port of 127.0.0.1 (port 0 chosen by the system).
int BoundLoopbackSocket(int* port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

int UnusedLoopbackPort() {
    int port = 0;
    // The socket stays bound, never listening, until the test program ends: a connection
    // to the port is refused, and no server of another test can take it meanwhile.
    (void)BoundLoopbackSocket(&port);
    return port;
}

int FreeLoopbackPort() {
    int port = 0;
    ::close(BoundLoopbackSocket(&port));
    return port;
}

}  // namespace orvex::test
