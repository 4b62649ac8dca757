// Why a value is what it is, in the main window: against the demo engine server with
// one service refusing or down, a slot that did not come from a page looks quieter and
// its tooltip says why, the status line under the tables says what went wrong in one
// sentence, a query that learned nothing is not saved, a save that fails says so each
// time, a writer waiting for the data directory's lock says so, and an address that
// cannot be a domain asks nothing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "DemoServer.h"
#include "core/base/BackgroundThreads.h"
#include "core/base/DataDirLock.h"
#include "core/base/DateText.h"
#include "core/base/FileQueue.h"
#include "core/fetch/Fetch.h"
#include "core/history/HistoryFile.h"
#include "gui/app/MainWindow.h"
#include "support/EngineServers.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex::test {
namespace {

using demo::DemoServer;
using demo::Fault;

const QString kDomain = QStringLiteral("a.example");
const QString kDetailTip = QStringLiteral("点击查看详情");

class QueryReasons : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.isRunning());
        SetWindowThread(std::this_thread::get_id());
        SetFetchTimeoutMs(5000);
    }
    void TearDown() override {
        server.setFault(Fault::None);
        EXPECT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }));
        drainFileThread();
        window.reset();
        QCoreApplication::processEvents();
        SetFetchTimeoutMs(0);
        SetWindowThread(std::thread::id());
    }
    void openWindow() {
        window = std::make_unique<MainWindow>(dir.path(), server.endpoints(5000));
        window->show();
        combo = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
        command1 = window->findChild<QPushButton*>(QStringLiteral("Command1"));
        status = window->findChild<QLabel*>(QStringLiteral("LabelQueryStatus"));
        ASSERT_TRUE(combo && command1 && status);
        combo->setEditText(kDomain);
    }
    QLabel* slot(Slot s) const { return window->findChild<QLabel*>(SlotObjectName(s)); }
    // Presses the query button and waits until the query and its save are over.
    void runQuery() {
        QTest::mouseClick(command1, Qt::LeftButton);
        ASSERT_TRUE(
            WaitUntil([&] { return window->queryCycle().isSettled() && command1->isEnabled(); }));
        drainFileThread();
        QCoreApplication::processEvents();
    }
    static void drainFileThread() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        RunSerial([done] { done->store(true); });
        ASSERT_TRUE(WaitUntil([done] { return done->load(); }));
    }
    QByteArray historyBytes() const {
        QFile f(HistoryPath(dir.path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    static bool troubled(const QLabel* label) { return label->property("troubled").toBool(); }
    static QColor colour(const QLabel* label) {
        return label->palette().color(QPalette::WindowText);
    }

    QTemporaryDir dir;
    DemoServer server;
    RecordingSeams seams;
    std::unique_ptr<MainWindow> window;
    QComboBox* combo = nullptr;
    QPushButton* command1 = nullptr;
    QLabel* status = nullptr;
};

TEST_F(QueryReasons, ARefusalAndAnOutageShowTheirReasonsBesideTheFigures) {
    server.setFault(Endpoint::Baidu, Fault::Captcha);
    server.setFault(Endpoint::Yahoo, Fault::NoListener);
    openWindow();
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_FALSE(status->isVisible());
    runQuery();

    const SiteMetrics figures = demo::ExpectedOverview(kDomain);
    const QColor figureColour = colour(slot(Slot::GoogleIndexed));
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const Slot s = Slot(k);
        SCOPED_TRACE(SlotObjectName(Slot(k)).toStdString());
        QLabel* label = slot(s);
        const bool baidu = s == Slot::BaiduIndexed || s == Slot::BaiduBacklinks;
        const bool yahoo = s == Slot::YahooIndexed || s == Slot::YahooBacklinks;
        if (!BuiltInRetiredReason(s).isEmpty()) {
            // A service that is gone: a quiet "停用" that says why, nothing to open.
            EXPECT_EQ(label->text(), kRetired);
            EXPECT_EQ(label->toolTip(), BuiltInRetiredReason(s));
            EXPECT_FALSE(troubled(label));
            EXPECT_TRUE(label->property("retired").toBool());
            EXPECT_NE(colour(label), figureColour);
            EXPECT_NE(label->cursor().shape(), Qt::PointingHandCursor);
            QTest::mouseClick(label, Qt::LeftButton);
            EXPECT_TRUE(seams.opened.empty());
            continue;
        }
        if (!baidu && !yahoo) {
            // A figure as it came: its own text, its tooltip, its colour.
            EXPECT_EQ(label->text(), figures[k]);
            EXPECT_EQ(label->toolTip(), kDetailTip);
            EXPECT_FALSE(troubled(label));
            continue;
        }
        // The value text stays "X"; the look and the tooltip tell it from a figure.
        EXPECT_EQ(label->text(), QStringLiteral("X"));
        EXPECT_TRUE(troubled(label));
        EXPECT_NE(colour(label), figureColour);
        const QString why = baidu ? QStringLiteral("百度返回安全验证页面（HTTP 200）")
                                  : QStringLiteral("雅虎无法连接");
        EXPECT_TRUE(label->toolTip().startsWith(why)) << label->toolTip().toStdString();
        EXPECT_TRUE(label->toolTip().endsWith(kDetailTip)) << label->toolTip().toStdString();
    }
    EXPECT_EQ(status->text(), QStringLiteral("百度拒绝了请求（安全验证）；雅虎无法连接"));
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(window->statusLineText(), status->text());
    EXPECT_TRUE(seams.boxes.empty());

    EXPECT_EQ(BuiltInRetiredReason(Slot::AlexaRank),
              QStringLiteral("Alexa 已于 2022 年 5 月停止服务"));
    EXPECT_EQ(BuiltInRetiredReason(Slot::SosoIndexed), QStringLiteral("SOSO 已于 2013 年并入搜狗"));
    EXPECT_EQ(BuiltInRetiredReason(Slot::PageRank),
              QStringLiteral("Google 已于 2016 年停止公布工具栏 PageRank"));

    // The next query starts clean, and when all is well the line is gone: the services
    // that are gone are no trouble.
    server.setFault(Fault::None);
    QTest::mouseClick(command1, Qt::LeftButton);
    EXPECT_FALSE(status->isVisible());
    EXPECT_FALSE(troubled(slot(Slot::BaiduIndexed)));
    EXPECT_EQ(slot(Slot::BaiduIndexed)->toolTip(), kDetailTip);
    ASSERT_TRUE(
        WaitUntil([&] { return window->queryCycle().isSettled() && command1->isEnabled(); }));
    EXPECT_EQ(slot(Slot::BaiduIndexed)->text(), figures[SlotIndex(Slot::BaiduIndexed)]);
    EXPECT_FALSE(troubled(slot(Slot::BaiduIndexed)));
    EXPECT_EQ(colour(slot(Slot::BaiduIndexed)), figureColour);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_FALSE(status->isVisible());
}

TEST_F(QueryReasons, APageWithoutItsFigurePointsToTheDoctorsProposals) {
    server.setFault(Endpoint::Bing, Fault::Changed);
    server.setFault(Endpoint::Yahoo, Fault::NoListener);
    openWindow();
    runQuery();
    EXPECT_EQ(slot(Slot::BingIndexed)->text(), QStringLiteral("X"));
    EXPECT_EQ(status->text(),
              QStringLiteral("雅虎无法连接；必应页面上没有找到数值，如果页面已改版，运行 orvex-cli "
                             "doctor --propose a.example 可得到新的规则"));
    EXPECT_TRUE(status->isVisible());
}

TEST_F(QueryReasons, APageRankNeverFoundKeepsItsTextAndSaysWhy) {
    test::EveryServiceAsked everyService;  // the PageRank asked as it was
    server.setFault(Endpoint::Chinaz, Fault::ServerError);
    openWindow();
    runQuery();
    QLabel* pageRank = slot(Slot::PageRank);
    EXPECT_EQ(pageRank->text(), kPending);
    EXPECT_TRUE(troubled(pageRank));
    // No page to open behind the PageRank: the reason alone.
    EXPECT_EQ(pageRank->toolTip(), QStringLiteral("Chinaz返回错误（HTTP 500）"));
    // The PageRank is no figure the day line stores: the line says nothing of it.
    EXPECT_TRUE(status->text().isEmpty()) << status->text().toStdString();

    // While a query runs its "..." is the plain pending text again.
    QTest::mouseClick(command1, Qt::LeftButton);
    EXPECT_FALSE(troubled(pageRank));
    EXPECT_EQ(pageRank->toolTip(), kDetailTip);
    ASSERT_TRUE(
        WaitUntil([&] { return window->queryCycle().isSettled() && command1->isEnabled(); }));
    EXPECT_TRUE(troubled(pageRank));
}

TEST_F(QueryReasons, AQueryThatLearnedNothingIsNotSavedAndTheLineSaysSo) {
    SetClockForTesting([] { return QDateTime(QDate(2026, 12, 23), QTime(9, 0)); });
    openWindow();
    runQuery();  // auto-save is on
    const QByteArray good = historyBytes();
    ASSERT_TRUE(good.startsWith("[a.example]\r\n2026-12-23=")) << good.toStdString();
    // A query whose only other slots are retired is saved; their fields are "X".
    const QList<QByteArray> fields = good.trimmed().split('=').value(1).split('|');
    ASSERT_EQ(fields.size(), 9) << good.toStdString();
    EXPECT_EQ(fields[4], QByteArray("X/X"));  // SOSO
    EXPECT_EQ(fields[7], QByteArray("X"));    // the Alexa rank
    EXPECT_NE(fields[8], QByteArray("X/X"));  // 360搜索

    server.setFault(Fault::ServerError);
    runQuery();
    EXPECT_EQ(historyBytes(), good);
    // The conclusion first, then why; a line too long for the window wraps.
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("没有取得可保存的数值，本次结果未保存。")))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QStringLiteral(
        "。百度、谷歌、雅虎、搜狗、必应、有道、360搜索、ChinaRank、搜狗评级返回错误（HTTP 500）")))
        << status->text().toStdString();
    EXPECT_TRUE(status->wordWrap());
    EXPECT_GE(status->height(), 2 * status->fontMetrics().lineSpacing());
    EXPECT_EQ(status->toolTip(), status->text());
    EXPECT_TRUE(seams.boxes.empty());
    SetClockForTesting({});
}

