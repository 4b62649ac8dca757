// The whole number a value text holds, as the trend chart and its workbook sheet read
// it: digit-group commas removed, "X", "..." and blanks hold none.

#include <gtest/gtest.h>

#include <QString>
#include <optional>

#include "core/base/WholeNumber.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(WholeNumberTest, TheFirstRunOfDigitsWithItsGroupCommasOrNoneAtAll) {
    struct Case {
        const char* text;
        std::optional<qint64> number;
    };
    const Case cases[] = {
        {"约 190 ", 190},
        {"4180508", 4180508},
        {"9,222", 9222},
        {"约 9,222 ", 9222},
        {"1,234,567", 1234567},
        {"收录0页", 0},
        {"0", 0},
        {"00012", 12},
        {"12,", 12},  // a comma not followed by a digit ends the run
        {",12", 12},
        {"1,,2", 1},
        {"1 234", 1234},  // a blank groups digits as a comma does
        {"12.5", 12},     // the whole part only
        {"-5", 5},        // counts have no sign
        {"约 98 /12", 98},
        {"9007199254740992", 9007199254740992},  // 2^53, the largest a JSON number holds exactly
        {"X", std::nullopt},
        {"...", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"约", std::nullopt},
        {"9007199254740993", std::nullopt},
        {"123456789012345678901234567890", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(WholeNumber(U(c.text)), c.number) << c.text;
}

}  // namespace
}  // namespace orvex
