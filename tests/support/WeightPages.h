#pragma once
// Aizhan Baidu-weight pages for the weight tests: the summary figures and a table of
// keyword entries laid out as the site lays them out (a header row holding the first
// nofollow link and the first right-aligned cell, then per entry the keyword link,
// the rank cell, the Baidu total, the search volume and the title link).

#include <QByteArray>
#include <QString>
#include <array>

#include "core/base/TextCodec.h"

namespace orvex::test {

struct WeightPageContent {
    QString weight = QStringLiteral("3");
    QString keywordCount = QStringLiteral("25");
    int entries = 3;
    bool withWeightMarker = true;
};

inline QString KeywordOf(int j) { return QStringLiteral("关键字") + QString::number(j); }
inline QString TitleOf(int j) { return QStringLiteral("页面标题") + QString::number(j); }
inline QString RankOf(int j) {
    return QStringLiteral("1页 ") + QString::number(j);
}  // blank inside
inline QString VolumeOf(int j) { return QString::number(100 * j); }
inline QString ResultsOf(int j) {
    return QStringLiteral("1,0") + QString::number(j % 10) + QStringLiteral("0");
}

inline QString WeightPageText(const WeightPageContent& content) {
    QString html =
        QStringLiteral("<html><head><meta charset=\"gb2312\"></head><body><div class=\"box\">");
    if (content.withWeightMarker)
        html +=
            QStringLiteral("该站百度权重值为") + content.weight + QStringLiteral("，仅供参考。");
    html += QStringLiteral("<p>累计找到 <span style=\"color:#F00\">") + content.keywordCount +
            QStringLiteral(
                "</span> 条记录，百度流量为：<span style=\"color:#F00\">1,200</span> IP</p>"
                "<p>快照日期：2011-2-24 收录数：5,000 篇</p></div>"
                "<table><tr><th><a href=\"/help\" rel=\"nofollow\">说明</a></th>"
                "<th align=\"right\">指数</th></tr>");
    for (int j = 1; j <= content.entries; ++j) {
        html += QStringLiteral("<tr><td><a href=\"http://www.baidu.example/s?wd=") + KeywordOf(j) +
                QStringLiteral("\" rel=\"nofollow\">") + KeywordOf(j) +
                QStringLiteral("</a></td><td>第") + RankOf(j) +
                QStringLiteral("位</td><td align=\"right\">") + ResultsOf(j) +
                QStringLiteral("</td><td align=\"right\">") + VolumeOf(j) +
                QStringLiteral("</td><td><a href=\"http://a.example/p\" rel=\"nofollow\">") +
                TitleOf(j) + QStringLiteral("</a></td></tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

inline QByteArray WeightPage(const WeightPageContent& content) {
    return EncodeGbk(WeightPageText(content));
}

// The row of entry j as the filled list shows it.
inline std::array<QString, 6> FilledRow(int j) {
    QString rank = RankOf(j);
    rank.replace(QLatin1Char(' '), QLatin1Char('|'));
    return {QString::number(j),
            KeywordOf(j),
            QStringLiteral("第") + rank + QStringLiteral("位"),
            VolumeOf(j) + QStringLiteral("次/日"),
            ResultsOf(j),
            TitleOf(j)};
}

}  // namespace orvex::test
