#include <gtest/gtest.h>
#include <httplib.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <condition_variable>
#include <mutex>

#include "gui/kit/StateMark.h"
#include "gui/kit/UiSeams.h"
#include "gui/weight/WeightWindow.h"
#include "support/LoopbackServer.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"
#include "support/WeightPages.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The objectNames the window's summary labels must carry.
const std::pair<WeightLabel, const char*> kSummaryLabelNames[] = {
    {WeightLabel::Weight, "Label2"},      {WeightLabel::CountLine, "Label3"},
    {WeightLabel::TrafficLine, "Label4"}, {WeightLabel::SnapshotLine, "Label5"},
    {WeightLabel::IndexedLine, "Label6"},
};

class WeightWindowTest : public ::testing::Test {
protected:
    LoopbackServer aizhan;
    RecordingSeams seams;
    std::unique_ptr<WeightWindow> window;

    void SetUp() override {
        SetUiSeams(&seams);
        Endpoints ep = Endpoints::Defaults();
        ep.hosts[std::size_t(Endpoint::Aizhan)] = aizhan.hostPort();
        ep.hosts[std::size_t(Endpoint::Baidu)] = U("www.baidu.example");
        window = std::make_unique<WeightWindow>(ep);
        window->resize(780, 560);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        SetUiSeams(nullptr);
    }

    template <typename T>
    T* child(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QTreeWidget* list() { return child<QTreeWidget>("ListView1"); }
    QLineEdit* domainBox() { return child<QLineEdit>("Text1"); }
    QLineEdit* keywordCountBox() { return child<QLineEdit>("Text3"); }
    QPushButton* queryButton() { return child<QPushButton>("Command3"); }
    QLabel* summaryLabel(WeightLabel l) {
        for (const auto& [label, name] : kSummaryLabelNames)
            if (label == l) return child<QLabel>(name);
        return nullptr;
    }
    QString shown(WeightLabel l) { return summaryLabel(l)->text(); }
    QStringList headers() {
        QStringList h;
        for (int c = 0; c < list()->columnCount(); ++c) h << list()->headerItem()->text(c);
        return h;
    }
    std::array<QString, 6> row(int i) {
        std::array<QString, 6> cells;
        for (int c = 0; c < 6; ++c) cells[std::size_t(c)] = list()->topLevelItem(i - 1)->text(c);
        return cells;
    }

    void query(const QString& domain = U("a.example")) {
        domainBox()->setText(domain);
        QTest::mouseClick(queryButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([this] { return !window->isQueryRunning(); }));
        ASSERT_TRUE(queryButton()->isEnabled());
    }

    // A point in the viewport over column c (0-based) of row i (1-based).
    QPoint cellPoint(int i, int c) {
        const QRect r = list()->visualItemRect(list()->topLevelItem(i - 1));
        const QHeaderView* h = list()->header();
        return QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, r.center().y());
    }
    QPoint belowLastRow() {
        const int n = list()->topLevelItemCount();
        const int y =
            n == 0 ? 5 : list()->visualItemRect(list()->topLevelItem(n - 1)).bottom() + 10;
        return QPoint(60, y);
    }
    void moveTo(const QPoint& p) { QTest::mouseMove(list()->viewport(), p); }
};

TEST_F(WeightWindowTest, LoadsWithItsControlsAndAnEmptyList) {
    EXPECT_EQ(window->objectName(), U("Form17"));
    EXPECT_EQ(child<QLabel>("Label8")->text(), U("百度权重："));
    EXPECT_EQ(shown(WeightLabel::Weight), U("0"));
    EXPECT_TRUE(summaryLabel(WeightLabel::Weight)->font().bold());
    EXPECT_EQ(child<QLabel>("Label7")->text(), U("http://"));
    EXPECT_EQ(domainBox()->text(), U("www.baidu.example"));
    EXPECT_EQ(queryButton()->text(), U("查 询"));
    EXPECT_EQ(child<QPushButton>("Command4")->text(), U("返回其他"));
    for (const auto& [l, name] : kSummaryLabelNames) {
        ASSERT_NE(summaryLabel(l), nullptr) << name;
        EXPECT_EQ(summaryLabel(l)->textFormat(), Qt::PlainText) << name;
        if (l != WeightLabel::Weight) {
            EXPECT_EQ(shown(l), QString()) << name;
        }
    }
    EXPECT_EQ(keywordCountBox()->text(), U("10"));
    EXPECT_FALSE(keywordCountBox()->isVisible());
    EXPECT_FALSE(child<QPushButton>("Command1")->isVisible());
    EXPECT_FALSE(child<QPushButton>("Command2")->isVisible());
    EXPECT_EQ(child<QWidget>("Image39")->toolTip(), U("如果没有查询结果，请重新查询"));
    EXPECT_EQ(headers(), KeywordHeadersAtLoad());
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(list()->header()->sectionSize(c), kKeywordColumnWidths[std::size_t(c)]);
    EXPECT_EQ(list()->topLevelItemCount(), 0);

    QSignalSpy back(window.get(), &WeightWindow::backRequested);
    QTest::mouseClick(child<QPushButton>("Command4"), Qt::LeftButton);
    EXPECT_EQ(back.count(), 1);
}

