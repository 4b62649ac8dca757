// One overview query from the window: reset, disabled controls while it runs, every
// slot filled from the loopback engines, completion after all four groups, the
// report button, auto-save.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include "AppTestKit.h"
#include "core/base/BackgroundThreads.h"
#include "core/base/MessageLanguage.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

const QString kDomain = QStringLiteral("q.example");

class QueryCycleTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        site.serve(kDomain);
        WriteDomainListValue(dir.path(), kDomain.toLatin1());
        openWindow();
        combo = child<QComboBox>("Combo1");
        command1 = child<QPushButton>("Command1");
        timer1 = child<QTimer>("Timer1");
        ASSERT_TRUE(combo && command1 && timer1);
    }
    std::shared_ptr<Gate> holdChinaRank(const QString& domain) {
        auto gate = std::make_shared<Gate>();
        gates.push_back(gate);
        site.holdChinaRank(domain, gate);
        return gate;
    }
    QWidget* topLevel(const char* name) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
        return nullptr;
    }

    QComboBox* combo = nullptr;
    QPushButton* command1 = nullptr;
    QTimer* timer1 = nullptr;
};

TEST_F(QueryCycleTest, QueryResetsRunsAndCompletesAfterFourGroups) {
    // Fill the slots from an earlier query first, so the reset is visible.
    runQuery();
    std::shared_ptr<Gate> gate = holdChinaRank(kDomain);

    QTest::mouseClick(command1, Qt::LeftButton);
    expectSlots([] {
        SiteMetrics pending;
        pending.fill(QStringLiteral("..."));
        return pending;
    }());
    EXPECT_FALSE(command1->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_TRUE(timer1->isActive());
    EXPECT_EQ(window->groupsDone(), 0);

    // The worker's three groups end while the window group still waits for ChinaRank.
    ASSERT_TRUE(WaitUntil([&] { return window->groupsDone() == 3; }));
    QTest::qWait(30);
    EXPECT_EQ(window->groupsDone(), 3);
    EXPECT_FALSE(command1->isEnabled());
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(slotText(Slot::ChinaRank), QStringLiteral("..."));
    EXPECT_EQ(slotText(Slot::YoudaoIndexed), ExpectedValue(kDomain, Slot::YoudaoIndexed));

    gate->open();
    ASSERT_TRUE(WaitUntil([&] { return command1->isEnabled(); }));
    EXPECT_EQ(window->groupsDone(), 4);
    EXPECT_TRUE(window->queryDone());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(timer1->isActive());
    expectSlots(ExpectedMetrics(kDomain));
    // Typing now replaces the domain.
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_EQ(combo->lineEdit()->selectedText(), kDomain);
}

TEST_F(QueryCycleTest, FailingPagesStillComplete) {
    combo->setEditText(QStringLiteral("nothing.example"));  // no page served: 404 everywhere
    runQuery();
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const Slot slot = Slot(k);
        // A failed PageRank lookup leaves its slot as the reset left it.
        EXPECT_EQ(slotText(slot),
                  slot == Slot::PageRank ? QStringLiteral("...") : QStringLiteral("X"))
            << SlotObjectName(Slot(k)).toStdString();
    }
    EXPECT_TRUE(window->queryDone());
}

TEST_F(QueryCycleTest, EnterInTheAddressBoxStartsAQueryWithoutAddingToTheList) {
    const QString typed = QStringLiteral("typed.example");
    site.serve(typed);
    // The first domain is selected at start: what is typed replaces it.
    QTest::keyClicks(combo->lineEdit(), typed);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(command1->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return command1->isEnabled() && window->queryDone(); }));
    expectSlots(ExpectedMetrics(typed));
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), kDomain);
    EXPECT_EQ(combo->currentText(), typed);
}

TEST_F(QueryCycleTest, PromptTextIsClearedAndNothingElseHappens) {
    runQuery();
    site.main().clearRequests();
    combo->setEditText(QStringLiteral("请输入需要查询的URL"));
    QTest::mouseClick(command1, Qt::LeftButton);
    EXPECT_EQ(combo->currentText(), QString());
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_TRUE(command1->isEnabled());
    EXPECT_FALSE(timer1->isActive());
    QTest::qWait(50);
    expectSlots(ExpectedMetrics(kDomain));
    EXPECT_EQ(site.main().totalHits(), 0);
}

TEST_F(QueryCycleTest, EmptyAddressAsksNothing) {
    site.serve(QString());
    runQuery();
    const SiteMetrics before = window->slotTexts();
    site.main().clearRequests();
    site.youdao().clearRequests();
    combo->setEditText(QString());
    QTest::mouseClick(command1, Qt::LeftButton);
    EXPECT_TRUE(command1->isEnabled());
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_FALSE(timer1->isActive());
    EXPECT_TRUE(combo->hasFocus());
    QTest::qWait(50);
    ASSERT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }));
    EXPECT_EQ(window->slotTexts(), before);
    EXPECT_EQ(site.main().totalHits(), 0);
    EXPECT_EQ(site.youdao().totalHits(), 0);
}

