// orvex-cli history chart DOMAIN FILE: the trend chart of the history window, painted
// with Qt Gui on the offscreen platform (main makes a QGuiApplication for it).

#include "cli/CmdHistoryChart.h"

#include <QJsonObject>
#include <optional>

#include "core/base/MessageLanguage.h"
#include "core/history/HistoryFile.h"
#include "core/history/Trend.h"
#include "draw/history/TrendPicture.h"

namespace orvex::cli {
namespace {

// Functions, not objects: the history command's registration asks for the options
// while the program's statics are still being made.
QString widthOption() { return QStringLiteral("--width"); }
QString heightOption() { return QStringLiteral("--height"); }
QString backlinksOption() { return QStringLiteral("--backlinks"); }

QString chartUsage() {
    return QStringLiteral(
        "history chart DOMAIN FILE.png|FILE.svg [--width W] [--height H] [--backlinks]");
}

// A side of the picture: the option's whole number within the limits, or the default.
std::optional<int> side(const Invocation& inv, const QString& option, int fallback) {
    if (!inv.values.contains(option)) return fallback;
    bool ok = false;
    const int value = inv.values.value(option).toInt(&ok);
    if (!ok || value < kPictureMinSide || value > kPictureMaxSide) return std::nullopt;
    return value;
}

}  // namespace

QStringList HistoryChartFlags() { return {backlinksOption()}; }
QStringList HistoryChartOptions() { return {widthOption(), heightOption()}; }

bool IsHistoryChart(const Invocation& inv) {
    return inv.arguments.value(0) == QLatin1String("chart") || inv.has("--backlinks") ||
           inv.values.contains(widthOption()) || inv.values.contains(heightOption());
}

int RunHistoryChart(Invocation& inv) {
    const QStringList& a = inv.arguments;
    if (a.value(0) != QLatin1String("chart"))
        return UsageError(chartUsage(),
                          Message("--width, --height and --backlinks belong to history chart"));
    if (a.size() != 3) return UsageError(chartUsage());
    const QString& domain = a[1];
    const QString& file = a[2];
    if (PictureFormatOf(file) == PictureFormat::Unknown)
        return UsageError(
            chartUsage(),
            Message("the chart's file name must end in .png or .svg: \"%1\"").arg(file));
    const std::optional<int> width = side(inv, widthOption(), kDefaultPictureSize.width());
    const std::optional<int> height = side(inv, heightOption(), kDefaultPictureSize.height());
    if (!width || !height)
        return UsageError(
            chartUsage(),
            Message("--width and --height take a whole number of pixels from %1 to %2")
                .arg(kPictureMinSide)
                .arg(kPictureMaxSide));

    const std::optional<std::vector<HistoryRow>> rows = ReadDomainHistoryRows(inv.dataDir, domain);
    if (!rows) {
        PrintError(Message("orvex-cli: cannot read %1").arg(HistoryPath(inv.dataDir)));
        return kFileError;
    }
    const Trend trend = ReadTrend(*rows);
    const TrendKind kind = inv.has("--backlinks") ? TrendKind::Backlinks : TrendKind::Indexed;
    const PictureResult picture = WriteTrendPicture(file, trend, kind, QSize(*width, *height));
    if (!picture.written) {
        PrintError(Message("orvex-cli: cannot write %1: %2").arg(file, picture.error));
        return kFileError;
    }
    if (inv.json()) {
        PrintJson(QJsonObject{{QStringLiteral("file"), file},
                              {QStringLiteral("points"), picture.points}});
    } else {
        QString line = Message("%1: %2 points over %3 days")
                           .arg(file)
                           .arg(picture.points)
                           .arg(trend.days.size());
        if (trend.leftOut == 1) line += Message(" (1 line left out: its date cannot be read)");
        if (trend.leftOut > 1)
            line += Message(" (%1 lines left out: their dates cannot be read)").arg(trend.leftOut);
        PrintText(line);
    }
    return kOk;
}

}  // namespace orvex::cli
