// The profile-file layer: lookups as a table, rewrites that leave every other line as
// it was, and files that are not profiles at all.

#include "core/base/TextCodec.h"
#include "core/base/AtomicFile.h"
#include "core/base/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct LookupCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    std::optional<const char*> value;
};

class ProfileValueTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProfileValueTest, Finds) {
    const LookupCase& c = GetParam();
    const std::optional<QString> got = ProfileValue(U(c.text), U(c.section), U(c.key));
    if (c.value)
        EXPECT_EQ(got, std::optional<QString>(U(*c.value)));
    else
        EXPECT_EQ(got, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProfileValueTest,
    ::testing::Values(
        LookupCase{"plain", "[section]\r\nurl=a.com,b.com\r\n", "section", "url", "a.com,b.com"},
        LookupCase{"lf_only_and_no_final_break", "[section]\nurl=a.com", "section", "url", "a.com"},
        LookupCase{"blanks_around", "  [ section ]  \r\n\t url \t=  a.com \t\r\n", "section", "url", "a.com"},
        LookupCase{"names_ignore_case", "[SECTION]\r\nURL=x\r\n", "section", "url", "x"},
        LookupCase{"value_keeps_case_and_equals", "[s]\r\nk=A=b\r\n", "s", "k", "A=b"},
        LookupCase{"empty_value_is_present", "[section]\r\nurl=\r\n", "section", "url", ""},
        LookupCase{"quotes_taken_off", "[s]\r\nk=\" a , b \"\r\n", "s", "k", " a , b "},
        LookupCase{"lone_quote_kept", "[s]\r\nk=\"a\r\n", "s", "k", "\"a"},
        LookupCase{"key_twice_first_wins", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "1"},
        LookupCase{"section_twice_first_wins", "[s]\r\nk=1\r\n[s]\r\nk=2\r\n", "s", "k", "1"},
        LookupCase{"other_section", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n", "b", "k", "2"},
        LookupCase{"key_outside_any_section", "url=a.com\r\n", "section", "url", std::nullopt},
        LookupCase{"key_in_other_section_only", "[other]\r\nurl=a\r\n[section]\r\n", "section", "url", std::nullopt},
        LookupCase{"semicolon_comment", "[s]\r\n;k=1\r\nk=2\r\n", "s", "k", "2"},
        LookupCase{"hash_comment", "[s]\r\n  # k=1\r\n", "s", "k", std::nullopt},
        LookupCase{"chinese_names", "[设置]\r\n域名=网站\r\n", "设置", "域名", "网站"},
        LookupCase{"empty_text", "", "s", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(WithProfileValueTest, ReplacesOnlyTheKeyLine) {
    const QString before = U("; settings\r\n[other]\r\nurl=keep\r\n\r\n[section]\r\n  odd line\r\nurl=old\r\nurl=second\r\n[tail]\r\nx=1");
    const QString after = WithProfileValue(before, U("section"), U("url"), U("new"));
    EXPECT_EQ(after, U("; settings\r\n[other]\r\nurl=keep\r\n\r\n[section]\r\n  odd line\r\nurl=new\r\nurl=second\r\n[tail]\r\nx=1\r\n"));
}

TEST(WithProfileValueTest, AddsMissingKeyAtTheEndOfItsSection) {
    const QString before = U("[section]\nfoo=1\n\n[next]\nurl=x\n");
    EXPECT_EQ(WithProfileValue(before, U("section"), U("url"), U("a")),
              U("[section]\r\nfoo=1\r\nurl=a\r\n\r\n[next]\r\nurl=x\r\n"));
}

TEST(WithProfileValueTest, AddsMissingSectionAtTheEnd) {
    EXPECT_EQ(WithProfileValue(QString(), U("section"), U("url"), U("a")), U("[section]\r\nurl=a\r\n"));
    EXPECT_EQ(WithProfileValue(U("url=stray\n"), U("section"), U("url"), U("a")),
              U("url=stray\r\n[section]\r\nurl=a\r\n"));
}

TEST(WithProfileValueTest, EveryValueReadsBackExactly) {
    const QString values[] = {U(""), U("a.com"), U(" a.com , b.com "), U("\"quoted\""), U("  "),
                              U("a,,b"), U("中文.example"), U("x=y;z#w")};
    for (const QString& v : values) {
        const QString text = WithProfileValue(U("[section]\r\nurl=old\r\n"), U("section"), U("url"), v);
        EXPECT_EQ(ProfileValue(text, U("section"), U("url")), std::optional<QString>(v)) << v.toStdString();
    }
}

TEST(WithProfileValueTest, LineBreakInAValueIsRefused) {
    // It would plant a section or key of its own.
    const QString before = U("[section]\r\nurl=old\r\n");
    EXPECT_EQ(WithProfileValue(before, U("section"), U("url"), U("a\r\n[evil]\r\nk=v")), before);
    EXPECT_EQ(WithProfileValue(before, U("section"), U("url"), U("a\nb")), before);
}

class ProfileFileTest : public ::testing::Test {
protected:
    QString path(const char* name = "config.ini") const { return m_dir.filePath(QString::fromLatin1(name)); }
    void put(const QByteArray& bytes, const char* name = "config.ini") {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes(const char* name = "config.ini") const { return ReadWholeFile(path(name)).bytes; }
    QTemporaryDir m_dir;
};

TEST_F(ProfileFileTest, FileIsGbkWithCrLf) {
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("站长.example")));
    EXPECT_EQ(bytes(), QByteArray("[section]\r\nurl=") + EncodeGbk(U("站长.example")) + "\r\n");
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::optional<QString>(U("站长.example")));
}

TEST_F(ProfileFileTest, OtherLinesKeepTheirBytes) {
    // Bytes that are no valid GBK must not be "repaired" on the way through.
    const QByteArray garbage("\x80\xff\xfe junk \x81", 11);
    put(QByteArray("[a]\r\nk=") + garbage + "\r\n[section]\r\nurl=old\r\n" + EncodeGbk(U("注释=值")) + "\r\n");
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("new")));
    EXPECT_EQ(bytes(), QByteArray("[a]\r\nk=") + garbage + "\r\n[section]\r\nurl=new\r\n" + EncodeGbk(U("注释=值")) + "\r\n");
}

TEST_F(ProfileFileTest, ByteOrderMarkOfAUtf8EditorDoesNotHideTheFirstSection) {
    put("\xEF\xBB\xBF[section]\r\nurl=a.example,b.example\r\n");
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::optional<QString>(U("a.example,b.example")));
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("c.example")));
    EXPECT_EQ(bytes(), QByteArray("[section]\r\nurl=c.example\r\n"));
}