// A web address pasted into the box is asked for as its host, which the box then
// shows; the status line says so.
TEST_F(QueryCycleTest, APastedWebAddressIsQueriedAsItsHost) {
    const QString pasted = QStringLiteral("https://www.example.com/path");
    const QString host = QStringLiteral("www.example.com");
    site.serve(host);
    combo->setEditText(pasted);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo->currentText(), host);
    const QString note =
        QStringLiteral("已按网址https://www.example.com/path中的域名www.example.com查询");
    EXPECT_TRUE(window->statusLineText().contains(note)) << window->statusLineText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return command1->isEnabled() && window->queryDone(); }));
    expectSlots(ExpectedMetrics(host));
    EXPECT_TRUE(window->statusLineText().contains(note)) << window->statusLineText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return window->queryCycle().isSettled(); }));
    const std::optional<QString> text = reference::ReadHistoryText(dir.path());
    ASSERT_TRUE(text);
    EXPECT_EQ(reference::ListHistoryDomains(*text), QStringList{host});
}

TEST_F(QueryCycleTest, LateLookupOfAnEarlierAddressNeverLandsInTheNextQuery) {
    auto gate = std::make_shared<Gate>();
    gates.push_back(gate);
    site.holdPageRank(QString(), QStringLiteral("9:late"), gate);
    combo->setEditText(QString());
    window->LookupPageRank();

    combo->setEditText(kDomain);
    runQuery();
    gate->open();
    ASSERT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }));
    QTest::qWait(20);
    EXPECT_EQ(slotText(Slot::PageRank), ExpectedValue(kDomain, Slot::PageRank));
}

// The window's messages follow the locale: its captions and labels stay Chinese, the
// message of a box is English outside a Chinese locale.
TEST_F(QueryCycleTest, MessagesFollowTheLocale) {
    auto* command3 = child<QPushButton>("Command3");
    const std::pair<QLocale, QString> locales[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QStringLiteral("No domain has been queried yet")},
        {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("你尚未查询域名")},
    };
    for (const auto& [locale, text] : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        ASSERT_TRUE(InstallMessageTranslations(*qApp));
        seams.messages.clear();
        QTest::mouseClick(command3, Qt::LeftButton);
        ASSERT_EQ(seams.messages.size(), 1u);
        EXPECT_EQ(seams.messages[0].text, text);
        EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Orvex站长工具箱"));
        EXPECT_EQ(child<QPushButton>("Command3")->text(), QStringLiteral("复制结果"));
    }
}

TEST_F(QueryCycleTest, ReportRefusesBeforeTheFirstCompletedQuery) {
    auto* command3 = child<QPushButton>("Command3");
    QTest::mouseClick(command3, Qt::LeftButton);
    ASSERT_EQ(seams.messages.size(), 1u);
    EXPECT_EQ(seams.messages[0].caption, QStringLiteral("Orvex站长工具箱"));
    EXPECT_EQ(seams.messages[0].text, QStringLiteral("你尚未查询域名"));
    EXPECT_EQ(seams.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(topLevel("Form2"), nullptr);

    // A query that is still running does not count.
    std::shared_ptr<Gate> gate = holdChinaRank(kDomain);
    QTest::mouseClick(command1, Qt::LeftButton);
    QTest::mouseClick(command3, Qt::LeftButton);
    EXPECT_EQ(seams.messages.size(), 2u);
    EXPECT_EQ(topLevel("Form2"), nullptr);
    gate->open();
    ASSERT_TRUE(WaitUntil([&] { return window->queryDone(); }));
}

TEST_F(QueryCycleTest, ReportOpensModallyAfterAQueryAlsoWhileTheNextRuns) {
    runQuery();
    std::shared_ptr<Gate> gate = holdChinaRank(kDomain);
    QTest::mouseClick(command1, Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>("Command3"), Qt::LeftButton);
    EXPECT_TRUE(seams.messages.empty());
    QWidget* form2 = topLevel("Form2");
    ASSERT_TRUE(form2);
    EXPECT_EQ(form2->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(form2->testAttribute(Qt::WA_DeleteOnClose));
    form2->close();
    gate->open();
    ASSERT_TRUE(WaitUntil([&] { return command1->isEnabled(); }));
}

TEST_F(QueryCycleTest, AutoSaveOffWritesNoHistory) {
    child<QCheckBox>("Check2")->click();
    ASSERT_FALSE(child<QCheckBox>("Check2")->isChecked());
    runQuery();
    drainFileThread();
    EXPECT_FALSE(QFile::exists(HistoryPath(dir.path())));
}

TEST_F(QueryCycleTest, AutoSaveOnWritesTheDomainsHistory) {
    runQuery();
    drainFileThread();
    const std::optional<QString> text = reference::ReadHistoryText(dir.path());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("[q.example]"))) << text->toStdString();
    EXPECT_TRUE(text->contains(ExpectedValue(kDomain, Slot::BaiduIndexed))) << text->toStdString();
}

}  // namespace
}  // namespace orvex::test
