// The trend chart under the history window's table, offscreen: it follows the chosen
// domain, is the picture orvex-cli paints for its size pixel for pixel, switches between
// indexed pages and backlinks, and names a point's date and text under the pointer.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <algorithm>

#include "core/base/BackgroundThreads.h"
#include "core/base/EngineTable.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/history/HistoryFile.h"
#include "gui/history/HistoryWindow.h"
#include "gui/history/TrendChart.h"
#include "gui/kit/UiSeams.h"
#include "support/HistoryExample.h"
#include "support/HistoryTextReference.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QByteArray Gbk(const QString& text) {
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
}

class TrendChartTest : public ::testing::Test {
protected:
    void TearDown() override {
        delete m_window.data();
        settle();
        SetUiSeams(nullptr);
    }
    void put(const QByteArray& bytes) {
        QFile f(m_dir.path() + QStringLiteral("/history.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The file thread's work has come back, and the chart's queued rebuild has run.
    void settle() {
        bool done = false;
        RunSerial([&done] { PostTo(qApp, [&done] { done = true; }); });
        ASSERT_TRUE(test::WaitUntil([&] { return done; }));
        QCoreApplication::processEvents();
    }
    HistoryWindow* open() {
        m_window = new HistoryWindow(m_dir.path());
        m_window->show();
        settle();
        return m_window;
    }
    TrendChartView* chart() const { return m_window->findChild<TrendChartView*>(); }
    QTableWidget* grid() const { return m_window->findChild<QTableWidget*>(QStringLiteral("MS1")); }
    void choose(int index) {
        auto* combo = m_window->findChild<QComboBox*>(QStringLiteral("Combo1"));
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
        settle();
    }

    QTemporaryDir m_dir;
    test::RecordingSeams m_seams;
    QPointer<HistoryWindow> m_window;
};

// The canvas as the window paints it, and the picture orvex-cli paints for its size.
void ExpectCanvasIsThePicture(TrendChartView* view) {
    const TrendPanels& panels = view->panels();
    QWidget* canvas = view->canvas();
    const QImage shown = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = TrendImage(panels, canvas->size());
    ASSERT_EQ(shown.size(), picture.size());
    EXPECT_TRUE(shown == picture);
}

// Sends the pointer to pos over the canvas.
void MoveTo(QWidget* canvas, QPointF pos) {
    QMouseEvent move(QEvent::MouseMove, pos, canvas->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &move);
}

// Where the canvas draws a point of the engines' (or the Alexa) panel.
QPointF PointAt(TrendChartView* view, bool engines, std::size_t line, std::size_t run,
                std::size_t point) {
    const QRectF area(view->canvas()->rect());
    const TrendPanel& panel = engines ? view->panels().engines : view->panels().alexa;
    const TrendLayout layout =
        LayOutTrendPanel(engines ? EnginePanelRect(area) : AlexaPanelRect(area), panel);
    const TrendPoint& p = panel.lines[line].runs[run][point];
    return layout.position(panel, p.x, p.y);
}

TEST_F(TrendChartTest, SitsUnderTheTableWhichKeepsItsPlaceAndSize) {
    put(test::kWorkedExampleFile);
    HistoryWindow* w = open();
    TrendChartView* view = chart();
    ASSERT_NE(view, nullptr);
    // Eleven columns: the row numbers, the date, eight engines, the Alexa rank. 933
    // pixels wide where the screen has room, else as wide as the screen allows.
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_EQ(w->width(), std::min(933, screen.width() - 16));
    EXPECT_LE(w->height(), std::max(320, screen.height() - 40));
    EXPECT_EQ(grid()->geometry().width(), w->width() - 12);
    EXPECT_EQ(grid()->mapTo(w, QPoint(0, 0)), QPoint(6, 62));
    EXPECT_GE(view->mapTo(w, QPoint(0, 0)).y(), 62 + grid()->height());
    auto* splitter = qobject_cast<QSplitter*>(grid()->parentWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
}

TEST_F(TrendChartTest, DrawsTheChosenDomainsPanelsAndFollowsTheChoice) {
    put(test::kWorkedExampleFile);
    open();
    TrendChartView* view = chart();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->trend().days.size(), 2u);
    EXPECT_EQ(view->panels().engines.title, U("收录"));
    EXPECT_EQ(view->panels().engines.points(), 14);  // Yahoo's "X/X" draws nothing
    EXPECT_EQ(view->panels().alexa.points(), 2);
    EXPECT_TRUE(view->panels().alexa.values.reversed);
    // The panels are the core's for this history and the canvas's size.
    const TrendPanels expected = MakeTrendPanels(
        ReadTrend(reference::DomainHistoryRows(QString::fromLatin1(test::kWorkedExampleFile),
                                               QStringLiteral("shop.example"))),
        TrendKind::Indexed, QSizeF(view->canvas()->size()));
    EXPECT_EQ(view->panels().engines.days.ticks.size(), expected.engines.days.ticks.size());
    EXPECT_EQ(view->panels().engines.values.ticks.size(), expected.engines.values.ticks.size());
    EXPECT_EQ(view->panels().points(), expected.points());
    ExpectCanvasIsThePicture(view);

    choose(1);  // blog.example: one day
    EXPECT_EQ(view->trend().days.size(), 1u);
    EXPECT_EQ(view->trend().days[0].key, QStringLiteral("2011-2-25"));
    EXPECT_EQ(view->panels().engines.points(), 7);
    ExpectCanvasIsThePicture(view);
}

TEST_F(TrendChartTest, GapsBreakALineAndUnreadableDatesAreNoted) {
    put("[a.example]\r\n"
        "2011-2-24=100/5|221/45|X/X|X/X|X/X|X/X|X/X|812\r\n"
        "2011-2-25=110/6|X/47|X/X|X/X|X/X|X/X|X/X|...\r\n"
        "hand note=1/1|1/1|1/1|1/1|1/1|1/1|1/1|1\r\n"
        "2011-2-26=120/7|230/48|X/X|X/X|X/X|X/X|X/X|805\r\n");
    open();
    TrendChartView* view = chart();
    const TrendPanel& engines = view->panels().engines;
    ASSERT_EQ(engines.lines[1].runs.size(), 2u);  // Google: 221, gap, 230
    EXPECT_EQ(engines.lines[0].runs.size(), 1u);
    ASSERT_EQ(view->panels().alexa.lines[0].runs.size(), 2u);
    ExpectCanvasIsThePicture(view);
    EXPECT_EQ(view->noteText(), U("有 1 行的日期无法识别，未画入图表"));
    // The table still shows the line.
    EXPECT_EQ(grid()->rowCount(), 5);
    EXPECT_EQ(grid()->item(3, 1)->text(), QStringLiteral("hand note"));
}

// The chart is the trend of the domain's rows, not of the table's texts: a cell changed
// afterwards changes nothing of it. The pointer on a point adds its ring and nothing else.
TEST_F(TrendChartTest, TheChartIsTheTrendOfTheRowsAndAHoverAddsOnlyItsRing) {
    put(test::kWorkedExampleFile);
    open();
    TrendChartView* view = chart();
    const Trend expected = ReadTrend(reference::DomainHistoryRows(
        QString::fromLatin1(test::kWorkedExampleFile), QStringLiteral("shop.example")));
    ASSERT_EQ(view->trend().days.size(), expected.days.size());
    for (std::size_t d = 0; d < expected.days.size(); ++d)
        EXPECT_EQ(view->trend().days[d].key, expected.days[d].key);
    grid()->item(1, 2)->setText(QStringLiteral("999999/1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->trend().days.front().key, expected.days.front().key);
    ExpectCanvasIsThePicture(view);

    QWidget* canvas = view->canvas();
    const QImage before = canvas->grab().toImage();
    const QPointF at = PointAt(view, true, 0, 0, 0);
    MoveTo(canvas, at);
    QCoreApplication::processEvents();
    ASSERT_FALSE(view->hoverText().isEmpty());
    const QImage after = canvas->grab().toImage();
    ASSERT_EQ(before.size(), after.size());
    const qreal ratio = before.devicePixelRatio();
    const QRectF ring(at - QPointF(12, 12), QSizeF(24, 24));
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                EXPECT_TRUE(ring.contains(QPointF(x, y) / ratio)) << x << "," << y;
                if (!ring.contains(QPointF(x, y) / ratio)) return;
            }
    EXPECT_GT(changed, 0);
}

TEST_F(TrendChartTest, TheButtonsSwitchBetweenIndexedPagesAndBacklinks) {
    put(test::kWorkedExampleFile);
    open();
    TrendChartView* view = chart();
    QPushButton* backlinks = nullptr;
    QPushButton* indexed = nullptr;
    for (QPushButton* b : view->findChildren<QPushButton*>()) {
        if (b->text() == U("反向链接")) backlinks = b;
        if (b->text() == U("收录")) indexed = b;
    }
    ASSERT_TRUE(backlinks && indexed);
    EXPECT_TRUE(indexed->isChecked());
    backlinks->click();
    EXPECT_EQ(view->kind(), TrendKind::Backlinks);
    EXPECT_TRUE(backlinks->isChecked());
    EXPECT_FALSE(indexed->isChecked());
    EXPECT_EQ(view->panels().engines.title, U("反向链接"));
    std::vector<double> baidu;
    for (const TrendPoint& p : view->panels().engines.lines[0].runs.at(0)) baidu.push_back(p.y);
    EXPECT_EQ(baidu, (std::vector<double>{38, 41}));
    ExpectCanvasIsThePicture(view);
    // Choosing a domain keeps the kind.
    choose(1);
    EXPECT_EQ(view->panels().engines.title, U("反向链接"));
    indexed->click();
    EXPECT_EQ(view->panels().engines.title, U("收录"));
    ExpectCanvasIsThePicture(view);
}

TEST_F(TrendChartTest, ThePointerOnAPointNamesItsDateAndText) {
    // The file is GBK, as the program writes it.
    put(
        Gbk(U("[a.example]\r\n"
              "2011-2-24=152/38|X/X|X/X|约 98 /12|X/X|X/X|X/X|812\r\n"
              "2011-2-25=154/41|X/X|X/X|约 1,020 /13|X/X|X/X|X/X|799\r\n")));
    open();
    TrendChartView* view = chart();
    QWidget* canvas = view->canvas();
    const QImage before = canvas->grab().toImage();

    MoveTo(canvas, PointAt(view, true, 3, 0, 1) + QPointF(3, -2));  // near Sogou's second day
    EXPECT_EQ(view->hoverText(), U("2011-2-25\n搜狗收录：约 1,020 "));
    EXPECT_NE(canvas->grab().toImage(), before);  // the point is ringed
    MoveTo(canvas, PointAt(view, true, 3, 0, 0));
    EXPECT_EQ(view->hoverText(), U("2011-2-24\n搜狗收录：约 98 "));
    MoveTo(canvas, PointAt(view, false, 0, 0, 1));
    EXPECT_EQ(view->hoverText(), U("2011-2-25\nAlexa 排名：799"));

    // Away from every point, nothing is named and nothing ringed.
    MoveTo(canvas, QPointF(2, 2));
    EXPECT_EQ(view->hoverText(), QString());
    EXPECT_EQ(canvas->grab().toImage(), before);
}

TEST_F(TrendChartTest, IsDrawnOffscreenInTheEnginesColours) {
    put(test::kWorkedExampleFile);
    open();
    TrendChartView* view = chart();
    view->panels();
    const QImage image = view->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), view->size() * view->devicePixelRatio());
    auto count = [&image](QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    // The legend's swatches at least, in every engine's colour.
    for (std::uint32_t rgb : kEngineColours) EXPECT_GT(count(QRgb(rgb)), 20) << std::hex << rgb;
}

TEST_F(TrendChartTest, AnEmptyHistoryShowsEmptyChartsWithTheirNote) {
    open();
    TrendChartView* view = chart();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->panels().points(), 0);
    EXPECT_EQ(view->panels().engines.title, U("收录（无数据）"));
    EXPECT_EQ(view->noteText(), QString());  // the empty row numbered 1 is no day line
    ExpectCanvasIsThePicture(view);
}

}  // namespace
}  // namespace orvex
