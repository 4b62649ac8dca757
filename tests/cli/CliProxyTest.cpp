// orvex-cli query through real proxy servers that the test starts on loopback: Debian's
// tinyproxy (HTTP) and microsocks (SOCKS5), with and without a password; a dead or
// refusing proxy fails its slots with a reason that names the proxy; per-host settings
// and the standard proxy variables.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "DemoPages.h"
#include "DemoServer.h"
#include "support/CliRunner.h"
#include "support/LoopbackServer.h"

namespace orvex::test {
namespace {

using demo::DemoServer;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A proxy server program on 127.0.0.1, stopped with the test.
class ProxyProcess {
public:
    enum class Kind { Http, Socks };
    ProxyProcess(Kind kind, const QString& user, const QString& password, const QString& dir)
        : m_port(FreeLoopbackPort()) {
        if (kind == Kind::Http) {
            const QString conf = dir + QStringLiteral("/tinyproxy.conf");
            QFile f(conf);
            if (!f.open(QIODevice::WriteOnly)) return;
            QByteArray text = "Port " + QByteArray::number(m_port) +
                              "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nMaxClients 20\n";
            if (!user.isEmpty())
                text += "BasicAuth " + user.toUtf8() + ' ' + password.toUtf8() + '\n';
            f.write(text);
            f.close();
            m_process.setProgram(QStringLiteral("tinyproxy"));
            m_process.setArguments({QStringLiteral("-d"), QStringLiteral("-c"), conf});
        } else {
            QStringList args = {QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("-p"), QString::number(m_port)};
            if (!user.isEmpty())
                args << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
            m_process.setProgram(QStringLiteral("microsocks"));
            m_process.setArguments(args);
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) return;
        // Ready once it takes a connection (it binds after it starts).
        for (int i = 0; i < 200 && m_process.state() == QProcess::Running; ++i) {
            if (Accepts(m_port)) {
                m_ready = true;
                return;
            }
            QThread::msleep(25);
        }
    }
    ~ProxyProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool ready() const { return m_ready; }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port;
    bool m_ready = false;
};

class CliProxy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.isRunning());
    }
    void writeEndpoints(const QByteArray& proxySection) {
        write(QStringLiteral("endpoints.ini"),
              server.endpointsIniText(10000) + "\r\n[proxy]\r\n" + proxySection);
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // orvex-cli query a.example with env added to its environment.
    CliResult query(const QStringList& env = {}) {
        QProcess process;
        process.setProgram(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"));
        process.setArguments({QStringLiteral("--home"), home.path(), QStringLiteral("query"),
                              QStringLiteral("--json"), QStringLiteral("a.example")});
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                 "ALL_PROXY", "no_proxy", "NO_PROXY"})
            e.remove(QString::fromLatin1(name));
        for (const QString& pair : env) e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(e);
        process.start();
        CliResult r;
        if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) return r;
        r.exitCode = process.exitCode();
        r.out = process.readAllStandardOutput();
        r.err = process.readAllStandardError();
        return r;
    }
    static QJsonObject SlotOf(const CliResult& r, Slot slot) {
        return r.json()
            .object()
            .value(QStringLiteral("slots"))
            .toObject()
            .value(SlotKey(slot))
            .toObject();
    }
    // The slot holds the demo's figure.
    static void ExpectFigure(const CliResult& r, Slot slot) {
        const QJsonObject o = SlotOf(r, slot);
        EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("ok"))
            << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(o.value(QStringLiteral("text")).toString(),
                  demo::ExpectedOverview(QStringLiteral("a.example"))[SlotIndex(slot)]);
    }
    // The slot failed, and its reason names proxy and not the engine.
    static void ExpectProxyFailure(const CliResult& r, Slot slot, const QString& proxy) {
        const QJsonObject o = SlotOf(r, slot);
        EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("failed"))
            << r.out.toStdString();
        const QString reason = o.value(QStringLiteral("reason")).toString();
        EXPECT_TRUE(reason.startsWith(U("代理 ") + proxy + u' ')) << reason.toStdString();
        for (const char* engine : {"百度", "谷歌", "必应"})
            EXPECT_FALSE(reason.contains(U(engine))) << reason.toStdString();
    }

    QTemporaryDir home;
    DemoServer server;
};

struct ProxyCase {
    const char* name;
    ProxyProcess::Kind kind;
    const char* user;  // "" : the proxy asks no password
    const char* password;
    const char* given;  // the password endpoints.ini gives ("" : none)
    bool passes;
};

