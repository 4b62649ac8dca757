#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/probes/CutBetween.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct CutCase {
    const char* name;
    const char* text;
    const char* start;
    const char* end;
    int k;
    std::optional<const char*> expected;  // nullopt: the cut fails
};

const CutCase kCutCases[] = {
    {"first piece", "ab[x]c", "[", "]", 1, "x"},
    {"second piece", "<a>1</a><a>2</a>", "<a>", "<", 2, "2"},
    {"fewer occurrences than k", "<a>1</a><a>2</a>", "<a>", "<", 3, std::nullopt},
    {"empty text", "", "[", "]", 1, std::nullopt},
    {"empty piece between two starts", "ab[[c]", "[", "]", 1, std::nullopt},
    {"empty piece at the end of the text", "abc[", "[", "]", 1, std::nullopt},
    {"no end marker: whole piece", "[abc", "[", "]", 1, "abc"},
    {"piece begins with end: empty text", "[]abc", "[", "]", 1, ""},
    {"end after the next start is not in the piece", "[ab[c]", "[", "]", 1, "ab"},
    {"end straddling the next start is not in the piece", "XYabXYc", "XY", "bX", 1, "ab"},
    {"case-sensitive start", "[A]x[a]y", "[a", "]", 1, ""},
    {"case-sensitive start, no match", "[A]x", "[a", "]", 1, std::nullopt},
    {"occurrences do not overlap", "aaa", "aa", "x", 1, "a"},
    {"occurrences do not overlap, second", "aaa", "aa", "x", 2, std::nullopt},
    {"piece 0 is before the first start", "ab[c", "[", "]", 0, "ab"},
    {"piece 0 empty fails", "[c", "[", "]", 0, std::nullopt},
    {"empty start occurs nowhere", "abc", "", "c", 1, std::nullopt},
    {"empty end cuts nothing off", "[abc[d", "[", "", 1, "abc"},
    {"negative k fails", "[a]", "[", "]", -1, std::nullopt},
    {"Chinese markers", "百度一下，找到相关网页1,234篇，用时", "百度一下，找到相关网页", "篇", 1,
     "1,234"},
    {"end marker of several characters", "x/ 2011-2-24 </font> - y", "/ ", " </font> ", 1,
     "2011-2-24"},
};

// A page with a start marker and no end marker would make the rest of it the value:
// the value is bounded before it can reach a widget or a file.
TEST(CutBetween, AValueOfMegabytesIsBounded) {
    const QString tail = QString(3 * 1024 * 1024, QLatin1Char('7'));
    const std::optional<QString> got =
        CutBetween(QString(U("百度权重值为") + tail), U("百度权重值为"), U("，"), 1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), kMaxValueLength + 1);
    EXPECT_EQ(*got, QString(kMaxValueLength, QLatin1Char('7')) + U("…"));
    // At the bound itself nothing is dropped; a larger bound for a piece that is cut again.
    EXPECT_EQ(
        CutBetween(QString(U("[") + QString(kMaxValueLength, QLatin1Char('a'))), U("["), U("]"), 1),
        std::optional<QString>(QString(kMaxValueLength, QLatin1Char('a'))));
    EXPECT_EQ(CutBetween(QString(U("[") + tail), U("["), U("]"), 1, kMaxBlockLength)->size(),
              kMaxBlockLength + 1);
    // A character outside the BMP is never cut in half.
    const QString emoji = QString(kMaxValueLength - 1, QLatin1Char('a')) + U("😀") + U("zz");
    EXPECT_EQ(*CutBetween(QString(U("[") + emoji), U("["), U("]"), 1),
              QString(kMaxValueLength - 1, QLatin1Char('a')) + U("…"));
}

TEST(CutBetween, Table) {
    for (const CutCase& c : kCutCases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> got = CutBetween(U(c.text), U(c.start), U(c.end), c.k);
        if (c.expected) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, U(*c.expected));
        } else {
            EXPECT_FALSE(got.has_value()) << got->toStdString();
        }
    }
}

// The weight page is cut at occurrences up to 31; every occurrence is its own piece.
TEST(CutBetween, HighOccurrenceNumbers) {
    QString text = QStringLiteral("head");
    for (int i = 1; i <= 40; ++i)
        text += QStringLiteral("right\">") + QString::number(i) + QStringLiteral("<td>");
    for (int k : {1, 2, 30, 31, 40})
        EXPECT_EQ(CutBetween(text, u"right\">", u"<", k), QString::number(k)) << k;
    EXPECT_FALSE(CutBetween(text, u"right\">", u"<", 41).has_value());
}

struct NumberCase {
    const char* text;
    std::optional<const char*> plain;
};

TEST(PlainNumber, Table) {
    const NumberCase cases[] = {
        {"120", "120"},          {"1,200", "1200"},     {"1,234,567", "1234567"},
        {" 42 ", "42"},          {"-5", "-5"},          {"+7", "7"},
        {"12.5", "12.5"},        {".5", ".5"},          {"0", "0"},
        {"", std::nullopt},      {"abc", std::nullopt}, {"12x", std::nullopt},
        {"1,", std::nullopt},    {",1", std::nullopt},  {"-", std::nullopt},
        {"约120", std::nullopt}, {"1 2", std::nullopt}, {"收录0页", std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QString> got = PlainNumber(U(c.text));
        if (c.plain) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, U(*c.plain));
        } else {
            EXPECT_FALSE(got.has_value()) << got->toStdString();
        }
    }
}

TEST(MultiplyPlainNumber, SevenTimesWithoutLoss) {
    const std::pair<const char*, const char*> cases[] = {
        {"120", "840"},
        {"0", "0"},
        {"1200", "8400"},
        {"-0.5", "-3.5"},
        {".5", "3.5"},
        {"007", "49"},
        {"99999999999999999999", "699999999999999999993"},
        {"1.2", "8.4"},
        {"0.0", "0"},
        {"-0", "0"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MultiplyPlainNumber(U(in), 7), U(out)) << in;
}

}  // namespace
}  // namespace orvex
