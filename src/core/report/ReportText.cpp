#include "core/report/ReportText.h"

#include "core/base/DateText.h"

#include <QStringList>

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
// that "反链" lines up at column 19 while the value is short enough.
QString gapAfter(const QString& indexed) {
    const qsizetype width = 13 - characterCount(indexed);
    return width > 0 ? QString(width, u' ') : QString();
}

struct EngineLine {
    const char16_t* name;
    std::size_t engine;   // index in the engine table of Slots.h
};

}  // namespace

QString BuildReportText(const QString& domain, const SiteMetrics& metrics, const QDateTime& time) {
    auto value = [&](Slot s) -> const QString& { return metrics[SlotIndex(s)]; };

    QStringList lines;
    lines << QStringLiteral("有关") + domain + QStringLiteral("的SEO数据")
          << QStringLiteral("查询时间:") + GeneralDateTime(time)
          << QStringLiteral("谷歌PR:") + value(Slot::PageRank)
          << QStringLiteral("Alexa排名:") + value(Slot::AlexaRank)
          << QStringLiteral("搜狗评分:") + value(Slot::SogouRank);

    static constexpr EngineLine kEngines[kEngineCount] = {
        {u"百度", 0}, {u"谷歌", 1}, {u"雅虎", 2}, {u"搜狗", 3},
        {u"搜搜", 4}, {u"必应", 5}, {u"有道", 6},
    };
    for (const EngineLine& e : kEngines) {
        const QString& indexed = value(IndexedSlot(e.engine));
        // The Baidu line keeps its fixed six blanks whatever the value's length.
        const QString gap = e.engine == 0 ? QString(6, u' ') : gapAfter(indexed);
        lines << QString::fromUtf16(e.name) + QStringLiteral(": 收录") + indexed + gap +
                     QStringLiteral("反链") + value(BacklinkSlot(e.engine));
    }
    lines << QStringLiteral("以上数据通过Orvex站长工具查询");
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace orvex
