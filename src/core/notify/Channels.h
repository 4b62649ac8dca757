#pragma once
// The channels of notify.ini, spoken to over libcurl: a message posted to each robot as
// its service expects it, and a mail over SMTP.
//
//   wecom     POST the webhook {"msgtype": "text", "text": {"content": T}}; the answer's
//             "errcode" is 0
//   dingtalk  the same body; with a secret the address gets &timestamp=MS&sign=S, S the
//             URL-encoded Base64 of HMAC-SHA256 (key: the secret) over MS + "\n" + secret
//   feishu    POST {"msg_type": "text", "content": {"text": T}}, with a secret also
//             "timestamp" (seconds, as text) and "sign": Base64 of HMAC-SHA256 keyed with
//             timestamp + "\n" + secret over nothing; the answer's "code" is 0
//   webhook   POST the JSON body given; any 2xx status
//   smtp      one mail (UTF-8, Base64) to every address of to, over STARTTLS, TLS or
//             neither, with the password when there is one
//
// Every send has a time limit and never goes through a proxy for a loopback address.
// The answer is a short text of what the service said, from which every secret of the
// channel (its address, which carries the robot's token, its secret, its password) is
// blanked out. Blocks the calling thread; any thread.

#include <QByteArray>
#include <QString>
#include <vector>

#include "core/notify/NotifyIni.h"

namespace orvex {

struct ChannelAnswer {
    QString channel;  // ChannelName
    bool ok = false;
    QString answer;
};

struct ChannelMessage {
    QString subject;         // the mail's subject
    QString text;            // the robots' text and the mail's body
    QByteArray webhookBody;  // the [webhook] body
};

// The signatures, as each service's documentation computes them.
QByteArray DingTalkSign(qint64 timestampMs, const QString& secret);  // Base64, not yet URL-encoded
QByteArray FeishuSign(qint64 timestampS, const QString& secret);

ChannelAnswer SendToChannel(const NotifyChannel& channel, const ChannelMessage& message);
std::vector<ChannelAnswer> SendToChannels(const std::vector<NotifyChannel>& channels,
                                          const ChannelMessage& message);

}  // namespace orvex
