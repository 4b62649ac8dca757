// history.txt on disk: GBK, CR LF, atomic rewrites, and files that are damaged, edited
// by hand or out of reach.

#include "support/HistoryExample.h"
#include "core/base/TextCodec.h"
#include "core/history/History.h"
#include "core/history/HistoryCodec.h"
#include "core/base/DateText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {
namespace {

SiteMetrics AllValues(const QString& value) {
    SiteMetrics m;
    for (auto& v : m) v = value;
    return m;
}

class HistoryFileTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetClockForTesting({});
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
    }
    QString home() const { return m_dir.path(); }
    QString path() const { return home() + QStringLiteral("/history.txt"); }
    void setToday(int y, int m, int d) {
        SetClockForTesting([=] { return QDateTime(QDate(y, m, d), QTime(10, 0)); });
    }
    QByteArray bytes() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    void put(const QByteArray& content) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QStringList entries() const {
        return QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static bool root() { return ::geteuid() == 0; }

    QTemporaryDir m_dir;
};

SiteMetrics Example(const char* fields) {
    const QStringList parts = QString::fromLatin1(fields).split(u'|');
    SiteMetrics m = AllValues(QStringLiteral("-"));
    for (std::size_t e = 0; e < kEngineCount; ++e) {
        const QStringList pair = parts[qsizetype(e)].split(u'/');
        m[SlotIndex(IndexedSlot(e))] = pair[0];
        m[SlotIndex(BacklinkSlot(e))] = pair[1];
    }
    m[SlotIndex(Slot::AlexaRank)] = parts[7];
    return m;
}

TEST_F(HistoryFileTest, WorkedExampleOnDisk) {
    const QString shop = QStringLiteral("shop.example");
    setToday(2011, 2, 24);
    ASSERT_TRUE(SaveHistory(home(), shop, Example("152/38|221/45|X/X|98/12|110/20|64/9|30/5|812")));
    EXPECT_EQ(bytes(), QByteArray("[shop.example]\r\n2011-2-24=152/38|221/45|X/X|98/12|110/20|64/9|30/5|812\r\n"));
    setToday(2011, 2, 25);
    ASSERT_TRUE(SaveHistory(home(), shop, Example("1/1|1/1|1/1|1/1|1/1|1/1|1/1|1")));
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("blog.example"),
                            Example("88/3|120/4|X/X|60/1|75/2|40/0|12/0|905")));
    ASSERT_TRUE(SaveHistory(home(), shop, Example("154/41|223/47|X/X|99/12|114/21|65/9|31/6|799")));
    EXPECT_EQ(bytes(), test::kWorkedExampleFile);
    // The rewrites leave nothing beside the file.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("history.txt")});

    ASSERT_TRUE(DeleteHistoryDomain(home(), shop));
    EXPECT_EQ(bytes(), QByteArray("[blog.example]\r\n2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n\r\n"));
    ASSERT_TRUE(DeleteHistoryDomain(home(), QStringLiteral("blog.example")));
    EXPECT_EQ(bytes(), QByteArray("\r\n"));
}

TEST_F(HistoryFileTest, AMissingFileReadsEmptyAndIsCreated) {
    const std::optional<QString> text = ReadHistoryText(home());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString());
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(QFile(path()).size(), 0);
}

TEST_F(HistoryFileTest, ChineseIsGbkOnDiskAndComesBack) {
    setToday(2011, 2, 25);
    const QString domain = QString::fromUtf8("中文.example");
    ASSERT_TRUE(SaveHistory(home(), domain, AllValues(QString::fromUtf8("一"))));
    const QByteArray expected = QByteArray("[\xD6\xD0\xCE\xC4.example]\r\n2011-2-25=") +
                                QByteArray("\xD2\xBB/\xD2\xBB|").repeated(7) + QByteArray("\xD2\xBB\r\n");
    EXPECT_EQ(bytes(), expected);
    const std::optional<QString> text = ReadHistoryText(home());
    ASSERT_TRUE(text);
    EXPECT_EQ(ListHistoryDomains(*text), QStringList{domain});
}

