#include "core/notify/Channels.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cstring>

namespace orvex {
namespace {

constexpr long kTimeoutMs = 20000;
constexpr long kConnectTimeoutMs = 10000;
constexpr qsizetype kAnswerLength = 160;
constexpr qsizetype kBodyCap = 64 * 1024;

size_t collect(char* data, size_t size, size_t count, void* out) {
    QByteArray* body = static_cast<QByteArray*>(out);
    const size_t n = size * count;
    if (body->size() < kBodyCap)
        body->append(data, qsizetype(std::min<size_t>(n, size_t(kBodyCap - body->size()))));
    return n;
}

struct Upload {
    QByteArray bytes;
    qsizetype at = 0;
};

size_t feed(char* buffer, size_t size, size_t count, void* in) {
    Upload* up = static_cast<Upload*>(in);
    const size_t n = std::min(size * count, size_t(up->bytes.size() - up->at));
    std::memcpy(buffer, up->bytes.constData() + up->at, n);
    up->at += qsizetype(n);
    return n;
}

// The answer with the channel's secrets blanked out, cut short.
QString scrub(QString text, const NotifyChannel& c) {
    QStringList secrets{c.url, c.secret, c.password};
    const QUrl url(c.url);
    if (url.isValid()) {
        secrets << url.query() << url.path();
        for (const QString& part : url.query().split(u'&')) secrets << part.section(u'=', 1);
    }
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& s : secrets)
        if (s.size() >= 4) text.replace(s, QStringLiteral("***"));
    text = text.simplified();
    if (text.size() > kAnswerLength) text = text.left(kAnswerLength - 1) + QChar(0x2026);
    return text;
}

bool isLoopback(const QString& host) {
    return host == u"localhost" || host.startsWith(QLatin1String("127.")) || host == u"::1" ||
           host == u"[::1]";
}

struct Easy {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    ~Easy() {
        if (headers) curl_slist_free_all(headers);
        if (recipients) curl_slist_free_all(recipients);
        if (handle) curl_easy_cleanup(handle);
    }
    void common(const QByteArray& url, const QString& host) {
        curl_easy_setopt(handle, CURLOPT_URL, url.constData());
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kTimeoutMs);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
        if (isLoopback(host)) curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    }
    QString failure(CURLcode code) const {
        const QString detail = QString::fromUtf8(error);
        return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
    }
};

// POSTs body to url (JSON); the status and the answer's body.
struct Posted {
    bool sent = false;
    long status = 0;
    QByteArray body;
    QString failure;
};

