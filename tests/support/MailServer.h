#pragma once
// A real SMTP server on loopback for the mail channel: Debian's aiosmtpd (python3 -m
// aiosmtpd's Controller), with STARTTLS required before anything is sent and a password
// required before a mail is taken, its certificate made for 127.0.0.1 by openssl. Each
// mail taken is kept as one JSON line: sender, recipients and the message's text.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "support/LoopbackServer.h"

namespace orvex::test {

class MailServer {
public:
    static constexpr const char* kUser = "robot@example.org";
    static constexpr const char* kPassword = "mail-pass-8899";

    MailServer() {
        if (!m_dir.isValid()) return;
        QProcess openssl;
        openssl.start(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
             QStringLiteral("-keyout"), keyPath(), QStringLiteral("-out"), certificatePath()});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return;
        m_port = FreeLoopbackPort();
        static const char* script = R"PY(
import json, ssl, sys
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword
cert, key, port, out, user, password = sys.argv[1:7]
class Keep:
    async def handle_DATA(self, server, session, envelope):
        with open(out, "a") as f:
            f.write(json.dumps({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                                "message": envelope.original_content.decode("utf-8", "replace")}) + "\n")
        return "250 OK"
def check(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login.decode() == user and data.password.decode() == password
    return AuthResult(success=ok)
ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
c = Controller(Keep(), hostname="127.0.0.1", port=int(port), tls_context=ctx, require_starttls=True,
               authenticator=check, auth_required=True, auth_require_tls=True)
c.start()
print("ready", flush=True)
sys.stdin.read()
c.stop()
)PY";
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QString::fromUtf8(script), certificatePath(),
                         keyPath(), QString::number(m_port), mailsPath(),
                         QString::fromLatin1(kUser), QString::fromLatin1(kPassword)});
        if (!m_process.waitForStarted(60000)) return;
        while (m_process.state() == QProcess::Running && !m_process.canReadLine())
            m_process.waitForReadyRead(1000);
        m_ready = m_process.readLine().startsWith("ready");
    }
    ~MailServer() {
        if (m_process.state() == QProcess::Running) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000)) m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    MailServer(const MailServer&) = delete;
    MailServer& operator=(const MailServer&) = delete;

    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    QString certificatePath() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    // Why it did not start.
    QString trouble() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    std::vector<QJsonObject> mails() const {
        std::vector<QJsonObject> out;
        QFile f(mailsPath());
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
        return out;
    }

private:
    QString keyPath() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    QString mailsPath() const { return m_dir.filePath(QStringLiteral("mails.jsonl")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_ready = false;
};

}  // namespace orvex::test
