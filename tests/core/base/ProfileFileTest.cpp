// The profile-file layer: lookups as a table, rewrites that leave every other line as
// it was, and files that are not profiles at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <random>

#include "core/base/AtomicFile.h"
#include "core/base/ProfileFile.h"
#include "core/base/TextCodec.h"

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
        LookupCase{"blanks_around", "  [ section ]  \r\n\t url \t=  a.com \t\r\n", "section", "url",
                   "a.com"},
        LookupCase{"names_ignore_case", "[SECTION]\r\nURL=x\r\n", "section", "url", "x"},
        LookupCase{"value_keeps_case_and_equals", "[s]\r\nk=A=b\r\n", "s", "k", "A=b"},
        LookupCase{"empty_value_is_present", "[section]\r\nurl=\r\n", "section", "url", ""},
        LookupCase{"quotes_taken_off", "[s]\r\nk=\" a , b \"\r\n", "s", "k", " a , b "},
        LookupCase{"lone_quote_kept", "[s]\r\nk=\"a\r\n", "s", "k", "\"a"},
        LookupCase{"key_twice_first_wins", "[s]\r\nk=1\r\nk=2\r\n", "s", "k", "1"},
        LookupCase{"section_twice_first_wins", "[s]\r\nk=1\r\n[s]\r\nk=2\r\n", "s", "k", "1"},
        LookupCase{"other_section", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n", "b", "k", "2"},
        LookupCase{"key_outside_any_section", "url=a.com\r\n", "section", "url", std::nullopt},
        LookupCase{"key_in_other_section_only", "[other]\r\nurl=a\r\n[section]\r\n", "section",
                   "url", std::nullopt},
        LookupCase{"semicolon_comment", "[s]\r\n;k=1\r\nk=2\r\n", "s", "k", "2"},
        LookupCase{"hash_comment", "[s]\r\n  # k=1\r\n", "s", "k", std::nullopt},
        LookupCase{"chinese_names", "[设置]\r\n域名=网站\r\n", "设置", "域名", "网站"},
        LookupCase{"empty_text", "", "s", "k", std::nullopt}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(WithProfileValueTest, ReplacesOnlyTheKeyLine) {
    const QString before =
        U("; settings\r\n[other]\r\nurl=keep\r\n\r\n[section]\r\n  odd "
          "line\r\nurl=old\r\nurl=second\r\n[tail]\r\nx=1");
    const QString after = WithProfileValue(before, U("section"), U("url"), U("new"));
    EXPECT_EQ(after, U("; settings\r\n[other]\r\nurl=keep\r\n\r\n[section]\r\n  odd "
                       "line\r\nurl=new\r\nurl=second\r\n[tail]\r\nx=1"));
}

// Untouched lines keep their own line breaks; new lines take the break of the line
// they follow (the file's own style), CR LF in a new file.
struct RewriteCase {
    const char* name;
    const char* before;
    const char* after;  // with url set to "a"
};

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, KeepsEveryOtherLineAndItsBreak) {
    const RewriteCase& c = GetParam();
    EXPECT_EQ(WithProfileValue(U(c.before), U("section"), U("url"), U("a")), U(c.after));
    // The file form does the same to the bytes.
    EXPECT_EQ(WithProfileBytesValue(QByteArray(c.before), U("section"), U("url"), U("a")),
              QByteArray(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RewriteTest,
    ::testing::Values(
        RewriteCase{"new_file", "", "[section]\r\nurl=a\r\n"},
        RewriteCase{"lf_file_key_replaced", "[x]\nk=1\n[section]\nurl=old\n",
                    "[x]\nk=1\n[section]\nurl=a\n"},
        RewriteCase{"lf_file_key_added", "[section]\nfoo=1\n\n[next]\nurl=x\n",
                    "[section]\nfoo=1\nurl=a\n\n[next]\nurl=x\n"},
        RewriteCase{"lf_file_section_added", "url=stray\n", "url=stray\n[section]\nurl=a\n"},
        RewriteCase{"mixed_breaks_kept", "; a\n[section]\r\nurl=old\n; b\r\n",
                    "; a\n[section]\r\nurl=a\n; b\r\n"},
        RewriteCase{"key_line_without_break", "[section]\r\nurl=old", "[section]\r\nurl=a"},
        RewriteCase{"last_line_without_break", "[section]\nurl=old\n[t]\nx=1",
                    "[section]\nurl=a\n[t]\nx=1"},
        RewriteCase{"added_after_a_last_line_without_break", "[section]\nfoo=1",
                    "[section]\nfoo=1\nurl=a\n"},
        RewriteCase{"section_after_a_last_line_without_break", "[t]\r\nx=1",
                    "[t]\r\nx=1\r\n[section]\r\nurl=a\r\n"},
        RewriteCase{"carriage_return_at_the_end", "[t]\r\nx=1\r",
                    "[t]\r\nx=1\r\n[section]\r\nurl=a\r\n"}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(WithProfileValueTest, EveryValueReadsBackExactly) {
    const QString values[] = {U(""),
                              U("a.com"),
                              U(" a.com , b.com "),
                              U("\"quoted\""),
                              U("  "),
                              U("a,,b"),
                              U("中文.example"),
                              U("x=y;z#w"),
                              U("ends in a carriage return\r")};
    for (const char* before : {"[section]\r\nurl=old\r\n", "[section]\nurl=old\n"}) {
        for (const QString& v : values) {
            const QString text = WithProfileValue(U(before), U("section"), U("url"), v);
            EXPECT_EQ(ProfileValue(text, U("section"), U("url")), std::optional<QString>(v))
                << v.toStdString();
        }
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
    QString path(const char* name = "config.ini") const {
        return m_dir.filePath(QString::fromLatin1(name));
    }
    void put(const QByteArray& bytes, const char* name = "config.ini") {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes(const char* name = "config.ini") const {
        return ReadWholeFile(path(name)).bytes;
    }
    // The value read, std::nullopt when absent; a read error fails the test.
    std::optional<QString> read(const char* section, const char* key) const {
        const FileValue<std::optional<QString>> v = ReadProfileString(path(), U(section), U(key));
        EXPECT_TRUE(v) << v.message().toStdString();
        return v ? *v : std::nullopt;
    }
    QTemporaryDir m_dir;
};

TEST_F(ProfileFileTest, FileIsGbkWithCrLf) {
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("站长.example")));
    EXPECT_EQ(bytes(), QByteArray("[section]\r\nurl=") + EncodeGbk(U("站长.example")) + "\r\n");
    EXPECT_EQ(read("section", "url"), std::optional<QString>(U("站长.example")));
}

// What GBK cannot hold is written in GB18030, whose bytes for everything GBK holds are
// GBK's: the whole line is exactly what a GB18030 encoder makes of it.
TEST_F(ProfileFileTest, WhatGbkCannotHoldIsWrittenInGb18030) {
    const QString value = U("한국.kr,😀.example,站长.example,镕.example");
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), value));
    QStringEncoder gb18030("GB18030");
    const QByteArray expected = gb18030.encode(U("[section]\r\nurl=") + value + U("\r\n"));
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(read("section", "url"), std::optional<QString>(value));
}

TEST_F(ProfileFileTest, OtherLinesKeepTheirBytes) {
    // Bytes that are no valid GBK must not be "repaired" on the way through.
    const QByteArray garbage("\x80\xff\xfe junk \x81", 11);
    put(QByteArray("[a]\r\nk=") + garbage + "\r\n[section]\r\nurl=old\r\n" +
        EncodeGbk(U("注释=值")) + "\r\n");
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("new")));
    EXPECT_EQ(bytes(), QByteArray("[a]\r\nk=") + garbage + "\r\n[section]\r\nurl=new\r\n" +
                           EncodeGbk(U("注释=值")) + "\r\n");
}

