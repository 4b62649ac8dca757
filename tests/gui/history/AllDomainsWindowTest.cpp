// The window "全部域名" under the offscreen platform: one row per domain with its
// figures and changes, falls marked, sorting by a column, the domain filter and the
// "只看下降" switch, a double click that opens the history window on the domain, the
// close keys, the window's ways in, and its export of the whole history.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/base/DateText.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "gui/history/AllDomainsWindow.h"
#include "gui/history/HistoryWindow.h"
#include "support/ChildNamed.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"
#include "support/ScopedEnv.h"

namespace orvex::test {
namespace {

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* w : words) list.append(QString::fromUtf8(w));
    return list;
}

// Baidu's field first; the other engines the same every day.
QByteArray Line(const char* date, const char* baidu) {
    return QByteArray(date) + '=' + baidu + "|200/20|X/X|5/5|5/5|5/5|5/5|900\r\n";
}

// down.example lost half its Baidu pages overnight, slow.example a tenth, gap.example
// has a gap today, new.example one day only.
const QByteArray kHistory =
    "[down.example]\r\n" + Line("2011-2-24", "1000/50") + Line("2011-2-25", "500/50") +
    "[slow.example]\r\n" + Line("2011-2-24", "1000/50") + Line("2011-2-25", "900/50") +
    "[gap.example]\r\n" + Line("2011-2-24", "1000/50") + Line("2011-2-25", "X/X") +
    "[new.example]\r\n" + Line("2011-2-25", "300/3");

// Baidu's columns: indexed pages, then the change against the previous day.
constexpr int kBaiduIndexed = 2;
constexpr int kBaiduDay = 3;

class AllDomainsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_data.isValid() && m_home.isValid() && m_tmp.isValid());
        m_seams.answerOk = true;
        put(kHistory);
    }
    void TearDown() override {
        delete m_history.data();
        delete m_window.data();
        settle();
    }
    void put(const QByteArray& bytes) {
        QFile f(m_data.path() + QStringLiteral("/history.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void settle() {
        bool done = false;
        RunSerial([&done] { PostTo(qApp, [&done] { done = true; }); });
        ASSERT_TRUE(WaitUntil([&] { return done; }));
    }
    AllDomainsWindow* open() {
        m_window = new AllDomainsWindow(m_data.path());
        m_window->show();
        EXPECT_TRUE(WaitUntil([&] { return m_window->loaded(); }));
        return m_window;
    }
    template <typename T>
    T* child(const char* name) const {
        return ChildNamed<T>(m_window, name);
    }
    QTableView* table() const { return child<QTableView>("TableDomains"); }
    QAbstractItemModel* model() const { return table()->model(); }
    QString text(int row, int column) const {
        return model()->index(row, column).data().toString();
    }
    QStringList domains() const {
        QStringList list;
        for (int r = 0; r < model()->rowCount(); ++r) list.append(text(r, 0));
        return list;
    }

    QTemporaryDir m_data;
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
    ScopedEnv m_homeEnv{"HOME", m_home.path()};
    ScopedEnv m_configEnv{"XDG_CONFIG_HOME", m_home.path() + QStringLiteral("/.config")};
    ScopedEnv m_tmpEnv{"TMPDIR", m_tmp.path()};
    RecordingSeams m_seams;
    QPointer<AllDomainsWindow> m_window;
    QPointer<HistoryWindow> m_history;
};

TEST_F(AllDomainsWindowTest, OneRowPerDomainWithItsFiguresAndChanges) {
    open();
    EXPECT_EQ(m_window->windowTitle(), QString::fromUtf8("全部域名"));
    EXPECT_EQ(domains(), Words({"down.example", "slow.example", "gap.example", "new.example"}));
    EXPECT_EQ(model()->headerData(kBaiduIndexed, Qt::Horizontal).toString(),
              QString::fromUtf8("百度收录"));
    EXPECT_EQ(text(0, 1), QStringLiteral("2011-2-25"));
    EXPECT_EQ(text(0, kBaiduIndexed), QStringLiteral("500"));
    EXPECT_EQ(text(0, kBaiduDay), QStringLiteral("-500 (-50.0%)"));
    EXPECT_EQ(text(1, kBaiduDay), QStringLiteral("-100 (-10.0%)"));
    // A gap today: no figure, no change, nothing marked.
    EXPECT_EQ(text(2, kBaiduIndexed), QString());
    EXPECT_EQ(text(2, kBaiduDay), QString());
    EXPECT_FALSE(model()->index(2, kBaiduDay).data(Qt::ForegroundRole).isValid());
    // A new domain: its figure, no change.
    EXPECT_EQ(text(3, kBaiduIndexed), QStringLiteral("300"));
    EXPECT_EQ(text(3, kBaiduDay), QString());
    // Falls in red; the one beyond the threshold (20 %) also on a pale ground.
    EXPECT_TRUE(model()->index(0, kBaiduDay).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(model()->index(0, kBaiduDay).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model()->index(1, kBaiduDay).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model()->index(1, kBaiduDay).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(model()
                    ->index(0, kBaiduDay)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("2011-2-24")));
}

TEST_F(AllDomainsWindowTest, ATitleClickSortsAndDomainsWithoutAFigureStayLast) {
    open();
    QHeaderView* header = table()->horizontalHeader();
    header->setSortIndicator(kBaiduDay, Qt::AscendingOrder);
    EXPECT_EQ(domains(), Words({"down.example", "slow.example", "gap.example", "new.example"}));
    header->setSortIndicator(kBaiduDay, Qt::DescendingOrder);
    EXPECT_EQ(domains().mid(0, 2), Words({"slow.example", "down.example"}));
    header->setSortIndicator(kBaiduIndexed, Qt::DescendingOrder);
    EXPECT_EQ(domains(), Words({"slow.example", "down.example", "new.example", "gap.example"}));
    header->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(domains(), Words({"down.example", "gap.example", "new.example", "slow.example"}));
}

TEST_F(AllDomainsWindowTest, TheFilterAndTheFallsSwitchKeepTheRowsAsked) {
    open();
    child<QLineEdit>("TextFilter")->setText(QStringLiteral("LOW."));  // regardless of case
    EXPECT_EQ(domains(), Words({"slow.example"}));
    child<QLineEdit>("TextFilter")->clear();
    child<QCheckBox>("CheckFallsOnly")->setChecked(true);
    EXPECT_EQ(domains(), Words({"down.example"}));  // a fall of 20 % at least; a gap is none
    child<QDoubleSpinBox>("SpinThreshold")->setValue(10);
    EXPECT_EQ(domains(), Words({"down.example", "slow.example"}));
    child<QLineEdit>("TextFilter")->setText(QStringLiteral("slow"));
    EXPECT_EQ(domains(), Words({"slow.example"}));
    child<QCheckBox>("CheckFallsOnly")->setChecked(false);
    child<QLineEdit>("TextFilter")->clear();
    EXPECT_EQ(model()->rowCount(), 4);
}

TEST_F(AllDomainsWindowTest, ADoubleClickOpensTheHistoryWindowOnTheDomain) {
    open();
    table()->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);  // slow, new, gap, down
    ASSERT_EQ(text(1, 0), QStringLiteral("new.example"));
    const QRect cell = table()->visualRect(model()->index(1, 0));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    m_history = m_window->findChild<HistoryWindow*>();
    ASSERT_TRUE(m_history);
    settle();
    EXPECT_EQ(m_history->findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(),
              QStringLiteral("new.example"));
    auto* grid = m_history->findChild<QTableWidget*>(QStringLiteral("MS1"));
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("300/3"));
}

