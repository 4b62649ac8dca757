// The trend picture painted offscreen with Qt Gui alone: its size, its colours, its gaps
// and the files it writes.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include "core/base/EngineTable.h"
#include "draw/history/TrendPicture.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

HistoryRow Row(const char* key, const char* fields) {
    return HistoryRow{U(key), U(fields).split(u'|')};
}

Trend SmallTrend() {
    return ReadTrend({Row("2011-2-24", "152/38|221/45|X/X|约 98 /12|110/20|64/9|30/5|812"),
                      Row("2011-2-25", "154/41|X/47|X/X|约 99 /12|.../21|65/9|31/6|799"),
                      Row("2011-2-26", "157/39|226/46|X/X|约 100 /12|116/21|65/10|31/6|805")});
}

// Pixels of exactly this colour inside rect.
int CountColour(const QImage& image, QRgb colour, const QRect& rect) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Pixels near colour (each channel within 40), as antialiased lines leave them.
int CountNear(const QImage& image, QRgb colour, const QRect& rect) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(colour)) < 40 &&
                 std::abs(qGreen(p) - qGreen(colour)) < 40 &&
                 std::abs(qBlue(p) - qBlue(colour)) < 40;
        }
    }
    return n;
}

TEST(TrendPictureTest, TheImageHasTheSizeAskedAndShowsEveryEngineInItsColour) {
    const Trend trend = SmallTrend();
    for (const QSize size :
         {QSize(1000, 420), QSize(640, 300), QSize(kPictureMinSide, kPictureMinSide)}) {
        const TrendPanels panels = MakeTrendPanels(trend, TrendKind::Indexed, QSizeF(size));
        const QImage image = TrendImage(panels, size);
        EXPECT_EQ(image.size(), size);
        EXPECT_LT(CountColour(image, trendlook::kBackground.rgb(), image.rect()),
                  size.width() * size.height());
    }
    const QSize size(1000, 420);
    const QImage image = TrendImage(MakeTrendPanels(trend, TrendKind::Indexed, QSizeF(size)), size);
    // The legend's swatches are solid: every engine's colour is there. The Alexa chart has
    // its one line in its blue (and no legend: its title names the line).
    for (std::uint32_t rgb : kEngineColours)
        EXPECT_GT(CountColour(image, QRgb(rgb), image.rect()), 50) << std::hex << rgb;
    const QRect alexa = AlexaPanelRect(QRectF(image.rect())).toRect();
    EXPECT_GT(CountNear(image, QRgb(kAlexaColour), alexa), 50);
    EXPECT_EQ(CountColour(image, QRgb(kEngineColours[0]), alexa),
              0);  // the engines stay in their chart
}

TEST(TrendPictureTest, ADayWithoutANumberIsAGapNotAFallToZero) {
    // Baidu's pages on three days, the middle one as given: Baidu's pixels in the plot,
    // and in its lower third, where a fall to zero would go.
    auto baiduPixels = [](const char* middle) {
        const Trend trend = ReadTrend(
            {Row("2011-2-24", "100/1"), Row("2011-2-25", middle), Row("2011-2-26", "100/1")});
        const QSize size(1000, 420);
        const QImage image =
            TrendImage(MakeTrendPanels(trend, TrendKind::Indexed, QSizeF(size)), size);
        QRect plot = EnginePanelRect(QRectF(image.rect())).toRect();
        plot.setTop(80);  // below the title and the legend
        QRect low = plot;
        low.setTop(plot.bottom() - plot.height() / 3);
        return std::pair(CountNear(image, QRgb(kEngineColours[0]), plot),
                         CountNear(image, QRgb(kEngineColours[0]), low));
    };
    const auto [whole, wholeLow] = baiduPixels("100/1");
    const auto [gap, gapLow] = baiduPixels("X/1");
    const auto [zero, zeroLow] = baiduPixels("0/1");
    EXPECT_GT(whole, 600);      // a line across the plot
    EXPECT_LT(gap, whole / 5);  // two dots
    EXPECT_GT(gap, 20);
    EXPECT_EQ(wholeLow, 0);
    EXPECT_EQ(gapLow, 0);
    EXPECT_GT(zeroLow, 100);  // a fall to zero would show
    EXPECT_GT(zero, 600);
}

TEST(TrendPictureTest, WritesPngAndSvgFilesOfTheSizeAsked) {
    QTemporaryDir dir;
    const Trend trend = SmallTrend();
    const int points = MakeTrendPanels(trend, TrendKind::Backlinks, QSizeF(700, 300)).points();
    EXPECT_EQ(points, 3 * 6 + 3);  // Yahoo has no number; Alexa three days

    const QString png = dir.filePath(QStringLiteral("a.PNG"));
    const PictureResult written =
        WriteTrendPicture(png, trend, TrendKind::Backlinks, QSize(700, 300));
    ASSERT_TRUE(written.written) << written.error.toStdString();
    EXPECT_EQ(written.points, points);
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(700, 300));

    const QString svg = dir.filePath(QStringLiteral("a.svg"));
    const PictureResult vector = WriteTrendPicture(svg, trend, TrendKind::Indexed, QSize(800, 360));
    ASSERT_TRUE(vector.written) << vector.error.toStdString();
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("<svg")) << bytes.left(200).toStdString();
    EXPECT_TRUE(bytes.contains(U("百度").toUtf8()));  // the legend's text is text
    if (QImageReader::supportedImageFormats().contains("svg")) {
        EXPECT_EQ(QImage(svg).size(), QSize(800, 360));
    }
}

TEST(TrendPictureTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/a.png"));
    const PictureResult r =
        WriteTrendPicture(missing, SmallTrend(), TrendKind::Indexed, kDefaultPictureSize);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    const PictureResult other =
        WriteTrendPicture(dir.filePath(QStringLiteral("a.jpg")), SmallTrend(), TrendKind::Indexed,
                          kDefaultPictureSize);
    EXPECT_FALSE(other.written);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.jpg"))));
    EXPECT_EQ(PictureFormatOf(QStringLiteral("x.Svg")), PictureFormat::Svg);
    EXPECT_EQ(PictureFormatOf(QStringLiteral("png")), PictureFormat::Unknown);
}

TEST(TrendPictureTest, AnEmptyHistoryStillDrawsBothChartsWithTheirNote) {
    const TrendPanels panels =
        MakeTrendPanels(ReadTrend({}), TrendKind::Indexed, QSizeF(kDefaultPictureSize));
    EXPECT_EQ(panels.points(), 0);
    EXPECT_TRUE(panels.engines.title.endsWith(NoDataNote()));
    const QImage image = TrendImage(panels, kDefaultPictureSize);
    EXPECT_EQ(image.size(), kDefaultPictureSize);
    EXPECT_GT(CountColour(image, trendlook::kPlotFrame.rgb(), image.rect()),
              100);  // the frames of both plots
}

}  // namespace
}  // namespace orvex
