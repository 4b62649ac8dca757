// The result-cache record: the slot texts joined in slot order, read back field by field.

#include <gtest/gtest.h>

#include "core/app/ResultRecord.h"

namespace orvex::test {
namespace {

SiteMetrics Numbered() {
    SiteMetrics metrics;
    for (std::size_t k = 0; k < kSlotCount; ++k) metrics[k] = QString::number(k);
    return metrics;
}

TEST(ResultRecordTest, RecordsJoinAndSplitInSlotOrder) {
    SiteMetrics metrics = Numbered();
    metrics[2] = QStringLiteral("...");
    metrics[5] = QStringLiteral("X");
    const QString record = JoinRecord(metrics);
    EXPECT_EQ(record, QStringLiteral("0,1,...,3,4,X,6,7,8,9,10,11,12,13,14,15,16,17,18,19"));
    const auto fields = RecordFields(record);
    for (std::size_t k = 0; k < kSlotCount; ++k) EXPECT_EQ(fields[k], metrics[k]) << k;

    // An empty record writes nothing; a short one only the fields it has.
    for (const auto& field : RecordFields(QString())) EXPECT_FALSE(field);
    const auto shortFields = RecordFields(QStringLiteral("7,8"));
    EXPECT_EQ(shortFields[0], QStringLiteral("7"));
    EXPECT_EQ(shortFields[1], QStringLiteral("8"));
    EXPECT_FALSE(shortFields[2]);
}

struct TextCase {
    const char* title;
    const char* text;    // the PageRank slot's text
    const char* stored;  // how it stands in the record
};

class ResultRecordTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ResultRecordTextTest, EveryTextReadsBackWholeAndTheOthersKeepTheirPlace) {
    const TextCase& c = GetParam();
    SiteMetrics metrics = Numbered();
    metrics[SlotIndex(Slot::PageRank)] = QString::fromUtf8(c.text);
    const QString record = JoinRecord(metrics);
    EXPECT_EQ(record.section(u',', 0, 1) + u',', QStringLiteral("0,1,"));
    EXPECT_TRUE(
        record.contains(QStringLiteral(",") + QString::fromUtf8(c.stored) + QStringLiteral(",3,")))
        << record.toStdString();
    const auto fields = RecordFields(record);
    for (std::size_t k = 0; k < kSlotCount; ++k) EXPECT_EQ(fields[k], metrics[k]) << k;
}

INSTANTIATE_TEST_SUITE_P(Texts, ResultRecordTextTest,
                         ::testing::Values(TextCase{"Plain", "4", "4"},
                                           TextCase{"Comma", "4,5", "4\\,5"},
                                           TextCase{"CommaAtBothEnds", ",4,", "\\,4\\,"},
                                           TextCase{"Backslash", "a\\b", "a\\\\b"},
                                           TextCase{"BackslashBeforeComma", "a\\,b", "a\\\\\\,b"},
                                           TextCase{"TrailingBackslash", "4\\", "4\\\\"}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(ResultRecordTest, RecordsWithoutEscapesReadAsTheyAlwaysDid) {
    // A backslash before anything but "," or "\" is itself.
    const auto fields = RecordFields(QStringLiteral("a\\b,\\x,c\\"));
    EXPECT_EQ(fields[0], QStringLiteral("a\\b"));
    EXPECT_EQ(fields[1], QStringLiteral("\\x"));
    EXPECT_EQ(fields[2], QStringLiteral("c\\"));
    EXPECT_FALSE(fields[3]);
    // Pieces past the eighteenth belong to no slot.
    QString longRecord = JoinRecord(Numbered()) + QStringLiteral(",18,19");
    const auto longFields = RecordFields(longRecord);
    EXPECT_EQ(longFields[17], QStringLiteral("17"));
}

}  // namespace
}  // namespace orvex::test