TEST_F(ProfileFileTest, MissingFileReadsNothingAndIsCreatedOnWrite) {
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::nullopt);
    EXPECT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("a")));
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::optional<QString>(U("a")));
}

TEST_F(ProfileFileTest, UnreadableFileIsNotRewritten) {
    // A directory in the file's place stands for a file that cannot be read (root
    // reads any file whatever its permissions).
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("config.ini")));
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::nullopt);
    EXPECT_FALSE(WriteProfileString(path(), U("section"), U("url"), U("a")));
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(ProfileFileTest, BinaryGarbageNeitherCrashesNorHangs) {
    std::mt19937 rng(936);
    QByteArray junk(1 << 20, '\0');
    for (char& c : junk) c = char(rng());
    // Line breaks already in CR LF form, so that the rewrite has nothing to normalise.
    junk.replace('\r', 'x');
    junk.replace("\n", "\r\n");
    junk += "\r\n";
    put(junk);
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::nullopt);
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("a.com")));
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::optional<QString>(U("a.com")));
    EXPECT_EQ(bytes(), junk + "[section]\r\nurl=a.com\r\n");
}

TEST_F(ProfileFileTest, TenMegabyteFile) {
    QByteArray big;
    big.reserve(10 << 20);
    big += "[section]\r\nurl=first\r\n";
    while (big.size() < (10 << 20)) big += "filler=some text that is not wanted by anybody\r\n";
    big += "[last]\r\nk=v\r\n";
    put(big);
    EXPECT_EQ(ReadProfileString(path(), U("last"), U("k")), std::optional<QString>(U("v")));
    ASSERT_TRUE(WriteProfileString(path(), U("last"), U("k"), U("w")));
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::optional<QString>(U("first")));
    EXPECT_EQ(ReadProfileString(path(), U("last"), U("k")), std::optional<QString>(U("w")));
    EXPECT_EQ(bytes().size(), big.size());

    // One 10 MB line without a break.
    put(QByteArray(10 << 20, 'x'));
    EXPECT_EQ(ReadProfileString(path(), U("section"), U("url")), std::nullopt);
    EXPECT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("a")));
}

}  // namespace
}  // namespace orvex
