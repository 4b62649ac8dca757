#pragma once
// notify.ini in the data directory: where the daily run sends word when a figure falls,
// and when it counts as a fall. Optional, never written by the program; UTF-8 (GBK when
// the bytes are not valid UTF-8), the format of probes.ini:
//
//   [rules]        drop_percent (20), min_count (100), blocked_days (3)
//   [wecom]        webhook                       企业微信 group robot
//   [dingtalk]     webhook, secret               钉钉 robot, 加签
//   [feishu]       webhook, secret               飞书 bot, signature check
//   [webhook]      url                           any service: a JSON body
//   [smtp]         server, port, tls = starttls|tls|none, user, password, from, to
//                  (addresses separated by ","), ca_file (a CA certificate to trust
//                  beside the system's, for a server with its own certificate)
//
// Every problem is reported with the file name and the line number, as probes.ini's: a
// line that cannot be read, an unknown section or key, a value out of range, an address
// that is not http:// or https://, a channel without what it needs (that channel is not
// used; the others are). The secrets (webhook addresses, which carry the robot's token,
// secret, password) never appear in a problem.

#include <QString>
#include <QStringList>
#include <vector>

namespace orvex {

struct NotifyRules {
    double dropPercent = 20;  // a fall of at least this many per cent
    qint64 minCount = 100;    // of a figure that was at least this
    int blockedDays = 3;      // an engine refused on this many saved days in a row
};

enum class ChannelKind { WeCom, DingTalk, Feishu, Webhook, Smtp };
enum class SmtpTls { StartTls, Tls, None };

struct NotifyChannel {
    ChannelKind kind = ChannelKind::Webhook;
    QString url;     // the webhook (every kind but smtp)
    QString secret;  // dingtalk, feishu: the signing secret ("" when none)
    // smtp
    QString server;
    int port = 0;
    SmtpTls tls = SmtpTls::StartTls;
    QString user;
    QString password;
    QString from;
    QStringList to;
    QString caFile;
    int line = 0;  // where its section begins
};

struct NotifyIni {
    bool present = false;  // the file is there
    NotifyRules rules;
    std::vector<NotifyChannel> channels;  // in the order of the file
    QStringList problems;                 // "FILE:LINE: what"
};

// "wecom", "dingtalk", "feishu", "webhook", "smtp": the section names.
QString ChannelName(ChannelKind kind);

QString NotifyIniPath(const QString& dataDir);  // dataDir + "/notify.ini"
NotifyIni ParseNotifyIni(const QString& text, const QString& fileName, bool undecodable = false);
// No file: nothing present, no problem.
NotifyIni ReadNotifyIni(const QString& dataDir);

}  // namespace orvex
