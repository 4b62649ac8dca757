#include "AppTestKit.h"

#include <httplib.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/BackgroundThreads.h"
#include "core/base/FileQueue.h"
#include "core/fetch/Fetch.h"
#include "core/probes/ProbeTable.h"
#include "support/QtWait.h"

namespace orvex::test {

void Gate::open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_opened.notify_all();
}

void Gate::wait() {
    std::unique_lock lock(m_mutex);
    m_opened.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
}

namespace {

int domainSeed(const QString& domain) {
    int seed = 0;
    for (QChar c : domain) seed = (seed * 31 + c.unicode()) % 9973;
    return 100 + seed;
}

QByteArray gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

std::string target(const QString& text) { return text.toStdString(); }

QByteArray pageRankFrame(const QString& host, const QString& domain) {
    return (QStringLiteral("<html><iframe src=\"http://") + host + QStringLiteral("/pr?u=http://") +
            domain + QStringLiteral("/\"></iframe></html>"))
        .toUtf8();
}

}  // namespace

QString ExpectedValue(const QString& domain, Slot slot) {
    const int seed = domainSeed(domain);
    if (slot == Slot::PageRank) return QString::number(seed % 9 + 1);
    return QString::number(seed * 100 + int(SlotIndex(slot)));
}

SiteMetrics ExpectedMetrics(const QString& domain) {
    SiteMetrics metrics;
    // A retired slot asks nothing and shows so, whatever its page would say.
    const RetiredSlots retired = ActiveRetiredSlots();
    for (std::size_t k = 0; k < kSlotCount; ++k)
        metrics[k] = retired[k] ? kRetired : ExpectedValue(domain, Slot(k));
    return metrics;
}

EngineSite::EngineSite()
    : m_main(std::make_unique<LoopbackServer>()), m_youdao(std::make_unique<LoopbackServer>()) {
    m_endpoints = Endpoints::Defaults();
    for (auto& host : m_endpoints.hosts) host = m_main->hostPort();
    m_endpoints.hosts[std::size_t(Endpoint::Youdao)] = m_youdao->hostPort();
    m_endpoints.hosts[std::size_t(Endpoint::Update)] = m_youdao->hostPort();
    // A query asks each host one request after the other: under a name of its own,
    // ChinaRank is a host of its own, so a held ChinaRank page holds only its slot.
    m_endpoints.hosts[std::size_t(Endpoint::ChinaRank)] =
        QStringLiteral("localhost:") + QString::number(m_main->port());
    m_endpoints.homepage = QStringLiteral("http://") + m_main->hostPort() + QStringLiteral("/home");
    m_endpoints.timeoutMs = 10000;
}

void EngineSite::serve(const QString& domain) {
    for (const ProbeRow& row : OverviewProbeTable()) {
        LoopbackServer& server = row.endpoint == Endpoint::Youdao ? *m_youdao : *m_main;
        // No declared character set: the probe reads the page once, as gb2312.
        QString body = row.start + ExpectedValue(domain, row.slot) + row.end;
        if (!row.end.isEmpty()) body = QStringLiteral("<html>") + body + QStringLiteral("</html>");
        server.page(target(row.path + domain), gbk(body));
    }
    m_main->page(target(QStringLiteral("/?PRAddress=") + domain),
                 pageRankFrame(m_main->hostPort(), domain));
    m_main->page(target(QStringLiteral("/pr?u=http://") + domain + u'/'),
                 (QStringLiteral("Rank_1:1:") + ExpectedValue(domain, Slot::PageRank)).toUtf8());
}

void EngineSite::holdChinaRank(const QString& domain, std::shared_ptr<Gate> gate) {
    const QByteArray body =
        gbk(QStringLiteral("<html>_font_y2\">") + ExpectedValue(domain, Slot::ChinaRank) +
            QStringLiteral("<</html>"));
    m_main->handle(target(QStringLiteral("/overview/Info.do?url=") + domain),
                   [gate, body](const httplib::Request&, httplib::Response& res) {
                       gate->wait();
                       res.set_content(std::string(body.constData(), size_t(body.size())),
                                       "text/html");
                   });
}

void EngineSite::holdPageRank(const QString& domain, const QString& rank,
                              std::shared_ptr<Gate> gate) {
    const QByteArray frame = pageRankFrame(m_main->hostPort(), domain);
    m_main->handle(target(QStringLiteral("/?PRAddress=") + domain),
                   [gate, frame](const httplib::Request&, httplib::Response& res) {
                       gate->wait();
                       res.set_content(std::string(frame.constData(), size_t(frame.size())),
                                       "text/html");
                   });
    m_main->page(target(QStringLiteral("/pr?u=http://") + domain + u'/'),
                 (QStringLiteral("Rank_") + rank).toUtf8());
}

std::vector<std::string> EngineSite::requestsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& r : m_main->requests())
        if (r.rfind(prefix, 0) == 0) found.push_back(r);
    return found;
}

void WriteDomainListValue(const QString& dir, const QByteArray& value) {
    QFile file(dir + QStringLiteral("/config.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[section]\r\nurl=" + value + "\r\n");
}

void WindowFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    SetWindowThread(std::this_thread::get_id());
    SetFetchTimeoutMs(10000);
    SetUiSeams(&seams);
}

void WindowFixture::TearDown() {
    for (auto& gate : gates) gate->open();
    EXPECT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }));
    drainFileThread();
    window.reset();
    QCoreApplication::processEvents();
    SetUiSeams(nullptr);
}

MainWindow& WindowFixture::openWindow() {
    window = std::make_unique<MainWindow>(dir.path(), site.endpoints());
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
}

QString WindowFixture::slotText(Slot slot) const {
    auto* label = window->findChild<QLabel*>(SlotObjectName(slot));
    return label ? label->text() : QStringLiteral("<missing>");
}

void WindowFixture::expectSlots(const SiteMetrics& expected) const {
    for (std::size_t k = 0; k < kSlotCount; ++k)
        EXPECT_EQ(slotText(Slot(k)), expected[k]) << SlotObjectName(Slot(k)).toStdString();
}

void WindowFixture::runQuery() {
    auto* command1 = child<QPushButton>("Command1");
    ASSERT_TRUE(command1);
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return command1->isEnabled() && window->groupsDone() == 4; }));
}

void WindowFixture::drainFileThread() {
    auto done = std::make_shared<std::atomic<bool>>(false);
    RunSerial([done] { done->store(true); });
    ASSERT_TRUE(WaitUntil([done] { return done->load(); }));
}

}  // namespace orvex::test