class CliThroughProxy : public CliProxy, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(CliThroughProxy, AsksThroughItOrFailsNamingIt) {
    const ProxyCase& c = GetParam();
    ProxyProcess proxy(c.kind, QString::fromLatin1(c.user), QString::fromLatin1(c.password),
                       home.path());
    ASSERT_TRUE(proxy.ready()) << "cannot start "
                               << (c.kind == ProxyProcess::Kind::Http ? "tinyproxy" : "microsocks");
    const QString scheme = c.kind == ProxyProcess::Kind::Http ? QStringLiteral("http://")
                                                              : QStringLiteral("socks5h://");
    const QString address = QStringLiteral("127.0.0.1:") + QString::number(proxy.port());
    const QString credentials =
        *c.given ? QString::fromLatin1(c.user) + u':' + QString::fromLatin1(c.given) + u'@'
                 : QString();
    writeEndpoints("default = " + (scheme + credentials + address).toUtf8() + "\r\n");
    const CliResult r = query();
    if (c.passes) {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (Slot slot : {Slot::BaiduIndexed, Slot::GoogleBacklinks, Slot::BingIndexed})
            ExpectFigure(r, slot);
    } else {
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        // Named without its password.
        for (Slot slot : {Slot::BaiduIndexed, Slot::GoogleBacklinks, Slot::BingIndexed})
            ExpectProxyFailure(r, slot, scheme + address);
        if (*c.given) {
            EXPECT_FALSE(r.out.contains(c.given)) << r.out.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliThroughProxy,
    ::testing::Values(
        ProxyCase{"HttpOpen", ProxyProcess::Kind::Http, "", "", "", true},
        ProxyCase{"HttpPassword", ProxyProcess::Kind::Http, "orvex", "s3cret", "s3cret", true},
        ProxyCase{"HttpWrongPassword", ProxyProcess::Kind::Http, "orvex", "s3cret", "wrong", false},
        ProxyCase{"HttpNoPassword", ProxyProcess::Kind::Http, "orvex", "s3cret", "", false},
        ProxyCase{"SocksOpen", ProxyProcess::Kind::Socks, "", "", "", true},
        ProxyCase{"SocksPassword", ProxyProcess::Kind::Socks, "orvex", "s3cret", "s3cret", true},
        ProxyCase{"SocksWrongPassword", ProxyProcess::Kind::Socks, "orvex", "s3cret", "wrong",
                  false}),
    [](const ::testing::TestParamInfo<ProxyCase>& info) { return std::string(info.param.name); });

TEST_F(CliProxy, ADeadProxyFailsNamingItAndNoneOrAnotherPerHostAvoidsIt) {
    const QString dead =
        QStringLiteral("http://127.0.0.1:") + QString::number(UnusedLoopbackPort());
    ProxyProcess socks(ProxyProcess::Kind::Socks, {}, {}, home.path());
    ASSERT_TRUE(socks.ready());
    const QString socksUrl = QStringLiteral("socks5h://127.0.0.1:") + QString::number(socks.port());
    writeEndpoints("default = " + dead.toUtf8() +
                   "\r\nbaidu = none\r\nbing = " + socksUrl.toUtf8() + "\r\n");
    const CliResult r = query();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ExpectFigure(r, Slot::BaiduIndexed);
    ExpectFigure(r, Slot::BingIndexed);
    ExpectProxyFailure(r, Slot::GoogleIndexed, dead);
    ExpectProxyFailure(r, Slot::SogouBacklinks, dead);
}

TEST_F(CliProxy, TheProxyVariablesApplyWhenTheFileNamesNone) {
    const QString dead =
        QStringLiteral("http://127.0.0.1:") + QString::number(UnusedLoopbackPort());
    writeEndpoints("");
    const CliResult through = query({QStringLiteral("http_proxy=") + dead});
    ExpectProxyFailure(through, Slot::BaiduIndexed, dead);
    // no_proxy names the engines' host: asked directly.
    const CliResult around = query(
        {QStringLiteral("http_proxy=") + dead, QStringLiteral("no_proxy=localhost,127.0.0.1")});
    EXPECT_EQ(around.exitCode, 0) << around.err.toStdString();
    ExpectFigure(around, Slot::BaiduIndexed);
    // A proxy the file names wins over the variables, and "none" too.
    writeEndpoints("default = none\r\n");
    ExpectFigure(query({QStringLiteral("http_proxy=") + dead}), Slot::BaiduIndexed);
}

}  // namespace
}  // namespace orvex::test
