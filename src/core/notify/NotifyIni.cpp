#include "core/notify/NotifyIni.h"

#include <sys/stat.h>

#include <QFile>
#include <QStringDecoder>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/base/AtomicFile.h"
#include "core/base/MessageLanguage.h"
#include "core/base/TextCodec.h"

namespace orvex {
namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; }

QStringView trimBlanks(QStringView s) {
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isBlank(s[from])) ++from;
    while (to > from && isBlank(s[to - 1])) --to;
    return s.sliced(from, to - from);
}

QString valueText(QStringView raw) {
    const QStringView t = trimBlanks(raw);
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
        return t.sliced(1, t.size() - 2).toString();
    return t.toString();
}

std::optional<ChannelKind> kindOf(QStringView name) {
    for (ChannelKind k : {ChannelKind::WeCom, ChannelKind::DingTalk, ChannelKind::Feishu,
                          ChannelKind::Webhook, ChannelKind::Smtp})
        if (name.compare(ChannelName(k), Qt::CaseInsensitive) == 0) return k;
    return std::nullopt;
}

bool isWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty();
}

class Parser {
public:
    Parser(QString file, bool undecodable) : m_file(std::move(file)), m_undecodable(undecodable) {}

    void line(int number, QStringView text) {
        m_line = number;
        const QStringView t = trimBlanks(text);
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#')) return;
        if (m_undecodable && t.contains(QChar::ReplacementCharacter)) {
            problem(Message("这一行含有无法解码的字节（文件应为 UTF-8 或 GBK 编码）"));
            return;
        }
        if (t.startsWith(u'[')) {
            section(t);
            return;
        }
        const qsizetype eq = t.indexOf(u'=');
        const QStringView name = eq < 0 ? QStringView() : trimBlanks(t.first(eq));
        if (name.isEmpty()) {
            problem(Message("无法识别这一行（应为 [节名] 或 键 = 值）"));
            return;
        }
        const QString value = valueText(t.sliced(eq + 1));
        if (m_in == In::Nothing) {
            problem(Message("键 %1 不在任何节中，被忽略").arg(name));
        } else if (m_in == In::Rules) {
            rule(name, value);
        } else if (m_in == In::Channel) {
            channelKey(name, value);
        }
    }

    NotifyIni finish() {
        closeChannel();
        return std::move(m_result);
    }

private:
    enum class In { Nothing, Ignored, Rules, Channel };

    void problem(const QString& what) {
        m_result.problems.append(m_file + u':' + QString::number(m_line) + QStringLiteral(": ") +
                                 what);
    }

    void section(QStringView t) {
        closeChannel();
        if (!t.endsWith(u']')) {
            m_in = In::Ignored;
            problem(Message("节名缺少 ]"));
            return;
        }
        const QStringView name = trimBlanks(t.sliced(1, t.size() - 2));
        if (name.compare(QLatin1String("rules"), Qt::CaseInsensitive) == 0) {
            m_in = In::Rules;
            return;
        }
        if (const std::optional<ChannelKind> kind = kindOf(name)) {
            m_in = In::Channel;
            m_channel = NotifyChannel{};
            m_channel.kind = *kind;
            m_channel.line = m_line;
            m_channelBroken = false;
            m_portGiven = false;
            return;
        }
        m_in = In::Ignored;
        problem(Message("未知的节 [%1]（应为 rules、wecom、dingtalk、feishu、webhook 或 smtp）")
                    .arg(name));
    }

    void rule(QStringView name, const QString& value) {
        bool ok = false;
        if (name.compare(QLatin1String("drop_percent"), Qt::CaseInsensitive) == 0) {
            const double v = value.toDouble(&ok);
            if (ok && v > 0 && v <= 100)
                m_result.rules.dropPercent = v;
            else
                problem(Message("drop_percent = %1：应为大于 0、不超过 100 的百分数").arg(value));
        } else if (name.compare(QLatin1String("min_count"), Qt::CaseInsensitive) == 0) {
            const qint64 v = value.toLongLong(&ok);
            if (ok && v >= 0)
                m_result.rules.minCount = v;
            else
                problem(Message("min_count = %1：应为不小于 0 的整数").arg(value));
        } else if (name.compare(QLatin1String("blocked_days"), Qt::CaseInsensitive) == 0) {
            const int v = value.toInt(&ok);
            if (ok && v >= 1 && v <= 3650)
                m_result.rules.blockedDays = v;
            else
                problem(Message("blocked_days = %1：应为 1 到 3650 之间的整数").arg(value));
        } else {
            problem(Message("[rules] 中没有键 %1（应为 drop_percent、min_count 或 blocked_days）")
                        .arg(name));
        }
    }