TEST_F(QueryReasons, AFailedSaveSaysSoEachTimeAndNeverInADialog) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("history.txt")));  // in the way of the file
    openWindow();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        QTest::mouseClick(command1, Qt::LeftButton);
        EXPECT_TRUE(status->text().isEmpty());
        ASSERT_TRUE(
            WaitUntil([&] { return window->queryCycle().isSettled() && command1->isEnabled(); }));
        const QString text = status->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("无法保存a.example的历史记录：")))
            << text.toStdString();
        // The file and the system's reason.
        EXPECT_TRUE(text.contains(HistoryPath(dir.path()))) << text.toStdString();
        EXPECT_TRUE(status->isVisible());
    }
    EXPECT_TRUE(seams.boxes.empty());
}

TEST_F(QueryReasons, AWriterWaitingForTheLockSaysSoUntilItIsDone) {
    openWindow();
    // Another writer holds the data directory's lock (as a second program would).
    std::optional<FileValue<DataDirLock>> held(DataDirLock::Acquire(dir.path()));
    ASSERT_TRUE(*held);
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        return status->text().contains(QStringLiteral("正在等待其他进程释放数据目录"));
    })) << status->text().toStdString();
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(historyBytes() == "<none>" || historyBytes().isEmpty());
    held.reset();
    ASSERT_TRUE(WaitUntil([&] { return window->queryCycle().isSettled(); }));
    drainFileThread();
    ASSERT_TRUE(WaitUntil([&] { return status->text().isEmpty(); }))
        << status->text().toStdString();
    EXPECT_TRUE(historyBytes().startsWith("[a.example]\r\n"));
}

