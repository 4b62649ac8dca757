// The export workbook, read back from the written file with openpyxl.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "core/history/Export.h"
#include "support/ScopedEnv.h"
#include "support/WorkbookReader.h"

namespace orvex {
namespace {

using test::OpenpyxlAvailable;
using test::ReadWorkbook;

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool available = OpenpyxlAvailable();
        if (!available) GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    QString path(const char* name) const {
        return m_dir.path() + QLatin1Char('/') + QLatin1String(name);
    }
    QTemporaryDir m_dir;
};

QString Column(int c) { return QString(QChar(u'A' + c)); }

TEST_F(ExportTest, OneDayLineIsTwoRowsOfElevenCentredStringsUnderARedTitleRow) {
    const std::vector<HistoryRow> rows = {
        {QStringLiteral("2011-2-24"),
         {QStringLiteral("152/38"), QStringLiteral("=1+1"), QStringLiteral(" "), QString(),
          QString::fromUtf8("一/二"), QStringLiteral("64/9"), QStringLiteral("0012"),
          QStringLiteral("812"), QStringLiteral("17/3")}}};
    const TextGrid grid = HistoryGrid(rows);
    ASSERT_TRUE(WriteExportWorkbook(path("a.xlsx"), grid));
    const std::optional<QJsonObject> book = ReadWorkbook(path("a.xlsx"));
    ASSERT_TRUE(book);

    EXPECT_EQ((*book)[u"title"].toString(), ExportCaption());
    EXPECT_EQ(ExportCaption(), QString::fromUtf8("应用程序调用   Microsoft   Excel "));
    EXPECT_EQ((*book)[u"sheets"].toInt(), 2);  // the table, then its trend
    EXPECT_EQ((*book)[u"max_row"].toInt(), 2);
    EXPECT_EQ((*book)[u"max_column"].toInt(), 11);
    // The engines side by side, 360搜索 after 有道, the Alexa rank last.
    EXPECT_EQ(grid[1].mid(1),
              (QStringList{QStringLiteral("2011-2-24"), QStringLiteral("152/38"),
                           QStringLiteral("=1+1"), QStringLiteral(" "), QString(),
                           QString::fromUtf8("一/二"), QStringLiteral("64/9"),
                           QStringLiteral("0012"), QStringLiteral("17/3"), QStringLiteral("812")}));
    EXPECT_EQ(grid[0][9], QString::fromUtf8("360搜索"));
    EXPECT_EQ(grid[0][10], QStringLiteral("ALEAX"));

    // Widths 5, 11, 17 for each of the eight engines, 8 (read back with the padding
    // the format adds), and a centring format on every column, so that empty cells are
    // centred too.
    struct Width {
        int min, max;
        double width;
    };
    const Width widths[] = {{1, 1, 5}, {2, 2, 11}, {3, 10, 17}, {11, 11, 8}};
    const QJsonArray columns = (*book)[u"columns"].toArray();
    for (const Width& w : widths) {
        bool found = false;
        for (const QJsonValue& v : columns) {
            const QJsonObject c = v.toObject();
            if (c[u"min"].toInt() != w.min) continue;
            found = true;
            EXPECT_EQ(c[u"max"].toInt(), w.max);
            EXPECT_GE(c[u"width"].toDouble(), w.width);
            EXPECT_LT(c[u"width"].toDouble(), w.width + 1);
        }
        EXPECT_TRUE(found) << w.min;
    }
    int covered = 0;
    for (const QJsonValue& v : columns) {
        const QJsonObject c = v.toObject();
        EXPECT_EQ(c[u"h"].toString(), QStringLiteral("center"));
        EXPECT_EQ(c[u"v"].toString(), QStringLiteral("center"));
        covered += c[u"max"].toInt() - c[u"min"].toInt() + 1;
    }
    EXPECT_EQ(covered, 16384);

    const QJsonObject cells = (*book)[u"cells"].toObject();
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 11; ++c) {
            const QString name = Column(c) + QString::number(r + 1);
            const QJsonObject cell = cells[name].toObject();
            const QString text = grid[size_t(r)][c];
            if (text.isEmpty()) {
                EXPECT_TRUE(cell[u"value"].isNull()) << name.toStdString();
                continue;
            }
            EXPECT_EQ(cell[u"value"].toString(), text) << name.toStdString();
            EXPECT_EQ(cell[u"type"].toString(), QStringLiteral("s")) << name.toStdString();
            EXPECT_EQ(cell[u"h"].toString(), QStringLiteral("center")) << name.toStdString();
            EXPECT_EQ(cell[u"v"].toString(), QStringLiteral("center")) << name.toStdString();
            const QString colour = cell[u"color"].toString();
            if (r == 0)
                EXPECT_EQ(colour, QStringLiteral("FFFF0000")) << name.toStdString();
            else
                EXPECT_NE(colour, QStringLiteral("FFFF0000")) << name.toStdString();
        }
    }
    EXPECT_EQ(cells[u"A1"].toObject()[u"value"].toString(), QStringLiteral("0"));
    EXPECT_EQ(cells[u"L1"].toObject()[u"value"].isNull(), true);
}

TEST_F(ExportTest, AnEmptyTopLeftCellStaysEmptyButRed) {
    // The grid of a window whose history list was empty: no fill ran.
    TextGrid grid = {HistoryTitles(),
                     {QStringLiteral("1"), {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}};
    ASSERT_TRUE(WriteExportWorkbook(path("b.xlsx"), grid));
    const std::optional<QJsonObject> book = ReadWorkbook(path("b.xlsx"));
    ASSERT_TRUE(book);
    const QJsonObject a1 = (*book)[u"cells"].toObject()[u"A1"].toObject();
    EXPECT_TRUE(a1[u"value"].isNull());
    EXPECT_EQ(a1[u"color"].toString(), QStringLiteral("FFFF0000"));
    EXPECT_EQ((*book)[u"cells"].toObject()[u"A2"].toObject()[u"value"].toString(),
              QStringLiteral("1"));
}

TEST_F(ExportTest, AFailedWriteLeavesTheTargetAsItWas) {
    QString error;
    EXPECT_FALSE(WriteExportWorkbook(path("missing/dir/c.xlsx"), HistoryGrid({}), &error));
    EXPECT_FALSE(error.isEmpty());

    // A cell beyond the spreadsheet's limit of 32,767 characters stops the export; an
    // older file of that name stays whole.
    {
        QFile old(path("d.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older file");
    }
    HistoryRow huge{QString(40000, u'x'), QStringList(8, QString())};
    error.clear();
    EXPECT_FALSE(WriteExportWorkbook(path("d.xlsx"), HistoryGrid({huge}), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile old(path("d.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("older file"));
}

TEST(ExportPathTest, AMissingTemporaryDirectoryGivesNoPath) {
    QString error;
    QString path;
    {
        const test::ScopedEnv tmp("TMPDIR", QByteArray("/nonexistent/orvex-test"));
        path = NewExportPath(&error);
    }
    EXPECT_TRUE(path.isEmpty()) << path.toStdString();
    EXPECT_FALSE(error.isEmpty());
}

TEST(ExportPathTest, EachExportGetsANewFile) {
    const QString a = NewExportPath();
    const QString b = NewExportPath();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(QFile::exists(a));
    QFile::remove(a);
    QFile::remove(b);
}

}  // namespace
}  // namespace orvex