TEST_F(HistoryFileTest, AFileThatCannotBeReadIsNeverRewritten) {
    ASSERT_TRUE(QDir(home()).mkdir(QStringLiteral("history.txt")));   // unreadable even for root
    EXPECT_FALSE(ReadHistoryText(home()).has_value());
    EXPECT_FALSE(SaveHistory(home(), QStringLiteral("a.example"), AllValues(kNotFound)));
    EXPECT_FALSE(DeleteHistoryDomain(home(), QStringLiteral("a.example")));
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("history.txt")});
}

TEST_F(HistoryFileTest, AFileWithoutReadPermissionIsNeverRewritten) {
    if (root()) GTEST_SKIP() << "permissions do not bind root";
    put("[a.example]\r\n2011-2-24=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0200), 0);
    EXPECT_FALSE(ReadHistoryText(home()).has_value());
    EXPECT_FALSE(SaveHistory(home(), QStringLiteral("b.example"), AllValues(kNotFound)));
    ::chmod(QFile::encodeName(path()).constData(), 0600);
    EXPECT_EQ(bytes(), QByteArray("[a.example]\r\n2011-2-24=1\r\n"));
}

TEST_F(HistoryFileTest, AReadOnlyFileOrDirectoryKeepsTheOldFileWhole) {
    if (root()) GTEST_SKIP() << "permissions do not bind root";
    const QByteArray old = "[a.example]\r\n2011-2-24=1\r\n";
    setToday(2011, 2, 25);
    for (const bool directory : {false, true}) {
        put(old);
        const QString target = directory ? home() : path();
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), directory ? 0500 : 0400), 0);
        EXPECT_FALSE(SaveHistory(home(), QStringLiteral("a.example"), AllValues(kNotFound))) << directory;
        EXPECT_FALSE(DeleteHistoryDomain(home(), QStringLiteral("a.example"))) << directory;
        ::chmod(QFile::encodeName(target).constData(), directory ? 0700 : 0600);
        EXPECT_EQ(bytes(), old) << directory;
        EXPECT_EQ(entries(), QStringList{QStringLiteral("history.txt")}) << directory;
    }
}

TEST_F(HistoryFileTest, AMissingDataDirectorySavesNothing) {
    const QString missing = home() + QStringLiteral("/not-there");
    EXPECT_FALSE(SaveHistory(missing, QStringLiteral("a.example"), AllValues(kNotFound)));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Bytes that are no text: every byte value but CR, so the file has no blank line for a
// save to collapse and must come back unchanged in front of the new section.
QByteArray Garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray b;
    while (std::size_t(b.size()) < size) {
        const char c = char(random() % 256);
        if (c != '\r') b.append(c);
    }
    return b;
}

TEST_F(HistoryFileTest, BinaryGarbageIsShownAsFarAsItGoesAndKeptByASave) {
    setToday(2011, 2, 25);
    const QByteArray garbage = Garbage(64 * 1024, 7);
    const QByteArray line = "2011-2-25=X/X|X/X|X/X|X/X|X/X|X/X|X/X|X";
    put(garbage);
    std::optional<QString> text = ReadHistoryText(home());
    ASSERT_TRUE(text);
    ListHistoryDomains(*text);
    DomainHistoryRows(*text, ListHistoryDomains(*text).value(0));

    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("new.example"), AllValues(kNotFound)));
    EXPECT_EQ(bytes(), garbage + "\r\n[new.example]\r\n" + line + "\r\n");

    // The domain's section after the garbage: a new day goes to its end, the garbage stays.
    const QByteArray before = garbage + "\r\n[g.example]\r\n2011-2-24=1\r\n" + Garbage(1000, 8) + "\r\n";
    put(before);
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("g.example"), AllValues(kNotFound)));
    EXPECT_EQ(bytes(), before + line + "\r\n\r\n");
    text = ReadHistoryText(home());
    ASSERT_TRUE(text);
    const std::vector<HistoryRow> rows = DomainHistoryRows(*text, QStringLiteral("g.example"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, QStringLiteral("2011-2-24"));
    EXPECT_EQ(rows[2].key, QStringLiteral("2011-2-25"));
}