Posted postJson(const QByteArray& url, const QString& host, const QByteArray& body) {
    Posted out;
    Easy easy;
    if (!easy.handle) {
        out.failure = QStringLiteral("libcurl unavailable");
        return out;
    }
    easy.common(url, host);
    easy.headers = curl_slist_append(easy.headers, "Content-Type: application/json; charset=utf-8");
    curl_easy_setopt(easy.handle, CURLOPT_HTTPHEADER, easy.headers);
    curl_easy_setopt(easy.handle, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(easy.handle, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(easy.handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy.handle, CURLOPT_WRITEDATA, &out.body);
    const CURLcode code = curl_easy_perform(easy.handle);
    if (code != CURLE_OK) {
        out.failure = easy.failure(code);
        return out;
    }
    out.sent = true;
    curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &out.status);
    return out;
}

// The robots answer {"errcode": 0, "errmsg": "ok"} (企业微信, 钉钉) or {"code": 0, "msg":
// "success"} (飞书; older bots {"StatusCode": 0}).
ChannelAnswer robotAnswer(const NotifyChannel& c, const Posted& p, const char* codeKey,
                          const char* messageKey) {
    ChannelAnswer a{ChannelName(c.kind), false, {}};
    if (!p.sent) {
        a.answer = scrub(p.failure, c);
        return a;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.body).object();
    QJsonValue code = o.value(QLatin1String(codeKey));
    if (code.isUndefined() && c.kind == ChannelKind::Feishu)
        code = o.value(QLatin1String("StatusCode"));
    QString said = o.value(QLatin1String(messageKey)).toString();
    if (said.isEmpty() && c.kind == ChannelKind::Feishu)
        said = o.value(QLatin1String("StatusMessage")).toString();
    a.ok = p.status >= 200 && p.status < 300 && code.isDouble() && code.toInt() == 0;
    if (code.isDouble())
        a.answer = QStringLiteral("HTTP %1, %2 %3 %4")
                       .arg(p.status)
                       .arg(QLatin1String(codeKey))
                       .arg(code.toInt())
                       .arg(said);
    else
        a.answer =
            QStringLiteral("HTTP %1, %2").arg(p.status).arg(QString::fromUtf8(p.body.left(200)));
    a.answer = scrub(a.answer, c);
    return a;
}

QByteArray textBody(const QString& text) {
    return QJsonDocument(QJsonObject{{QStringLiteral("msgtype"), QStringLiteral("text")},
                                     {QStringLiteral("text"),
                                      QJsonObject{{QStringLiteral("content"), text}}}})
        .toJson(QJsonDocument::Compact);
}

ChannelAnswer sendSmtp(const NotifyChannel& c, const ChannelMessage& m) {
    ChannelAnswer a{ChannelName(c.kind), false, {}};
    Easy easy;
    if (!easy.handle) {
        a.answer = QStringLiteral("libcurl unavailable");
        return a;
    }
    const QString scheme = c.tls == SmtpTls::Tls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    QString host = c.server;
    if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
    const QByteArray url =
        (scheme + QStringLiteral("://") + host + u':' + QString::number(c.port)).toUtf8();
    easy.common(url, c.server);
    if (c.tls == SmtpTls::StartTls)
        curl_easy_setopt(easy.handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray ca = c.caFile.toLocal8Bit();
    if (!c.caFile.isEmpty()) curl_easy_setopt(easy.handle, CURLOPT_CAINFO, ca.constData());
    const QByteArray user = c.user.toUtf8();
    const QByteArray password = c.password.toUtf8();
    if (!c.user.isEmpty()) {
        curl_easy_setopt(easy.handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy.handle, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = (u'<' + c.from + u'>').toUtf8();
    curl_easy_setopt(easy.handle, CURLOPT_MAIL_FROM, from.constData());
    for (const QString& to : c.to)
        easy.recipients =
            curl_slist_append(easy.recipients, (u'<' + to + u'>').toUtf8().constData());
    curl_easy_setopt(easy.handle, CURLOPT_MAIL_RCPT, easy.recipients);

    // The mail: UTF-8 headers in encoded words, the body in Base64.
    auto encoded = [](const QString& t) -> QByteArray {
        return QByteArray("=?UTF-8?B?") + t.toUtf8().toBase64() + "?=";
    };
    QByteArray body = m.text.toUtf8().toBase64();
    QByteArray wrapped;
    for (qsizetype i = 0; i < body.size(); i += 76) wrapped += body.mid(i, 76) + "\r\n";
    const QByteArray domain = c.from.section(u'@', 1).toUtf8();
    Upload up;
    QByteArray& mail = up.bytes;
    mail += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    mail +=
        "From: " + encoded(QStringLiteral("Orvex站长工具箱")) + " <" + c.from.toUtf8() + ">\r\n";
    mail += "To: " + c.to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    mail += "Subject: " + encoded(m.subject) + "\r\n";
    mail += "ChannelMessage-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() +
            '@' + (domain.isEmpty() ? QByteArray("orvex") : domain) + ">\r\n";
    mail +=
        "MIME-Version: 1.0\r\nContent-Type: text/plain; "
        "charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    mail += wrapped;
    curl_easy_setopt(easy.handle, CURLOPT_READFUNCTION, feed);
    curl_easy_setopt(easy.handle, CURLOPT_READDATA, &up);
    curl_easy_setopt(easy.handle, CURLOPT_UPLOAD, 1L);
    const CURLcode code = curl_easy_perform(easy.handle);
    long status = 0;
    curl_easy_getinfo(easy.handle, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        a.answer = scrub(
            easy.failure(code) + (status ? QStringLiteral(" (SMTP %1)").arg(status) : QString()),
            c);
        return a;
    }
    a.ok = true;
    a.answer = QStringLiteral("SMTP %1, %2 recipient(s)").arg(status).arg(c.to.size());
    return a;
}

}  // namespace

QByteArray DingTalkSign(qint64 timestampMs, const QString& secret) {
    const QByteArray toSign = QByteArray::number(timestampMs) + '\n' + secret.toUtf8();
    return QMessageAuthenticationCode::hash(toSign, secret.toUtf8(), QCryptographicHash::Sha256)
        .toBase64();
}

QByteArray FeishuSign(qint64 timestampS, const QString& secret) {
    const QByteArray key = QByteArray::number(timestampS) + '\n' + secret.toUtf8();
    return QMessageAuthenticationCode::hash(QByteArray(), key, QCryptographicHash::Sha256)
        .toBase64();
}

ChannelAnswer SendToChannel(const NotifyChannel& c, const ChannelMessage& m) {
    const QString host = QUrl(c.url).host();
    switch (c.kind) {
        case ChannelKind::WeCom:
            return robotAnswer(c, postJson(c.url.toUtf8(), host, textBody(m.text)), "errcode",
                               "errmsg");
        case ChannelKind::DingTalk: {
            QByteArray url = c.url.toUtf8();
            if (!c.secret.isEmpty()) {
                const qint64 ms = QDateTime::currentMSecsSinceEpoch();
                url += (url.contains('?') ? "&" : "?") + QByteArray("timestamp=") +
                       QByteArray::number(ms) + "&sign=" +
                       QUrl::toPercentEncoding(QString::fromLatin1(DingTalkSign(ms, c.secret)));
            }
            return robotAnswer(c, postJson(url, host, textBody(m.text)), "errcode", "errmsg");
        }
        case ChannelKind::Feishu: {
            QJsonObject body{
                {QStringLiteral("msg_type"), QStringLiteral("text")},
                {QStringLiteral("content"), QJsonObject{{QStringLiteral("text"), m.text}}}};
            if (!c.secret.isEmpty()) {
                const qint64 s = QDateTime::currentSecsSinceEpoch();
                body.insert(QStringLiteral("timestamp"), QString::number(s));
                body.insert(QStringLiteral("sign"), QString::fromLatin1(FeishuSign(s, c.secret)));
            }
            return robotAnswer(
                c,
                postJson(c.url.toUtf8(), host, QJsonDocument(body).toJson(QJsonDocument::Compact)),
                "code", "msg");
        }
        case ChannelKind::Webhook: {
            const Posted p = postJson(c.url.toUtf8(), host, m.webhookBody);
            ChannelAnswer a{ChannelName(c.kind), false, {}};
            if (!p.sent) {
                a.answer = scrub(p.failure, c);
                return a;
            }
            a.ok = p.status >= 200 && p.status < 300;
            a.answer = scrub(QStringLiteral("HTTP %1").arg(p.status), c);
            return a;
        }
        case ChannelKind::Smtp:
            return sendSmtp(c, m);
    }
    return {};
}

std::vector<ChannelAnswer> SendToChannels(const std::vector<NotifyChannel>& channels,
                                          const ChannelMessage& m) {
    std::vector<ChannelAnswer> answers;
    for (const NotifyChannel& c : channels) answers.push_back(SendToChannel(c, m));
    return answers;
}

}  // namespace orvex