TEST_F(WeightWindowTest, QueryFillsSummaryAndFifteenRowsWhileTheQueryButtonIsDisabled) {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    WeightPageContent content;
    content.keywordCount = U("1,200");
    content.entries = 200;
    const QByteArray page = WeightPage(content);
    aizhan.handle("/baidu/a.example", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return open; });
        res.set_content(page.toStdString(), "text/html");
    });
    domainBox()->setText(U("a.example"));
    QTest::mouseClick(queryButton(), Qt::LeftButton);
    EXPECT_FALSE(queryButton()->isEnabled());
    EXPECT_TRUE(window->isQueryRunning());
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    ASSERT_TRUE(WaitUntil([this] { return !window->isQueryRunning(); }));
    EXPECT_TRUE(queryButton()->isEnabled());

    EXPECT_EQ(shown(WeightLabel::Weight), U("3"));
    EXPECT_EQ(shown(WeightLabel::CountLine), U("共检查到1,200条"));
    EXPECT_EQ(shown(WeightLabel::TrafficLine), U("百度能给该站带来：1,200/IP"));
    EXPECT_EQ(shown(WeightLabel::SnapshotLine), U("百度快照：2011-2-24"));
    EXPECT_EQ(shown(WeightLabel::IndexedLine), U("百度收录共：5,000"));
    EXPECT_EQ(keywordCountBox()->text(), U("1,200"));
    EXPECT_EQ(headers(), KeywordHeadersAfterSetUp());
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(list()->header()->sectionSize(c), kKeywordColumnWidths[std::size_t(c)]);
    ASSERT_EQ(list()->topLevelItemCount(), 15);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(row(i), FilledRow(i)) << i;
    // The summary and the list are cut from one request.
    EXPECT_EQ(aizhan.hits("/baidu/a.example"), 1);
}

TEST_F(WeightWindowTest, RowCountFollowsTheKeywordCount) {
    const std::pair<const char*, int> cases[] = {{"0", 0},    {"120", 15}, {"1,200", 15},
                                                 {"abc", 15}, {"-5", 0},   {"4", 4}};
    for (const auto& [count, rows] : cases) {
        SCOPED_TRACE(count);
        WeightPageContent content;
        content.keywordCount = U(count);
        content.entries = 20;
        aizhan.page("/baidu/a.example", WeightPage(content));
        query();
        EXPECT_EQ(shown(WeightLabel::CountLine), U("共检查到") + U(count) + U("条"));
        ASSERT_EQ(list()->topLevelItemCount(), rows);
        if (rows > 0) {
            EXPECT_EQ(row(rows), FilledRow(rows));
        }
    }
}

// A page without keyword entries: every cell keeps its placeholder.
TEST_F(WeightWindowTest, PageWithoutEntriesKeepsThePlaceholders) {
    WeightPageContent content;
    content.keywordCount = U("5");
    content.entries = 0;
    aizhan.page("/baidu/a.example", WeightPage(content));
    query();
    ASSERT_EQ(list()->topLevelItemCount(), 5);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(row(i), PlaceholderRow(i));
}

TEST_F(WeightWindowTest, ToolTipFollowsThePointer) {
    WeightPageContent content;
    content.keywordCount = U("3");
    aizhan.page("/baidu/a.example", WeightPage(content));
    query();
    ASSERT_EQ(list()->topLevelItemCount(), 3);

    moveTo(cellPoint(3, 0));
    EXPECT_EQ(window->listToolTip(), U("3"));
    moveTo(cellPoint(1, 1));
    EXPECT_EQ(window->listToolTip(), KeywordOf(1) + U("  双击查看"));
    moveTo(cellPoint(2, 5));
    EXPECT_EQ(window->listToolTip(), TitleOf(2) + U("  双击查看"));
    // Exactly on the border between columns 1 and 2: left as it was.
    const QPoint border(list()->header()->sectionViewportPosition(1), cellPoint(1, 0).y());
    moveTo(border);
    EXPECT_EQ(window->listToolTip(), TitleOf(2) + U("  双击查看"));
    moveTo(belowLastRow());
    EXPECT_EQ(window->listToolTip(), QString());
}