TEST_F(HistoryFileTest, HandEditedFilesKeepWhatTheSaveDoesNotTouch) {
    setToday(2011, 2, 25);
    const QByteArray bigLine = QByteArray("x").repeated(1 << 20);
    put("\r\n\r\n[a.example]\r\n" + bigLine + "\r\n2011-2-24=1\r\n[b.example]\r\nnote without date\r\n");
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("a.example"), AllValues(QStringLiteral("7"))));
    EXPECT_EQ(bytes(), "\r\n[a.example]\r\n" + bigLine +
                           "\r\n2011-2-24=1\r\n2011-2-25=7/7|7/7|7/7|7/7|7/7|7/7|7/7|7\r\n"
                           "[b.example]\r\nnote without date\r\n\r\n");
    const std::optional<QString> text = ReadHistoryText(home());
    ASSERT_TRUE(text);
    const std::vector<HistoryRow> rows = DomainHistoryRows(*text, QStringLiteral("a.example"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key.size(), 1 << 20);
    EXPECT_EQ(ListHistoryDomains(*text), (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
}

// The save rewrites the file's bytes without turning them into text; it must give what
// the text operation gives, also where "[" is the second byte of a character (0x81 0x5B),
// next to bytes that are no character, and for a domain in GBK.
TEST_F(HistoryFileTest, SavingTheBytesGivesWhatSavingTheTextGives) {
    const QByteArray pieces[] = {"\r\n", "\r\n", "[a]", "[a]", "[\xD6\xD0]", "\x81[a]", "\x81", "\xFF", "\x80",
                                 "\xD6\xD0", "d=1", "2011-2-25=old", "=", " ", "x", "[", "\xB0\r\n"};
    const QString domains[] = {QStringLiteral("a"), QString::fromUtf8("中"), QStringLiteral("x")};
    setToday(2011, 2, 25);
    const SiteMetrics metrics = AllValues(QString::fromUtf8("一"));
    const QString line = DayLine(QStringLiteral("2011-2-25"), metrics);
    std::mt19937 random(99);
    for (int k = 0; k < 300; ++k) {
        QByteArray before;
        const int length = int(random() % 14);
        for (int i = 0; i < length; ++i) before += pieces[random() % std::size(pieces)];
        const QString domain = domains[k % 3];
        put(before);
        ASSERT_TRUE(SaveHistory(home(), domain, metrics));
        const QByteArray expected =
            EncodeHistoryText(SaveHistoryText(DecodeHistoryBytes(before), domain, line)) + "\r\n";
        ASSERT_EQ(bytes(), expected) << before.toHex().toStdString() << " / " << domain.toStdString();
    }
}

TEST(HistoryCodecTest, ValidGbkDecodesAsTheCodecDoes) {
    const QString text = QString::fromUtf8("[站长工具.中国]\r\n2011-2-25=一百/二十|镕|€|ＡＢ|¥|X");
    const QByteArray gbk = EncodeGbk(text);
    EXPECT_EQ(DecodeHistoryBytes(gbk), DecodeGbk(gbk));
    EXPECT_EQ(EncodeHistoryText(DecodeHistoryBytes(gbk)), gbk);
    // GBK cannot hold these: one "?" each, a character beyond the BMP being one.
    EXPECT_EQ(EncodeHistoryText(QString::fromUtf8("a😀b\u0E01")), QByteArray("a?b?"));
}

TEST(HistoryCodecTest, AnyBytesComeBackUnchanged) {
    std::mt19937 random(11);
    for (int k = 0; k < 200; ++k) {
        QByteArray bytes;
        const int size = int(random() % 64);
        for (int i = 0; i < size; ++i) bytes.append(char(random() % 256));
        ASSERT_EQ(EncodeHistoryText(DecodeHistoryBytes(bytes)), bytes) << bytes.toHex().toStdString();
    }
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(EncodeHistoryText(DecodeHistoryBytes(all)), all);
}

}  // namespace
}  // namespace orvex
