// Inputs the fuzz targets (fuzz/) stopped at, kept with what must hold for them. Each
// was a case the first version of a target's own check got wrong, not the system; they
// stay here because they are exactly the corners where a later change could go wrong.

#include <gtest/gtest.h>

#include "core/base/FileCodec.h"
#include "core/base/TextCodec.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"

namespace orvex::test {
namespace {

QString U(const char16_t* s) { return QString::fromUtf16(s); }

// fuzz_gbk: a page that begins with two byte-order marks. Only the first is the mark;
// the second is text (U+FEFF), as Qt's own UTF-8 decoder reads it.
TEST(FuzzRegression, Utf8PageWithTwoByteOrderMarks) {
    const QByteArray bytes = QByteArray::fromHex("efbbbfefbbbfff0001ffffff20c389");
    const QString text = DecodeUtf8(bytes);
    const char16_t expected[] = {0xfeff, 0xfffd, 0x0000, 0x0001, 0xfffd,
                                 0xfffd, 0xfffd, 0x0020, 0x00c9};
    EXPECT_EQ(text, QString(reinterpret_cast<const QChar*>(expected), 9));
    EXPECT_EQ(text, QString::fromUtf8(bytes));
    // The history codec brings any bytes back as they were.
    EXPECT_EQ(EncodeFileText(DecodeFileBytes(bytes)), bytes);
}

// fuzz_history_text: saving a new section elsewhere collapses the blank lines of the
// whole file, also in a section whose header line carries text after its "]" (here a
// lone line feed and "1=x"). That section then reads as its collapsed text reads.
TEST(FuzzRegression, SaveElsewhereReadsAnOddHeaderLineAsItsCollapsedText) {
    const QString text = U(u"\r\n\r\n\r\n[a]\r\n\r\n\r\n[b]M\n1=x\r\n\r\n\u0001");
    SiteMetrics m;
    m.fill(QStringLiteral("X"));
    const QString saved =
        reference::SaveHistoryText(text, QString(), DayLine(QStringLiteral(".."), m));
    EXPECT_EQ(saved,
              U(u"\r\n[a]\r\n[b]M\n1=x\r\n\u0001\r\n[]\r\n..=X/X|X/X|X/X|X/X|X/X|X/X|X/X|X|X/X"));
    const auto before =
        reference::DomainHistoryRows(reference::CollapseBlankLines(text), QStringLiteral("b"));
    const auto after = reference::DomainHistoryRows(saved, QStringLiteral("b"));
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].key, after[i].key);
        EXPECT_EQ(before[i].fields, after[i].fields);
    }
}

// fuzz_history_text: a header line that goes on after a lone carriage return. Today's
// line of that section is replaced where it stands; nothing else of the file changes.
TEST(FuzzRegression, TodaysLineAfterAHeaderLineWithALoneCarriageReturn) {
    const QString text = QStringLiteral(
        "[shop.example]\r12|110/20|64/9|30/5|812\r\n"
        "2011-2-25=154/41|223/47|X/X|99/12|114/21|65/9|31/6|799\r\n"
        "[blog.example]\r\n2011-2-2:=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n\r\n");
    const QString line = QStringLiteral("2011-2-25=154/X|223/X|aX/X|99/X|114/X|65/X|3\u0001/X|812");
    EXPECT_EQ(
        reference::SaveHistoryText(text, QStringLiteral("shop.example"), line),
        QStringLiteral("[shop.example]\r12|110/20|64/9|30/5|812\r\n") + line +
            QStringLiteral(
                "\r\n[blog.example]\r\n2011-2-2:=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n"));
}

}  // namespace
}  // namespace orvex::test
