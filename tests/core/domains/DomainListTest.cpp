// The saved domain list: reading config.ini, and the domain list window's save from
// editor text to the stored value.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/base/AtomicFile.h"
#include "core/base/TextCodec.h"
#include "core/domains/DomainList.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class DomainListTest : public ::testing::Test {
protected:
    void putConfig(const QByteArray& bytes) {
        QFile f(ConfigPath(m_dir.path()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString dir() const { return m_dir.path(); }
    QTemporaryDir m_dir;
};

TEST_F(DomainListTest, ConfigPathIsInTheDataDirectory) {
    EXPECT_EQ(ConfigPath(U("/data")), U("/data/config.ini"));
}

struct SplitCase {
    const char* name;
    const char* value;
    QStringList entries;
};

class SplitDomainListTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDomainListTest, Splits) {
    EXPECT_EQ(SplitDomainList(U(GetParam().value)), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitDomainListTest,
    ::testing::Values(SplitCase{"empty_value_no_entries", "", {}},
                      SplitCase{"no_comma", "a.com", {U("a.com")}},
                      SplitCase{"two", "a.com,b.com", {U("a.com"), U("b.com")}},
                      SplitCase{
                          "two_commas_in_a_row", "a.com,,b.com", {U("a.com"), U(""), U("b.com")}},
                      SplitCase{"trailing_comma", "a.com,", {U("a.com"), U("")}},
                      SplitCase{"spaces_kept", " a.com , b.com", {U(" a.com "), U(" b.com")}},
                      SplitCase{"only_a_comma", ",", {U(""), U("")}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST_F(DomainListTest, MissingFileSectionOrKeyGiveNoEntries) {
    EXPECT_EQ(ReadDomainListValue(dir()), QString());
    EXPECT_TRUE(ReadDomainList(dir()).isEmpty());
    putConfig("[other]\r\nurl=a.com\r\n");
    EXPECT_TRUE(ReadDomainList(dir()).isEmpty());
    putConfig("[section]\r\nnot_url=a.com\r\n");
    EXPECT_TRUE(ReadDomainList(dir()).isEmpty());
    putConfig("[section]\r\nurl=\r\n");
    EXPECT_TRUE(ReadDomainList(dir()).isEmpty());
}

TEST_F(DomainListTest, LongValueIsReadWhole) {
    // Well past 254 bytes: every domain must come back, the last one uncut.
    QStringList domains;
    for (int i = 0; i < 40; ++i) domains << QStringLiteral("www.domain-number-%1.example").arg(i);
    const QString value = domains.join(QLatin1Char(','));
    ASSERT_GT(value.size(), 254);
    putConfig("[section]\r\nurl=" + value.toLatin1() + "\r\n");
    EXPECT_EQ(ReadDomainListValue(dir()), value);
    EXPECT_EQ(ReadDomainList(dir()), domains);
}

TEST_F(DomainListTest, WriteKeepsTheRestOfTheFile) {
    putConfig("; mine\r\n[window]\r\nleft=10\r\n[section]\r\nurl=old.example\r\n");
    ASSERT_TRUE(WriteDomainListValue(dir(), U("a.com,b.com")));
    EXPECT_EQ(ReadWholeFile(ConfigPath(dir())).bytes,
              QByteArray("; mine\r\n[window]\r\nleft=10\r\n[section]\r\nurl=a.com,b.com\r\n"));
    EXPECT_EQ(ReadDomainList(dir()), QStringList({U("a.com"), U("b.com")}));
}

TEST_F(DomainListTest, WriteCreatesTheFile) {
    ASSERT_TRUE(WriteDomainListValue(dir(), U("a.com")));
    EXPECT_EQ(ReadWholeFile(ConfigPath(dir())).bytes, QByteArray("[section]\r\nurl=a.com\r\n"));
}

// The save changes the one key line: the other lines keep their bytes, their lone
// LFs and the byte-order mark an editor put in front.
TEST_F(DomainListTest, WriteKeepsEveryOtherByte) {
    const QByteArray before =
        QByteArray("; ") + EncodeGbk(U("常用域名")) +
        "\n[window]\nleft=10\r\n\xFF\xFE odd\n[section]\nurl=old\n[tail]\nx=1";
    putConfig(before);
    ASSERT_TRUE(WriteDomainListValue(dir(), U("a.com,例子.com")));
    QByteArray after = before;
    const QByteArray line = QByteArray("url=a.com,") + EncodeGbk(U("例子")) + ".com";
    after.replace(QByteArray("url=old"), line);
    EXPECT_EQ(ReadWholeFile(ConfigPath(dir())).bytes, after);

    putConfig("\xEF\xBB\xBF[section]\nurl=old\n");
    ASSERT_TRUE(WriteDomainListValue(dir(), U("b.com")));
    EXPECT_EQ(ReadWholeFile(ConfigPath(dir())).bytes,
              QByteArray("\xEF\xBB\xBF[section]\nurl=b.com\n"));
}

TEST_F(DomainListTest, FailuresNameTheFileAndTheReason) {
    const FileResult written = WriteDomainListValue(dir() + U("/missing-dir"), U("a.com"));
    ASSERT_FALSE(written);
    EXPECT_EQ(
        written.message(),
        U("cannot write %1: No such file or directory").arg(ConfigPath(dir() + U("/missing-dir"))));
    ASSERT_TRUE(QDir(dir()).mkdir(U("config.ini")));
    const FileValue<QString> read = ReadDomainListFile(dir());
    ASSERT_FALSE(read);
    EXPECT_EQ(read.message(), U("cannot read %1: Is a directory").arg(ConfigPath(dir())));
    EXPECT_EQ(ReadDomainListValue(dir()), QString());
}

struct JoinCase {
    const char* name;
    const char* editor;
    std::optional<const char*> value;  // nullopt: refused ("地址不能为空")
};

class JoinEditorTextTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinEditorTextTest, Joins) {
    const JoinCase& c = GetParam();
    const std::optional<QString> got = JoinEditorText(U(c.editor));
    if (c.value)
        EXPECT_EQ(got, std::optional<QString>(U(*c.value)));
    else
        EXPECT_EQ(got, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoinEditorTextTest,
    ::testing::Values(JoinCase{"exactly_empty_refused", "", std::nullopt},
                      JoinCase{"one", "a.com", "a.com"},
                      JoinCase{"blank_lines_leave_no_trace", "a.com\r\n\r\n  \r\nb.com",
                               "a.com,b.com"},
                      JoinCase{"spaces_around_kept", "  a.com \r\nb.com", "  a.com ,b.com"},
                      JoinCase{"final_break_changes_nothing", "a.com\r\nb.com\r\n", "a.com,b.com"},
                      JoinCase{"only_blank_lines_save_empty", "\r\n  \r\n\r\n", ""},
                      JoinCase{"only_spaces_saves_empty", "   ", ""},
                      JoinCase{"lone_lf_is_a_break", "a.com\nb.com\n\nc.com", "a.com,b.com,c.com"},
                      JoinCase{"mixed_breaks", "a.com\r\nb.com\nc.com", "a.com,b.com,c.com"},
                      JoinCase{"tab_is_not_blank", "\t\r\na.com", "\t,a.com"},
                      JoinCase{"leading_blank_lines", "\r\n\r\na.com", "a.com"},
                      JoinCase{"duplicates_kept", "a.com\r\na.com", "a.com,a.com"}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST(EditorTextTest, EveryCommaBecomesALine) {
    EXPECT_EQ(EditorTextForValue(U("a.com,,b.com")), U("a.com\r\n\r\nb.com"));
    EXPECT_EQ(EditorTextForValue(QString()), QString());
    // Loaded and saved again unchanged, a list keeps its entries (the empty ones drop).
    EXPECT_EQ(JoinEditorText(EditorTextForValue(U(" a.com ,b.com"))),
              std::optional<QString>(U(" a.com ,b.com")));
}

TEST_F(DomainListTest, SaveOfALoadedLongListKeepsEveryDomain) {
    QStringList domains;
    for (int i = 0; i < 30; ++i) domains << QStringLiteral(" site%1.example").arg(i);
    const QString value = domains.join(QLatin1Char(','));
    ASSERT_TRUE(WriteDomainListValue(dir(), value));
    const std::optional<QString> again =
        JoinEditorText(EditorTextForValue(ReadDomainListValue(dir())));
    ASSERT_TRUE(again);
    ASSERT_TRUE(WriteDomainListValue(dir(), *again));
    EXPECT_EQ(ReadDomainList(dir()), domains);
}

}  // namespace
}  // namespace orvex