// A file that begins with the byte-order mark is UTF-8 (an editor saved it so): it is
// read as UTF-8, and the rewrite keeps the mark, the encoding and every other line.
TEST_F(ProfileFileTest, ByteOrderMarkOfAUtf8EditorStaysAndMeansUtf8) {
    put("\xEF\xBB\xBF; "
        "\xE5\x9F\x9F\xE5\x90\x8D\n[section]\nurl=a.example,\xE4\xBE\x8B\xE5\xAD\x90.example\n[x]"
        "\r\nk=1\n");
    EXPECT_EQ(read("section", "url"), std::optional<QString>(U("a.example,例子.example")));
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("c.example,站长.example")));
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF; \xE5\x9F\x9F\xE5\x90\x8D\n[section]\nurl=c.example,") +
        U("站长.example").toUtf8() + "\n[x]\r\nk=1\n";
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(read("section", "url"), std::optional<QString>(U("c.example,站长.example")));
}

TEST_F(ProfileFileTest, MissingFileReadsNothingAndIsCreatedOnWrite) {
    EXPECT_EQ(read("section", "url"), std::nullopt);
    EXPECT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("a")));
    EXPECT_EQ(read("section", "url"), std::optional<QString>(U("a")));
}

// A directory or a FIFO in the file's place: an error with the file's name and why, at
// once (the bound only catches a hang), and the thing in its place stays.
TEST_F(ProfileFileTest, NoRegularFileIsAnErrorAndIsNotRewritten) {
    struct Case {
        const char* what;
        bool fifo;
        const char* reason;
    };
    for (const Case& c : {Case{"directory", false, "Is a directory"},
                          Case{"fifo", true, "is a FIFO (named pipe), not a regular file"}}) {
        SCOPED_TRACE(c.what);
        QDir(m_dir.path()).rmdir(QStringLiteral("config.ini"));
        QFile::remove(path());
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("config.ini")));
        auto both = std::async(std::launch::async, [&] {
            return std::make_pair(ReadProfileString(path(), U("section"), U("url")),
                                  WriteProfileString(path(), U("section"), U("url"), U("a")));
        });
        if (both.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "hangs";
            for (int k = 0; k < 2; ++k) {
                const int writer =
                    ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
        }
        const auto [readResult, writeResult] = both.get();
        const QString expected = QStringLiteral("cannot %1 %2: ") + QString::fromLatin1(c.reason);
        ASSERT_FALSE(readResult);
        EXPECT_EQ(readResult.message(), expected.arg(QStringLiteral("read"), path()));
        ASSERT_FALSE(writeResult);
        EXPECT_EQ(writeResult.message(), expected.arg(QStringLiteral("read"), path()));
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &st), 0);
        EXPECT_EQ(c.fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode), true);
    }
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
    EXPECT_EQ(read("section", "url"), std::nullopt);
    ASSERT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("a.com")));
    EXPECT_EQ(read("section", "url"), std::optional<QString>(U("a.com")));
    EXPECT_EQ(bytes(), junk + "[section]\r\nurl=a.com\r\n");
}

TEST_F(ProfileFileTest, TenMegabyteFile) {
    QByteArray big;
    big.reserve(10 << 20);
    big += "[section]\r\nurl=first\r\n";
    while (big.size() < (10 << 20)) big += "filler=some text that is not wanted by anybody\r\n";
    big += "[last]\r\nk=v\r\n";
    put(big);
    EXPECT_EQ(read("last", "k"), std::optional<QString>(U("v")));
    ASSERT_TRUE(WriteProfileString(path(), U("last"), U("k"), U("w")));
    EXPECT_EQ(read("section", "url"), std::optional<QString>(U("first")));
    EXPECT_EQ(read("last", "k"), std::optional<QString>(U("w")));
    EXPECT_EQ(bytes().size(), big.size());

    // One 10 MB line without a break.
    put(QByteArray(10 << 20, 'x'));
    EXPECT_EQ(read("section", "url"), std::nullopt);
    EXPECT_TRUE(WriteProfileString(path(), U("section"), U("url"), U("a")));
}

}  // namespace
}  // namespace orvex
