#include "core/report/ReportText.h"

#include <QStringList>

#include "core/base/DateText.h"

namespace orvex {
namespace {

// Characters as a reader counts them: a character outside the BMP is one, not two
// UTF-16 units.
qsizetype characterCount(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

// The engine label ("谷歌: 收录") is six characters; the indexed value is padded so
// that "反链" lines up at column 19 while the label and the value are short enough.
QString gapAfter(const QString& label, const QString& indexed) {
    const qsizetype width = 19 - characterCount(label) - characterCount(indexed);
    return width > 0 ? QString(width, u' ') : QString();
}

}  // namespace

QString BuildReportText(const QString& domain, const SiteMetrics& metrics, const QDateTime& time) {
    auto value = [&](Slot s) -> const QString& { return metrics[SlotIndex(s)]; };

    QStringList lines;
    lines << QStringLiteral("有关") + domain + QStringLiteral("的SEO数据")
          << QStringLiteral("查询时间:") + GeneralDateTime(time);
    // The ratings' lines in their order, each label followed by its value.
    for (int line = 1; line <= int(kRatingCount); ++line)
        for (std::size_t r = 0; r < kRatingCount; ++r)
            if (kRatings[r].reportLine == line)
                lines << QString::fromUtf8(kRatings[r].reportLabel) + value(Slot(int(r)));
    for (std::size_t e = 0; e < kEngineCount; ++e) {
        const QString label = EngineShortName(e) + QStringLiteral(": 收录");
        const QString& indexed = value(IndexedSlot(e));
        // The Baidu line keeps its fixed six blanks whatever the value's length.
        const QString gap = e == 0 ? QString(6, u' ') : gapAfter(label, indexed);
        lines << label + indexed + gap + QStringLiteral("反链") + value(BacklinkSlot(e));
    }
    lines << QStringLiteral("以上数据通过Orvex站长工具查询");
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace orvex