TEST_F(WeightWindowTest, ToolTipShowsPageTextAsPlainText) {
    const QString page =
        U("<a rel=\"nofollow\">head</a><td align=\"right\">h</td>"
          "<a rel=\"nofollow\">&lt;b&gt;关键字</a><td>第1位</td><td align=\"right\">9</td>"
          "<td align=\"right\">8</td><a rel=\"nofollow\">t</a>"
          "累计找到 <span style=\"color:#F00\">1</span>");
    aizhan.page("/baidu/a.example", EncodeGbk(page));
    query();
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(row(1)[1], U("&lt;b&gt;关键字"));
    moveTo(cellPoint(1, 1));
    ASSERT_EQ(window->listToolTip(), U("&lt;b&gt;关键字  双击查看"));
    QHelpEvent help(QEvent::ToolTip, cellPoint(1, 1),
                    list()->viewport()->mapToGlobal(cellPoint(1, 1)));
    QCoreApplication::sendEvent(list()->viewport(), &help);
    // Shown escaped: the entity is printed as it stands, not turned into "<b>".
    EXPECT_TRUE(QToolTip::text().contains(U("&amp;lt;b&amp;gt;关键字")));
    QToolTip::hideText();
}

TEST_F(WeightWindowTest, DoubleClickOpensThePercentEncodedKeywordSearch) {
    const QString page =
        U("<a rel=\"nofollow\">head</a><td align=\"right\">h</td>"
          "<a rel=\"nofollow\">站长 工具&amp;tn=1#x</a><td>第1位</td><td align=\"right\">9</td>"
          "<td align=\"right\">8</td><a rel=\"nofollow\">t</a>"
          "累计找到 <span style=\"color:#F00\">1</span>");
    aizhan.page("/baidu/a.example", EncodeGbk(page));
    query();
    ASSERT_EQ(list()->topLevelItemCount(), 1);

    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, belowLastRow());
    EXPECT_TRUE(seams.opened.isEmpty());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cellPoint(1, 4));
    EXPECT_EQ(seams.opened,
              QStringList{U("http://www.baidu.example/s?wd=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(U("站长 工具&amp;tn=1#x")))});
    EXPECT_EQ(seams.opened.value(0),
              U("http://www.baidu.example/"
                "s?wd=%E7%AB%99%E9%95%BF%20%E5%B7%A5%E5%85%B7%26amp%3Btn%3D1%23x"));
}

TEST_F(WeightWindowTest, TextsWhosePageCouldNotBeReadSayWhy) {
    aizhan.fallback([](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("oops", "text/html");
    });
    query();
    const QString why = U("爱站返回错误（HTTP 500）");
    // The summary stays as it was, marked as an unread overview slot is, and says why.
    EXPECT_EQ(shown(WeightLabel::Weight), U("0"));
    for (const auto& [label, name] : kSummaryLabelNames) {
        EXPECT_EQ(summaryLabel(label)->toolTip(), why) << name;
        EXPECT_TRUE(summaryLabel(label)->property("troubled").toBool()) << name;
        EXPECT_EQ(summaryLabel(label)->palette().color(QPalette::WindowText), kFailedMarkColour)
            << name;
    }
    // The placeholders of the list too, in the same quiet colour.
    ASSERT_EQ(list()->topLevelItemCount(), 10);
    EXPECT_EQ(row(1), PlaceholderRow(1));
    for (int c = 0; c < kKeywordColumnCount; ++c)
        EXPECT_EQ(list()->topLevelItem(9)->foreground(c).color(), kFailedMarkColour) << c;
    moveTo(cellPoint(1, 1));
    EXPECT_EQ(window->listToolTip(), why + U("\n1  双击查看"));

    // A page that is read again takes the reasons away.
    WeightPageContent content;
    content.keywordCount = U("3");
    aizhan.page("/baidu/a.example", WeightPage(content));
    query();
    for (const auto& [label, name] : kSummaryLabelNames) {
        EXPECT_EQ(summaryLabel(label)->toolTip(), QString()) << name;
        EXPECT_FALSE(summaryLabel(label)->property("troubled").toBool()) << name;
    }
    // The weight gets its own red back.
    EXPECT_EQ(summaryLabel(WeightLabel::Weight)->palette().color(QPalette::WindowText),
              QColor(0xCC, 0x00, 0x00));
    EXPECT_EQ(list()->topLevelItem(0)->foreground(1).style(), Qt::NoBrush);
    moveTo(cellPoint(1, 1));
    EXPECT_EQ(window->listToolTip(), KeywordOf(1) + U("  双击查看"));
}

}  // namespace
}  // namespace orvex::test