TEST_F(AllDomainsWindowTest, TheCloseKeysCloseIt) {
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        open();
        QApplication::setActiveWindow(m_window);
        QTest::keySequence(m_window, key);
        ASSERT_TRUE(WaitUntil([&] { return m_window.isNull(); })) << key.toString().toStdString();
    }
}

TEST_F(AllDomainsWindowTest, TheHistoryWindowOpensIt) {
    m_history = new HistoryWindow(m_data.path());
    m_history->show();
    settle();
    m_history->findChild<QPushButton*>(QStringLiteral("CommandAllDomains"))->click();
    m_window = m_history->findChild<AllDomainsWindow*>();
    ASSERT_TRUE(m_window);
    ASSERT_TRUE(WaitUntil([&] { return m_window->loaded(); }));
    EXPECT_EQ(model()->rowCount(), 4);
}

TEST_F(AllDomainsWindowTest, ManyDomainsArriveInGroupsAndAllAreShown) {
    QByteArray big;
    for (int i = 0; i < 2500; ++i)
        big += "[d" + QByteArray::number(i) + ".example]\r\n" + Line("2011-2-24", "100/1") +
               Line("2011-2-25", i % 2 ? "50/1" : "100/1");
    put(big);
    open();
    EXPECT_EQ(model()->rowCount(), 2500);
    EXPECT_EQ(text(2499, 0), QStringLiteral("d2499.example"));
    child<QCheckBox>("CheckFallsOnly")->setChecked(true);
    EXPECT_EQ(model()->rowCount(), 1250);
}

TEST_F(AllDomainsWindowTest, AHistoryThatCannotBeReadSaysSo) {
    QFile::remove(m_data.path() + QStringLiteral("/history.txt"));
    ASSERT_TRUE(QDir(m_data.path()).mkdir(QStringLiteral("history.txt")));
    m_window = new AllDomainsWindow(m_data.path());
    QString told;
    QObject::connect(m_window, &AllDomainsWindow::readFailed, [&](const QString& m) { told = m; });
    m_window->show();
    ASSERT_TRUE(WaitUntil([&] { return m_window->loaded(); }));
    EXPECT_TRUE(told.contains(QStringLiteral("history.txt"))) << told.toStdString();
    EXPECT_EQ(child<QLabel>("LabelCount")->text(), told);
    EXPECT_EQ(model()->rowCount(), 0);
}

TEST_F(AllDomainsWindowTest, ExportWritesTheWholeHistoryAndHandsItOn) {
    SetClockForTesting([] { return QDateTime(QDate(2026, 12, 23), QTime(10, 0)); });
    open();
    child<QPushButton>("CommandExportAll")->click();
    ASSERT_TRUE(
        WaitUntil([&] { return !m_seams.openedFiles.isEmpty() || !m_seams.messages.empty(); }));
    SetClockForTesting({});
    ASSERT_EQ(m_seams.openedFiles.size(), 1);
    EXPECT_TRUE(m_seams.messages.empty());
    EXPECT_EQ(m_seams.openedFiles[0],
              m_home.path() + QString::fromUtf8("/Documents/orvex-全部域名-2026-12-23.xlsx"));
    EXPECT_GT(QFile(m_seams.openedFiles[0]).size(), 0);
    EXPECT_TRUE(WaitUntil([&] { return child<QPushButton>("CommandExportAll")->isEnabled(); }));
}

}  // namespace
}  // namespace orvex::test