    void channelKey(QStringView name, const QString& value) {
        NotifyChannel& c = m_channel;
        auto is = [&](const char* key) {
            return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
        };
        const bool smtp = c.kind == ChannelKind::Smtp;
        if (!smtp && (is(c.kind == ChannelKind::Webhook ? "url" : "webhook"))) {
            // The address carries the robot's token: never repeated in a problem.
            if (isWebAddress(value)) {
                c.url = value;
            } else {
                problem(Message("%1 应为 http:// 或 https:// 开头的地址").arg(name));
                m_channelBroken = true;
            }
        } else if ((c.kind == ChannelKind::DingTalk || c.kind == ChannelKind::Feishu) &&
                   is("secret")) {
            c.secret = value;
        } else if (smtp && is("server")) {
            c.server = value;
        } else if (smtp && is("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (ok && port > 0 && port < 65536) {
                c.port = port;
                m_portGiven = true;
            } else {
                problem(Message("port = %1：应为 1 到 65535 之间的端口号").arg(value));
                m_channelBroken = true;
            }
        } else if (smtp && is("tls")) {
            if (value.compare(QLatin1String("starttls"), Qt::CaseInsensitive) == 0)
                c.tls = SmtpTls::StartTls;
            else if (value.compare(QLatin1String("tls"), Qt::CaseInsensitive) == 0)
                c.tls = SmtpTls::Tls;
            else if (value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
                c.tls = SmtpTls::None;
            else {
                problem(Message("tls = %1：应为 starttls、tls 或 none").arg(value));
                m_channelBroken = true;
            }
        } else if (smtp && is("user")) {
            c.user = value;
        } else if (smtp && is("password")) {
            c.password = value;
        } else if (smtp && is("from")) {
            c.from = value;
        } else if (smtp && is("to")) {
            c.to.clear();
            for (const QString& a : value.split(u',', Qt::SkipEmptyParts))
                if (!a.trimmed().isEmpty()) c.to.append(a.trimmed());
        } else if (smtp && is("ca_file")) {
            c.caFile = value;
        } else {
            problem(Message("[%1] 中没有键 %2").arg(ChannelName(c.kind), name));
        }
    }

    void closeChannel() {
        if (m_in != In::Channel) return;
        m_in = In::Nothing;
        NotifyChannel& c = m_channel;
        const int at = m_line;
        m_line = c.line;  // a missing key is the section's problem
        QStringList missing;
        if (c.kind == ChannelKind::Smtp) {
            if (c.server.isEmpty()) missing << QStringLiteral("server");
            if (c.from.isEmpty()) missing << QStringLiteral("from");
            if (c.to.isEmpty()) missing << QStringLiteral("to");
            if (c.user.isEmpty() != c.password.isEmpty())
                missing << QString::fromLatin1(c.user.isEmpty() ? "user" : "password");
            if (!m_portGiven)
                c.port = c.tls == SmtpTls::Tls ? 465 : c.tls == SmtpTls::StartTls ? 587 : 25;
        } else if (c.url.isEmpty() && !m_channelBroken) {
            missing << (c.kind == ChannelKind::Webhook ? QStringLiteral("url")
                                                       : QStringLiteral("webhook"));
        }
        if (!missing.isEmpty()) {
            problem(Message("[%1] 缺少 %2，这个通道不会发送")
                        .arg(ChannelName(c.kind), missing.join(Message("、"))));
            m_channelBroken = true;
        } else if (m_channelBroken) {
            problem(Message("[%1] 有错误，这个通道不会发送").arg(ChannelName(c.kind)));
        }
        if (!m_channelBroken) m_result.channels.push_back(c);
        m_line = at;
    }

    QString m_file;
    bool m_undecodable;
    int m_line = 0;
    In m_in = In::Nothing;
    NotifyChannel m_channel;
    bool m_channelBroken = false;
    bool m_portGiven = false;
    NotifyIni m_result;
};

}  // namespace

QString ChannelName(ChannelKind kind) {
    switch (kind) {
        case ChannelKind::WeCom:
            return QStringLiteral("wecom");
        case ChannelKind::DingTalk:
            return QStringLiteral("dingtalk");
        case ChannelKind::Feishu:
            return QStringLiteral("feishu");
        case ChannelKind::Webhook:
            return QStringLiteral("webhook");
        case ChannelKind::Smtp:
            return QStringLiteral("smtp");
    }
    return {};
}

QString NotifyIniPath(const QString& dataDir) { return dataDir + QStringLiteral("/notify.ini"); }

NotifyIni ParseNotifyIni(const QString& text, const QString& fileName, bool undecodable) {
    Parser parser(fileName, undecodable);
    int number = 0;
    for (QStringView line : QStringView(text).split(u'\n')) parser.line(++number, line);
    NotifyIni ini = parser.finish();
    ini.present = true;
    return ini;
}

NotifyIni ReadNotifyIni(const QString& dataDir) {
    const QString path = NotifyIniPath(dataDir);
    NotifyIni none;
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO would wait for a writer.
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            none.present = true;
            none.problems.append(Message("%1: 无法读取：%2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        return none;
    }
    if (!S_ISREG(st.st_mode)) {
        none.present = true;
        none.problems.append(Message("%1: 不是普通文件，未读取").arg(path));
        return none;
    }
    const FileRead file = ReadWholeFile(path);
    if (file.status == ReadStatus::Missing) return none;
    if (file.status != ReadStatus::Ok) {
        none.present = true;
        none.problems.append(Message("%1: 无法读取：%2").arg(path, file.error.reason));
        return none;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(file.bytes);
    bool undecodable = false;
    if (utf8.hasError()) {
        text = DecodeGbk(file.bytes);
        undecodable = text.contains(QChar::ReplacementCharacter);
    }
    return ParseNotifyIni(text, path, undecodable);
}

}  // namespace orvex