// Holds every message box open until the test answers it.
class HoldingSeams final : public UiSeamsInterface {
public:
    HoldingSeams() { SetUiSeams(this); }
    ~HoldingSeams() override { SetUiSeams(nullptr); }
    void message(QWidget*, const QString&, const QString& text, MessageIcon icon,
                 std::function<void()> done) override {
        texts.append(text);
        icons.push_back(icon);
        pending.push_back(std::move(done));
    }
    void askOkCancel(QWidget*, const QString&, const QString&, MessageIcon,
                     std::function<void(bool)> done, DefaultAnswer) override {
        if (done) done(false);
    }
    bool setClipboardText(const QString&) override { return true; }
    bool openUrl(const QString&) override { return true; }
    void openFile(const QString&, std::function<void(bool)> done) override {
        if (done) done(true);
    }
    void answer() {
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        if (done) done();
    }
    QStringList texts;
    std::vector<MessageIcon> icons;
    std::vector<std::function<void()>> pending;
};

TEST_F(QueryReasons, AnAddressThatCannotBeADomainAsksNothingWithOneMessage) {
    HoldingSeams holding;
    openWindow();
    runQuery();
    const SiteMetrics before = window->slotTexts();
    const QByteArray history = historyBytes();
    server.clearRequests();

    for (const QString& text : {QStringLiteral("a.example\n[evil.example]\n2026-12-23=0/0"),
                                QStringLiteral("a\t.example")}) {
        SCOPED_TRACE(text.toStdString());
        combo->setEditText(text);
        ASSERT_EQ(window->queryCycle().addressBox().text, text);
        // Pressed twice (and Enter) while the first message is up: one message.
        QTest::mouseClick(command1, Qt::LeftButton);
        QTest::mouseClick(command1, Qt::LeftButton);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        ASSERT_EQ(holding.texts.size(), 1);
        EXPECT_EQ(holding.texts[0],
                  QStringLiteral("域名中不能含有换行、制表符等控制字符，请删除后再查询"));
        EXPECT_EQ(holding.icons[0], MessageIcon::Warning);
        holding.answer();
        holding.texts.clear();
        holding.icons.clear();
        EXPECT_TRUE(command1->isEnabled());
        EXPECT_TRUE(combo->isEnabled());
    }
    QTest::qWait(50);
    drainFileThread();
    EXPECT_EQ(server.totalHits(), 0);
    EXPECT_EQ(window->slotTexts(), before);
    EXPECT_EQ(historyBytes(), history);
}

}  // namespace
}  // namespace orvex::test
