#pragma once
// The services behind the channels of notify.ini, on one loopback server, each checking
// what the real one checks before it takes a message: 企业微信's robot its key, 钉钉's
// robot its token and the 加签 signature (timestamp within an hour, sign as its
// documentation computes it), 飞书's bot its signature in the body, and each robot the
// JSON shape of a text message, answering as they answer. A plain webhook takes any
// JSON body and answers with the status set. Every message taken is kept.

#include <httplib.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"

namespace orvex::test {

class RobotServers {
public:
    static constexpr const char* kWeComKey = "wecom-key-693axxx6";
    static constexpr const char* kDingTalkToken = "dingtalk-token-1a2b";
    static constexpr const char* kDingTalkSecret = "SECdingtalk-secret-0123";
    static constexpr const char* kFeishuHook = "feishu-hook-4d5e";
    static constexpr const char* kFeishuSecret = "feishu-secret-4567";

    struct Received {
        std::string channel;
        QJsonObject body;
    };

    RobotServers() {
        m_server.fallback(
            [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    }

    QString wecomUrl(const char* key = kWeComKey) const {
        return m_server.url(QStringLiteral("/cgi-bin/webhook/send?key=") +
                            QString::fromLatin1(key));
    }
    QString dingtalkUrl() const {
        return m_server.url(QStringLiteral("/robot/send?access_token=") +
                            QString::fromLatin1(kDingTalkToken));
    }
    QString feishuUrl() const {
        return m_server.url(QStringLiteral("/open-apis/bot/v2/hook/") +
                            QString::fromLatin1(kFeishuHook));
    }
    QString webhookUrl() const { return m_server.url(QStringLiteral("/hooks/orvex")); }

    std::vector<Received> received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    void setWebhookStatus(int status) { m_webhookStatus = status; }

private:
    static QByteArray hmac(const QByteArray& key, const QByteArray& message) {
        return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256)
            .toBase64();
    }
    static void answer(httplib::Response& res, const char* json) {
        res.set_content(json, "application/json");
    }
    void keep(const char* channel, const QJsonObject& body) {
        std::lock_guard lock(m_mutex);
        m_received.push_back({channel, body});
    }
    // A text message as 企业微信 and 钉钉 take it.
    static bool isTextMessage(const QJsonObject& o) {
        return o.value(QLatin1String("msgtype")).toString() == QLatin1String("text") &&
               !o.value(QLatin1String("text"))
                    .toObject()
                    .value(QLatin1String("content"))
                    .toString()
                    .isEmpty();
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        const QJsonObject body =
            QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const bool json = req.get_header_value("Content-Type").rfind("application/json", 0) == 0;
        if (req.method != "POST") {
            res.status = 405;
            return;
        }
        if (req.path == "/cgi-bin/webhook/send") {
            if (req.get_param_value("key") != kWeComKey)
                return answer(res, "{\"errcode\":93000,\"errmsg\":\"invalid webhook url\"}");
            if (!json || !isTextMessage(body))
                return answer(res, "{\"errcode\":40008,\"errmsg\":\"invalid message type\"}");
            keep("wecom", body);
            return answer(res, "{\"errcode\":0,\"errmsg\":\"ok\"}");
        }
        if (req.path == "/robot/send") {
            if (req.get_param_value("access_token") != kDingTalkToken)
                return answer(res, "{\"errcode\":300001,\"errmsg\":\"token is not exist\"}");
            const qint64 ts =
                QByteArray::fromStdString(req.get_param_value("timestamp")).toLongLong();
            const QByteArray sign = QByteArray::fromStdString(req.get_param_value("sign"));
            const QByteArray expected =
                hmac(kDingTalkSecret, QByteArray::number(ts) + "\n" + kDingTalkSecret);
            if (std::llabs(QDateTime::currentMSecsSinceEpoch() - ts) > 3600 * 1000 ||
                sign != expected)
                return answer(res, "{\"errcode\":310000,\"errmsg\":\"sign not match\"}");
            if (!json || !isTextMessage(body))
                return answer(res, "{\"errcode\":40035,\"errmsg\":\"缺少参数 json\"}");
            keep("dingtalk", body);
            return answer(res, "{\"errcode\":0,\"errmsg\":\"ok\"}");
        }
        if (req.path == std::string("/open-apis/bot/v2/hook/") + kFeishuHook) {
            const QString timestamp = body.value(QLatin1String("timestamp")).toString();
            const qint64 ts = timestamp.toLongLong();
            const QByteArray expected =
                hmac(timestamp.toLatin1() + "\n" + kFeishuSecret, QByteArray());
            if (timestamp.isEmpty() || std::llabs(QDateTime::currentSecsSinceEpoch() - ts) > 3600 ||
                body.value(QLatin1String("sign")).toString().toLatin1() != expected)
                return answer(res,
                              "{\"code\":19021,\"msg\":\"sign match fail or timestamp is not "
                              "within one hour from current time\"}");
            if (!json ||
                body.value(QLatin1String("msg_type")).toString() != QLatin1String("text") ||
                body.value(QLatin1String("content"))
                    .toObject()
                    .value(QLatin1String("text"))
                    .toString()
                    .isEmpty())
                return answer(res, "{\"code\":9499,\"msg\":\"Bad Request\"}");
            keep("feishu", body);
            return answer(res, "{\"code\":0,\"msg\":\"success\",\"data\":{}}");
        }
        if (req.path == "/hooks/orvex") {
            if (!json || body.isEmpty()) {
                res.status = 400;
                return;
            }
            keep("webhook", body);
            res.status = m_webhookStatus;
            return;
        }
        res.status = 404;
    }

    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
    std::atomic<int> m_webhookStatus{200};
    // Last, so it is stopped and joined first: a handler never outlives what it writes.
    LoopbackServer m_server;
};

}  // namespace orvex::test
