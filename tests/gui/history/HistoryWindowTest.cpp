// The history window under the offscreen platform: the list, the table, delete and
// export, with the message boxes answered through the seams.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "core/base/DataDirLock.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/history/Export.h"
#include "core/history/HistoryFile.h"
#include "core/history/HistorySaves.h"
#include "gui/history/HistoryWindow.h"
#include "gui/history/TrendChart.h"
#include "gui/kit/UiFont.h"
#include "gui/kit/UiSeams.h"
#include "support/ChildNamed.h"
#include "support/GridTexts.h"
#include "support/HistoryExample.h"
#include "support/HistoryTextReference.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex {
namespace {

using FakeSeams = test::RecordingSeams;

const QByteArray kExample = test::kWorkedExampleFile;

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override { m_seams.answerOk = true; }
    void TearDown() override {
        delete m_window.data();
        settle();
        SetUiSeams(nullptr);
    }

    QString home() const { return m_dir.path(); }
    QString historyPath() const { return home() + QStringLiteral("/history.txt"); }
    void put(const QByteArray& bytes) {
        QFile f(historyPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray fileBytes() const {
        QFile f(historyPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Everything the window has handed to the file thread has come back and been shown:
    // the file thread runs in order, and its results arrive on the window thread in order.
    void settle() {
        bool done = false;
        RunSerial([&done] { PostTo(qApp, [&done] { done = true; }); });
        ASSERT_TRUE(test::WaitUntil([&] { return done; }));
    }

    HistoryWindow* open() {
        m_window = new HistoryWindow(home());
        m_window->show();
        settle();
        return m_window;
    }
    template <typename T>
    T* child(const char* name) const {
        return test::ChildNamed<T>(m_window, name);
    }
    QComboBox* domainList() const { return child<QComboBox>("Combo1"); }
    QTableWidget* grid() const { return child<QTableWidget>("MS1"); }
    QString cell(int r, int c) const {
        const QTableWidgetItem* item = grid()->item(r, c);
        return item ? item->text() : QString();
    }
    QStringList row(int r) const {
        QStringList texts;
        for (int c = 0; c < grid()->columnCount(); ++c) texts.append(cell(r, c));
        return texts;
    }
    TrendChartView* chart() const { return m_window->findChild<TrendChartView*>(); }
    QStringList domains() const {
        QStringList list;
        for (int i = 0; i < domainList()->count(); ++i) list.append(domainList()->itemText(i));
        return list;
    }
    void click(const char* button) {
        child<QPushButton>(button)->click();
        settle();
    }
    bool deleteEnabled() const { return child<QPushButton>("Command3")->isEnabled(); }
    // Opens the window and lets the first table's texts arrive, no further: a table
    // longer than the view has its rows in view, the others still to come.
    void openMidFill() {
        m_window = new HistoryWindow(home());
        m_window->show();
        test::WaitForFileThread();
        QCoreApplication::sendPostedEvents();
    }
    void chooseDomain(int index) {
        domainList()->setCurrentIndex(index);
        Q_EMIT domainList()->activated(index);
    }
    // The table as the window shows a domain of the file once its fill is complete.
    TextGrid expectedTable(const QByteArray& file, const char* domain) const {
        return HistoryGrid(
            reference::DomainHistoryRows(QString::fromLatin1(file), QString::fromLatin1(domain)));
    }
    void expectTable(const TextGrid& expected) const {
        ASSERT_EQ(grid()->rowCount(), int(expected.size()));
        const TextGrid shown = test::GridTexts(grid());
        for (std::size_t r = 0; r < expected.size(); ++r) {
            ASSERT_EQ(shown[r].join(u'|').toStdString(), expected[r].join(u'|').toStdString())
                << "row " << r;
            ASSERT_EQ(grid()->rowHeight(int(r)), 27) << "row " << r;
        }
        // The row numbers are not cut: the column fits the largest.
        const QString largest = QString::number(expected.size() - 1);
        EXPECT_GE(grid()->columnWidth(0), grid()->fontMetrics().horizontalAdvance(largest) + 6);
    }

    QTemporaryDir m_dir;
    FakeSeams m_seams;
    QPointer<HistoryWindow> m_window;
};

QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list.append(QString::fromUtf8(t));
    return list;
}

TEST_F(HistoryWindowTest, IsBuiltWithItsControlsAndTheirTexts) {
    HistoryWindow* w = open();
    EXPECT_EQ(w->objectName(), QStringLiteral("Form4"));
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("查看历史"));
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(child<QLabel>("Label1")->text(), QStringLiteral("http://"));
    EXPECT_EQ(child<QLabel>("Label2")->text(), QString::fromUtf8("每日保存一次"));
    EXPECT_EQ(child<QPushButton>("Command1")->text(), QString::fromUtf8("查询"));
    EXPECT_EQ(child<QPushButton>("Command2")->text(), QString::fromUtf8("导出"));
    EXPECT_EQ(child<QPushButton>("Command3")->text(), QString::fromUtf8("删除"));
    EXPECT_NE(child<QPushButton>("Command1")->geometry(),
              child<QPushButton>("Command2")->geometry());
    EXPECT_FALSE(domainList()->isEditable());
    for (const char* name : {"Label1", "Combo1"}) {
        const QFont f = child<QWidget>(name)->font();
        EXPECT_EQ(f.family(), InterfaceFamily()) << name;
        EXPECT_DOUBLE_EQ(f.pointSizeF(), 15.75) << name;
        EXPECT_TRUE(f.bold()) << name;
    }
    const QFont note = child<QLabel>("Label2")->font();
    EXPECT_DOUBLE_EQ(note.pointSizeF(), 10.5);
    EXPECT_TRUE(note.bold());
    auto* shape = child<QFrame>("Shape1");
    EXPECT_EQ(shape->lineWidth(), 2);
    EXPECT_EQ(shape->palette().color(QPalette::WindowText), QColor(0, 192, 192));

    QTableWidget* g = grid();
    EXPECT_EQ(g->columnCount(), 11);
    EXPECT_EQ(g->columnWidth(0), 20);
    for (int c = 1; c < 11; ++c) {
        EXPECT_EQ(g->columnWidth(c), 87) << c;
        EXPECT_EQ(g->item(0, c)->textAlignment(), int(Qt::AlignCenter)) << c;
    }
    EXPECT_EQ(g->rowHeight(0), 27);
    EXPECT_EQ(row(0), Texts({"", "日期", "百度", "谷歌", "雅虎", "搜狗", "搜搜", "必应", "有道",
                             "360搜索", "ALEAX"}));
}

TEST_F(HistoryWindowTest, WithoutAHistoryFileTheTableHasOneEmptyRowNumberedOne) {
    open();
    EXPECT_EQ(domainList()->count(), 0);
    EXPECT_EQ(domainList()->currentIndex(), -1);
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), QString());
    EXPECT_EQ(row(1), Texts({"1", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(QFile::exists(historyPath()));
}

// A line written before 360搜索 beside one written now: the old one shows an empty cell
// under 360搜索 and the Alexa rank where it always was; the chart's 360搜索 line has the
// new day alone.
TEST_F(HistoryWindowTest, EightAndNineFieldLinesShowSideBySide) {
    put("[a.example]\r\n"
        "2011-2-24=152/38|221/45|X/X|98/12|110/20|64/9|30/5|812\r\n"
        "2011-2-25=154/41|223/47|X/X|99/12|114/21|65/9|31/6|799|17/3\r\n");
    open();
    EXPECT_EQ(row(1), Texts({"1", "2011-2-24", "152/38", "221/45", "X/X", "98/12", "110/20", "64/9",
                             "30/5", "", "812"}));
    EXPECT_EQ(row(2), Texts({"2", "2011-2-25", "154/41", "223/47", "X/X", "99/12", "114/21", "65/9",
                             "31/6", "17/3", "799"}));
    ASSERT_TRUE(test::WaitUntil([&] { return chart()->trend().days.size() == 2; }));
    const Trend& trend = chart()->trend();
    EXPECT_EQ(trend.days[0].indexed[EngineIndex(Engine::So360)], QString());
    EXPECT_EQ(trend.days[1].indexed[EngineIndex(Engine::So360)], QStringLiteral("17"));
    EXPECT_EQ(trend.days[0].alexa, QStringLiteral("812"));
    EXPECT_EQ(trend.days[1].alexa, QStringLiteral("799"));
}

TEST_F(HistoryWindowTest, OpensOnTheFirstDomainsTable) {
    put(kExample);
    open();
    EXPECT_EQ(domains(), Texts({"shop.example", "blog.example"}));
    EXPECT_EQ(domainList()->currentIndex(), 0);
    ASSERT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("0"));
    EXPECT_EQ(row(1), Texts({"1", "2011-2-24", "152/38", "221/45", "X/X", "98/12", "110/20", "64/9",
                             "30/5", "17/3", "812"}));
    EXPECT_EQ(row(2), Texts({"2", "2011-2-25", "154/41", "223/47", "X/X", "99/12", "114/21", "65/9",
                             "31/6", "18/3", "799"}));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(grid()->rowHeight(r), 27);
    EXPECT_EQ(grid()->item(1, 1)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_TRUE(child<QPushButton>("Command3")->isEnabled());
}

TEST_F(HistoryWindowTest, ChoosingAShorterDomainLeavesNothingOfTheLongerTable) {
    QByteArray text = "[ten.example]\r\n";
    for (int d = 1; d <= 10; ++d)
        text += "2011-3-" + QByteArray::number(d) + "=1/1|2/2|3/3|4/4|5/5|6/6|7/7|8\r\n";
    text += "[three.example]\r\n";
    for (int d = 1; d <= 3; ++d) text += "2011-4-" + QByteArray::number(d) + "=a\r\n";
    put(text);
    open();
    ASSERT_EQ(grid()->rowCount(), 11);

    // A choice in the list shows its table at once: no button press.
    domainList()->setFocus();
    QTest::keyClick(domainList(), Qt::Key_Down);
    settle();
    EXPECT_EQ(domainList()->currentText(), QStringLiteral("three.example"));
    ASSERT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(cell(0, 0), QStringLiteral("0"));
    EXPECT_EQ(row(1), Texts({"1", "2011-4-1", "a", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(row(3), Texts({"3", "2011-4-3", "a", "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(child<QPushButton>("Command3")->isEnabled());
}

TEST_F(HistoryWindowTest, EveryActionReadsTheFileAfresh) {
    put(kExample);
    open();
    // A save while the window is open: shown once "查询" is pressed.
    put(QByteArray(kExample).replace("2011-2-25=154", "2011-2-25=999"));
    click("Command1");
    EXPECT_EQ(cell(2, 2), QStringLiteral("999/41"));
    // The chosen domain is gone from the file: only the title row.
    put("[blog.example]\r\n2011-2-25=1\r\n");
    click("Command1");
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("0"));
}

TEST_F(HistoryWindowTest, CancelInTheDeleteQuestionChangesNothing) {
    put(kExample);
    open();
    m_seams.answerOk = false;
    click("Command3");
    ASSERT_EQ(m_seams.boxes.size(), 1u);
    EXPECT_EQ(m_seams.boxes[0].caption, QString::fromUtf8("询问"));
    EXPECT_EQ(m_seams.boxes[0].text, QString::fromUtf8("确定删除shop.example的历史数据?"));
    EXPECT_EQ(m_seams.boxes[0].icon, MessageIcon::Question);
    EXPECT_TRUE(m_seams.boxes[0].question);
    // Enter in the question keeps the data: Cancel is its default.
    EXPECT_EQ(m_seams.boxes[0].defaultAnswer, DefaultAnswer::Cancel);
    EXPECT_EQ(fileBytes(), kExample);
    EXPECT_EQ(domains(), Texts({"shop.example", "blog.example"}));
    EXPECT_EQ(grid()->rowCount(), 3);
}

TEST_F(HistoryWindowTest, DeletingAMiddleSectionJoinsItsNeighbours) {
    put("[a.example]\r\nd=1\r\n\r\n[b.example]\r\nd=2\r\n[c.example]\r\nd=3\r\n\r\n");
    open();
    domainList()->setFocus();
    QTest::keyClick(domainList(), Qt::Key_Down);
    settle();
    ASSERT_EQ(domainList()->currentText(), QStringLiteral("b.example"));
    click("Command3");
    EXPECT_EQ(fileBytes(), QByteArray("[a.example]\r\nd=1\r\n[c.example]\r\nd=3\r\n\r\n"));
    EXPECT_EQ(domains(), Texts({"a.example", "c.example"}));
    EXPECT_EQ(domainList()->currentIndex(), 0);
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(row(1), Texts({"1", "d", "1", "", "", "", "", "", "", "", ""}));
    EXPECT_TRUE(child<QPushButton>("Command3")->isEnabled());
}

TEST_F(HistoryWindowTest, DeletingTheOnlyDomainLeavesTheTitleRowAndAFileOfLineBreaks) {
    put("[shop.example]\r\n2011-2-24=1\r\n\r\n");
    open();
    click("Command3");
    EXPECT_EQ(fileBytes(), QByteArray("\r\n"));
    EXPECT_EQ(domainList()->count(), 0);
    EXPECT_EQ(domainList()->currentIndex(), -1);
    ASSERT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("0"));
}

// A table longer than the view: the rows in view go in first, the others after them,
// wherever the view was scrolled to in the table before.
// The window may be resized, the table and its chart following; a table opens on its
// newest day, at its end.
TEST_F(HistoryWindowTest, ResizesAndOpensOnTheNewestDay) {
    constexpr int kDays = 400;
    put(test::LongHistorySection("long.example", kDays, "a"));
    HistoryWindow* w = open();
    ASSERT_TRUE(test::WaitUntil([&] { return deleteEnabled(); }));
    EXPECT_LT(w->minimumWidth(), w->maximumWidth());
    EXPECT_LT(w->minimumHeight(), w->maximumHeight());
    const QRect last = grid()->visualItemRect(grid()->item(kDays, 1));
    EXPECT_TRUE(grid()->viewport()->rect().contains(last)) << last.y();
    EXPECT_EQ(grid()->verticalScrollBar()->value(), grid()->verticalScrollBar()->maximum());

    const QSize before = grid()->parentWidget()->size();
    w->resize(w->width() + 200, w->height() + 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->parentWidget()->size(), before + QSize(200, 100));
    EXPECT_EQ(grid()->parentWidget()->geometry().right(), w->width() - 7);
}

TEST_F(HistoryWindowTest, ALongTableIsCompleteWhereverTheViewWas) {
    struct Case {
        int firstDays;
        int scrollTo;  // the row the view shows at its top before the second table
        int secondDays;
    };
    const Case cases[] = {
        {500, 0, 500}, {500, 250, 500}, {500, 480, 30}, {500, 480, 1000}, {30, 0, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstDays << " days, row " << c.scrollTo
                                        << " at the top, then " << c.secondDays << " days");
        const QByteArray file = test::LongHistorySection("first.example", c.firstDays, "a") +
                                test::LongHistorySection("second.example", c.secondDays, "b");
        put(file);
        delete m_window.data();
        open();
        ASSERT_TRUE(test::WaitUntil([&] { return deleteEnabled(); }));
        expectTable(expectedTable(file, "first.example"));
        grid()->verticalScrollBar()->setValue(c.scrollTo);
        ASSERT_EQ(grid()->rowAt(0), c.scrollTo);

        chooseDomain(1);
        ASSERT_TRUE(test::WaitUntil([&] { return deleteEnabled(); }));
        expectTable(expectedTable(file, "second.example"));
        EXPECT_EQ(chart()->trend().days.size(), std::size_t(c.secondDays));
    }
}

// Another domain chosen before the first domain's long table is complete: the second
// table replaces it, and nothing of the first is left in the table or in the chart,
// which is drawn only from a complete table.
TEST_F(HistoryWindowTest, AnotherDomainChosenWhileALongTableFillsEndsWithItsTableAlone) {
    struct Case {
        int firstDays;
        int secondDays;
    };
    for (const Case& c : {Case{1000, 1000}, Case{1000, 30}, Case{300, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.firstDays << " days, then " << c.secondDays);
        const QByteArray file = test::LongHistorySection("first.example", c.firstDays, "a") +
                                test::LongHistorySection("second.example", c.secondDays, "b");
        put(file);
        delete m_window.data();
        openMidFill();
        // The first table is in pieces: it opens on its newest days, and its first
        // row is still to come.
        ASSERT_EQ(grid()->rowCount(), c.firstDays + 1);
        ASSERT_NE(cell(c.firstDays, 1), QString());
        ASSERT_EQ(cell(1, 1), QString());
        EXPECT_FALSE(deleteEnabled());

        // The second table arrives before any more of the first.
        chooseDomain(1);
        test::WaitForFileThread();
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(test::WaitUntil([&] {
            const std::size_t days = chart()->trend().days.size();
            EXPECT_TRUE(days == 0 || days == std::size_t(c.secondDays)) << days;
            return deleteEnabled();
        }));
        expectTable(expectedTable(file, "second.example"));
        const Trend& trend = chart()->trend();
        ASSERT_EQ(trend.days.size(), std::size_t(c.secondDays));
        EXPECT_EQ(trend.days.back().key, cell(c.secondDays, 1));
        EXPECT_EQ(trend.days.back().alexa, cell(c.secondDays, 10));
    }
}

// The window closed while its table fills (or before the table has come): the rest
// of the fill ends with the window.
TEST_F(HistoryWindowTest, ClosingTheWindowWhileALongTableFillsIsSafe) {
    put(test::LongHistorySection("first.example", 2000, "a"));
    for (bool tableIn : {true, false}) {
        SCOPED_TRACE(tableIn ? "while the table fills" : "before the table has come");
        if (tableIn) {
            openMidFill();
            ASSERT_FALSE(deleteEnabled());
        } else {
            m_window = new HistoryWindow(home());
            m_window->show();
        }
        m_window->close();  // deleted on close
        ASSERT_TRUE(test::WaitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return m_window.isNull();
        }));
        settle();
        // The event loop goes on with nothing of the window left to run.
        bool ran = false;
        QTimer::singleShot(20, [&ran] { ran = true; });
        ASSERT_TRUE(test::WaitUntil([&] { return ran; }));
    }
}

TEST_F(HistoryWindowTest, ADamagedFileIsShownAsFarAsItGoes) {
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) garbage.append(char((i * 131 + 7) % 256));
    put("\r\n[ok.example]\r\n2011-2-24=1|2\r\n[half\r\n" + garbage);
    open();
    ASSERT_GE(domainList()->count(), 2);
    EXPECT_EQ(domainList()->itemText(0), QStringLiteral("ok.example"));
    EXPECT_EQ(domainList()->itemText(1), QStringLiteral("half"));
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(row(1), Texts({"1", "2011-2-24", "1", "2", "", "", "", "", "", "", ""}));
    for (int i = 1; i < domainList()->count(); ++i) {
        domainList()->setCurrentIndex(i);
        click("Command1");
    }
}

// Another process holds the data directory's lock (an orvex-cli batch may, for up to a
// minute) while a save of this program waits for it, and the file thread with it. The
// window shows the file as it is at once, says that a save waits, and shows the saved
// domain once the save is written.
TEST_F(HistoryWindowTest, OpensAtOnceWhileAnotherProcessHoldsTheLock) {
    put(kExample);
    QProcess holder;  // util-linux's flock holds the lock until cat ends with its input
    holder.start(QStringLiteral("flock"), {DataDirLockPath(home()), QStringLiteral("cat")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(test::WaitUntil(
        [&] { return !DataDirLock::Acquire(home(), std::chrono::milliseconds(0)); }));

    SiteMetrics figures;
    figures.fill(QStringLiteral("7"));
    bool saved = false;
    QueueHistorySave(
        home(), QStringLiteral("new.example"), figures, {}, SaveTiming::Soon,
        [&saved](const FileResult& r) { PostTo(qApp, [&saved, ok = bool(r)] { saved = ok; }); });
    ASSERT_EQ(WaitingHistorySaves(home()), 1u);

    m_window = new HistoryWindow(home());
    m_window->show();
    auto* waiting = child<QLabel>("LabelSavesWaiting");
    // Far below the minute after which the waiting save would give up.
    ASSERT_TRUE(
        test::WaitUntil([&] { return grid()->rowCount() == 3 && !cell(2, 1).isEmpty(); }, 20000))
        << "the window waited for the lock";
    EXPECT_EQ(domains(),
              (QStringList{QStringLiteral("shop.example"), QStringLiteral("blog.example")}));
    EXPECT_EQ(cell(1, 1), QStringLiteral("2011-2-24"));
    EXPECT_TRUE(waiting->isVisible());
    EXPECT_TRUE(waiting->text().contains(QString::fromUtf8("还有1条查询结果正在等待写入历史文件")))
        << waiting->text().toStdString();
    EXPECT_FALSE(saved);

    // The holder lets go: the save is written, and the window shows it without a click.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    ASSERT_TRUE(test::WaitUntil(
        [&] { return saved && domains().contains(QStringLiteral("new.example")); }));
    EXPECT_FALSE(waiting->isVisible());
    EXPECT_EQ(domainList()->currentText(), QStringLiteral("shop.example"));  // the choice kept
}

}  // namespace
}  // namespace orvex
