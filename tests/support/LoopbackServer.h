#pragma once
// An HTTP server on 127.0.0.1 (a free port) that tests start themselves. Pages are
// matched on the raw request target (path and query exactly as sent); a route may
// also be a handler. Every request is recorded, in order, for counting.

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace orvex::test {

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();   // listening when the constructor returns
    ~LoopbackServer();  // stops and joins
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    QString hostPort() const;                  // "127.0.0.1:PORT"
    QString url(const QString& target) const;  // "http://127.0.0.1:PORT" + target

    // A fixed page for a request target ("/s?wd=site%3Aa.example").
    void page(const std::string& target, const QByteArray& body, int status = 200,
              const std::string& contentType = "text/html");
    // A handler for a request target; takes precedence over pages.
    void handle(const std::string& target, Handler handler);
    // Answer for every target that has no page or handler (default: 404, empty body).
    void fallback(Handler handler);
    // Delay before every answer.
    void setDelayMs(int ms) { m_delayMs = ms; }

    int hits(const std::string& target) const;
    int totalHits() const;
    std::vector<std::string> requests() const;  // targets in arrival order
    void clearRequests();

private:
    struct Page {
        QByteArray body;
        int status;
        std::string contentType;
    };
    void serve(const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    int m_delayMs = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Page> m_pages;
    std::map<std::string, Handler> m_handlers;
    Handler m_fallback;
    std::vector<std::string> m_requests;
};

// A port on 127.0.0.1 that refuses every connection: bound for the rest of the test
// program, never listening.
int UnusedLoopbackPort();
// A port on 127.0.0.1 that was free a moment ago (bound, then closed), for a server
// program that the test starts on it.
int FreeLoopbackPort();

}  // namespace orvex::test
