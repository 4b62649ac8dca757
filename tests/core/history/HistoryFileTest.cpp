// history.txt on disk: GBK (GB18030 beyond it), CR LF, atomic rewrites under the data
// directory's lock, and files that are damaged, edited by hand, out of reach or no
// files at all.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "core/base/DataDirLock.h"
#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryExample.h"
#include "support/HistoryTextReference.h"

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
    // What the directory holds beside the lock file, which writers leave for the next.
    QStringList entries() const {
        QStringList names = QDir(home()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot);
        names.removeAll(QFileInfo(DataDirLockPath(home())).fileName());
        return names;
    }
    static bool root() { return ::geteuid() == 0; }

    QTemporaryDir m_dir;
};

// Metrics whose day line holds fields: the seven engines of old, the Alexa rank and
// 360搜索 (0/0 when the text names eight fields).
SiteMetrics Example(const char* fields) {
    const QStringList parts = QString::fromLatin1(fields).split(u'|');
    SiteMetrics m = AllValues(QStringLiteral("-"));
    for (std::size_t e = 0; e < 7; ++e) {
        const QStringList pair = parts[qsizetype(e)].split(u'/');
        m[SlotIndex(IndexedSlot(e))] = pair[0];
        m[SlotIndex(BacklinkSlot(e))] = pair[1];
    }
    m[SlotIndex(Slot::AlexaRank)] = parts[7];
    const QStringList so360 = parts.value(8, QStringLiteral("0/0")).split(u'/');
    m[SlotIndex(Slot::So360Indexed)] = so360.value(0);
    m[SlotIndex(Slot::So360Backlinks)] = so360.value(1);
    return m;
}

TEST_F(HistoryFileTest, WorkedExampleOnDisk) {
    const QString shop = QStringLiteral("shop.example");
    setToday(2011, 2, 24);
    ASSERT_TRUE(
        SaveHistory(home(), shop, Example("152/38|221/45|X/X|98/12|110/20|64/9|30/5|812|17/3")));
    EXPECT_EQ(
        bytes(),
        QByteArray(
            "[shop.example]\r\n2011-2-24=152/38|221/45|X/X|98/12|110/20|64/9|30/5|812|17/3\r\n"));
    setToday(2011, 2, 25);
    ASSERT_TRUE(SaveHistory(home(), shop, Example("1/1|1/1|1/1|1/1|1/1|1/1|1/1|1|1/1")));
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("blog.example"),
                            Example("88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|9/0")));
    ASSERT_TRUE(
        SaveHistory(home(), shop, Example("154/41|223/47|X/X|99/12|114/21|65/9|31/6|799|18/3")));
    EXPECT_EQ(bytes(), test::kWorkedExampleFile);
    // The rewrites leave nothing beside the file.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("history.txt")});

    ASSERT_TRUE(DeleteHistoryDomain(home(), shop));
    EXPECT_EQ(
        bytes(),
        QByteArray(
            "[blog.example]\r\n2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|9/0\r\n\r\n"));
    ASSERT_TRUE(DeleteHistoryDomain(home(), QStringLiteral("blog.example")));
    EXPECT_EQ(bytes(), QByteArray("\r\n"));
}

TEST_F(HistoryFileTest, AMissingFileReadsEmptyAndIsCreated) {
    const FileValue<QString> text = reference::ReadHistoryText(home());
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
                                QByteArray("\xD2\xBB/\xD2\xBB|").repeated(7) +
                                QByteArray("\xD2\xBB|\xD2\xBB/\xD2\xBB\r\n");
    EXPECT_EQ(bytes(), expected);
    const std::optional<QString> text = reference::ReadHistoryText(home());
    ASSERT_TRUE(text);
    EXPECT_EQ(reference::ListHistoryDomains(*text), QStringList{domain});
}

// A directory (unreadable even for root) or a FIFO in the file's place: every operation
// fails at once with the file's name and the reason, and the thing stays as it is. A
// FIFO used to hang every reader in open() until a writer came; the bound only
// catches such a hang, which opening the FIFO's other end then releases.
TEST_F(HistoryFileTest, NoRegularFileIsNeverReadOrRewritten) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "fifo" : "directory");
        QDir(home()).rmdir(QStringLiteral("history.txt"));
        QFile::remove(path());
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir(home()).mkdir(QStringLiteral("history.txt")));
        const QString expected =
            QStringLiteral("cannot read %1: %2")
                .arg(path(), fifo ? QStringLiteral("is a FIFO (named pipe), not a regular file")
                                  : QStringLiteral("Is a directory"));
        auto all = std::async(std::launch::async, [&] {
            return std::vector<QString>{
                reference::ReadHistoryText(home()).message(),
                SaveHistory(home(), QStringLiteral("a.example"), AllValues(kNotFound)).message(),
                DeleteHistoryDomain(home(), QStringLiteral("a.example")).message()};
        });
        if (all.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "hangs";
            for (int k = 0; k < 3; ++k) {
                const int writer =
                    ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        for (const QString& message : all.get()) EXPECT_EQ(message, expected);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &st), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISDIR(st.st_mode));
        EXPECT_EQ(entries(), QStringList{QStringLiteral("history.txt")});
    }
}

TEST_F(HistoryFileTest, AFileWithoutReadPermissionIsNeverRewritten) {
    if (root()) GTEST_SKIP() << "permissions do not bind root";
    put("[a.example]\r\n2011-2-24=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0200), 0);
    EXPECT_EQ(reference::ReadHistoryText(home()).message(),
              QStringLiteral("cannot read %1: Permission denied").arg(path()));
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
        EXPECT_FALSE(SaveHistory(home(), QStringLiteral("a.example"), AllValues(kNotFound)))
            << directory;
        EXPECT_FALSE(DeleteHistoryDomain(home(), QStringLiteral("a.example"))) << directory;
        ::chmod(QFile::encodeName(target).constData(), directory ? 0700 : 0600);
        EXPECT_EQ(bytes(), old) << directory;
        EXPECT_EQ(entries(), QStringList{QStringLiteral("history.txt")}) << directory;
    }
}

TEST_F(HistoryFileTest, AMissingDataDirectorySavesNothing) {
    const QString missing = home() + QStringLiteral("/not-there");
    const FileResult saved =
        SaveHistory(missing, QStringLiteral("a.example"), AllValues(kNotFound));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, ENOENT);
    EXPECT_TRUE(saved.message().contains(missing)) << saved.message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Writers on other threads of the process: each save and delete holds the directory's
// lock from its read to its rename, so none of them is lost. (Without the lock, most
// of the sections of such a run go missing.)
TEST_F(HistoryFileTest, WritersOnManyThreadsLoseNothing) {
    setToday(2011, 2, 25);
    QString seeded;
    for (int k = 0; k < 40; ++k)
        seeded += QStringLiteral("[gone%1.example]\r\n2011-2-24=1\r\n").arg(k);
    put(EncodeFileText(seeded));
    constexpr int kThreads = 8;
    constexpr int kSaves = 25;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kSaves; ++k) {
                if (!SaveHistory(home(), QStringLiteral("t%1-%2.example").arg(t).arg(k),
                                 AllValues(QString::number(k))))
                    ++failures;
                if (k % 5 == 0 && !DeleteHistoryDomain(
                                      home(), QStringLiteral("gone%1.example").arg(t * 5 + k / 5)))
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    const FileValue<QString> text = reference::ReadHistoryText(home());
    ASSERT_TRUE(text);
    const QStringList domains = reference::ListHistoryDomains(*text);
    EXPECT_EQ(domains.size(), kThreads * kSaves);
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kSaves; ++k)
            EXPECT_EQ(
                reference::DomainHistoryRows(*text, QStringLiteral("t%1-%2.example").arg(t).arg(k))
                    .size(),
                1u)
                << t << " " << k;
    for (int k = 0; k < 40; ++k)
        EXPECT_FALSE(domains.contains(QStringLiteral("gone%1.example").arg(k))) << k;
}

// Domains that GBK cannot hold keep their own sections: "한국.kr" and "😀.example" were
// both "[??.kr]"-like before, so every save added a section and two domains collided.
// Their headers survive the file's encoding, so the save takes its path over the bytes.
TEST_F(HistoryFileTest, DomainsBeyondGbkKeepTheirOwnSections) {
    const QString korean = QString::fromUtf8("한국.kr");
    const QString other = QString::fromUtf8("중국.kr");
    const QString emoji = QString::fromUtf8("😀.example");
    for (const QString& d : {korean, other, emoji}) {
        const QString h = QLatin1Char('[') + d + QLatin1Char(']');
        ASSERT_EQ(DecodeFileBytes(EncodeFileText(h)), h) << d.toStdString();
    }
    put("[a.example]\r\n2011-2-24=1\r\n");
    setToday(2011, 2, 24);
    ASSERT_TRUE(SaveHistory(home(), korean, AllValues(QStringLiteral("1"))));
    ASSERT_TRUE(SaveHistory(home(), emoji, AllValues(QStringLiteral("2"))));
    ASSERT_TRUE(SaveHistory(home(), other, AllValues(QStringLiteral("3"))));
    setToday(2011, 2, 25);
    ASSERT_TRUE(SaveHistory(home(), korean, AllValues(QStringLiteral("4"))));
    ASSERT_TRUE(
        SaveHistory(home(), korean, AllValues(QStringLiteral("5"))));  // the same day: replaced

    const QString line = QStringLiteral("=%1/%1|%1/%1|%1/%1|%1/%1|%1/%1|%1/%1|%1/%1|%1|%1/%1");
    const QString expected =
        QStringLiteral("[a.example]\r\n2011-2-24=1\r\n") + QLatin1Char('[') + korean +
        QStringLiteral("]\r\n2011-2-24") + line.arg(1) + QStringLiteral("\r\n2011-2-25") +
        line.arg(5) + QStringLiteral("\r\n") + QLatin1Char('[') + emoji +
        QStringLiteral("]\r\n2011-2-24") + line.arg(2) + QStringLiteral("\r\n") + QLatin1Char('[') +
        other + QStringLiteral("]\r\n2011-2-24") + line.arg(3) + QStringLiteral("\r\n\r\n");
    // On disk: exactly what a GB18030 encoder makes of the text.
    QStringEncoder gb18030("GB18030");
    EXPECT_EQ(bytes(), QByteArray(gb18030.encode(expected)));
    const FileValue<QString> text = reference::ReadHistoryText(home());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, expected);
    EXPECT_EQ(reference::ListHistoryDomains(*text),
              (QStringList{QStringLiteral("a.example"), korean, emoji, other}));
    ASSERT_EQ(reference::DomainHistoryRows(*text, korean).size(), 2u);
    EXPECT_EQ(reference::DomainHistoryRows(*text, korean)[1].fields.value(7), QStringLiteral("5"));
    ASSERT_TRUE(DeleteHistoryDomain(home(), emoji));
    EXPECT_EQ(reference::ListHistoryDomains(*reference::ReadHistoryText(home())),
              (QStringList{QStringLiteral("a.example"), korean, other}));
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
    const QByteArray line = "2011-2-25=X/X|X/X|X/X|X/X|X/X|X/X|X/X|X|X/X";
    put(garbage);
    std::optional<QString> text = reference::ReadHistoryText(home());
    ASSERT_TRUE(text);
    reference::ListHistoryDomains(*text);
    reference::DomainHistoryRows(*text, reference::ListHistoryDomains(*text).value(0));

    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("new.example"), AllValues(kNotFound)));
    EXPECT_EQ(bytes(), garbage + "\r\n[new.example]\r\n" + line + "\r\n");

    // The domain's section after the garbage: a new day goes to its end, the garbage stays.
    const QByteArray before =
        garbage + "\r\n[g.example]\r\n2011-2-24=1\r\n" + Garbage(1000, 8) + "\r\n";
    put(before);
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("g.example"), AllValues(kNotFound)));
    EXPECT_EQ(bytes(), before + line + "\r\n\r\n");
    text = reference::ReadHistoryText(home());
    ASSERT_TRUE(text);
    const std::vector<HistoryRow> rows =
        reference::DomainHistoryRows(*text, QStringLiteral("g.example"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].key, QStringLiteral("2011-2-24"));
    EXPECT_EQ(rows[2].key, QStringLiteral("2011-2-25"));
}

TEST_F(HistoryFileTest, HandEditedFilesKeepWhatTheSaveDoesNotTouch) {
    setToday(2011, 2, 25);
    const QByteArray bigLine = QByteArray("x").repeated(1 << 20);
    put("\r\n\r\n[a.example]\r\n" + bigLine +
        "\r\n2011-2-24=1\r\n[b.example]\r\nnote without date\r\n");
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("a.example"), AllValues(QStringLiteral("7"))));
    EXPECT_EQ(bytes(), "\r\n[a.example]\r\n" + bigLine +
                           "\r\n2011-2-24=1\r\n2011-2-25=7/7|7/7|7/7|7/7|7/7|7/7|7/7|7|7/7\r\n"
                           "[b.example]\r\nnote without date\r\n\r\n");
    const std::optional<QString> text = reference::ReadHistoryText(home());
    ASSERT_TRUE(text);
    const std::vector<HistoryRow> rows =
        reference::DomainHistoryRows(*text, QStringLiteral("a.example"));
    ASSERT_EQ(rows.size(), 3u);
    // The file keeps the whole line; it is read cut, as every field is.
    EXPECT_EQ(rows[0].key, QString(kHistoryFieldBound - 1, u'x') + QChar(0x2026));
    EXPECT_EQ(reference::ListHistoryDomains(*text),
              (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
}

// The save rewrites the file's bytes without turning them into text; it must give what
// the text operation gives, also where "[" is the second byte of a character (0x81 0x5B),
// where digits are the second and fourth bytes of a GB18030 character, next to bytes
// that are no character, and for domains in GBK and beyond it.
TEST_F(HistoryFileTest, SavingTheBytesGivesWhatSavingTheTextGives) {
    const QByteArray korean = QStringEncoder("GB18030").encode(QString::fromUtf8("한"));
    const QByteArray pieces[] = {"\r\n",
                                 "\r\n",
                                 "[a]",
                                 "[a]",
                                 "[\xD6\xD0]",
                                 "\x81[a]",
                                 "\x81",
                                 "\xFF",
                                 "\x80",
                                 "\xD6\xD0",
                                 "d=1",
                                 "2011-2-25=old",
                                 "=",
                                 " ",
                                 "x",
                                 "[",
                                 "\xB0\r\n",
                                 "[" + korean + "]",
                                 korean,
                                 "\x81\x30",
                                 "\x81\x30\x81",
                                 "5",
                                 "\x90\x30\x81\x30",
                                 "[\x95\x32\x82\x36]",
                                 "\x84\x31\xA4\x39",
                                 "\xE3\x32\x9A\x36"};
    const QString domains[] = {QStringLiteral("a"), QString::fromUtf8("中"), QStringLiteral("x"),
                               QString::fromUtf8("한"), QString::fromUtf8("😀")};
    setToday(2011, 2, 25);
    const SiteMetrics metrics = AllValues(QString::fromUtf8("一"));
    const QString line = DayLine(QStringLiteral("2011-2-25"), metrics);
    std::mt19937 random(99);
    for (int k = 0; k < 300; ++k) {
        QByteArray before;
        const int length = int(random() % 14);
        for (int i = 0; i < length; ++i) before += pieces[random() % std::size(pieces)];
        const QString domain = domains[k % std::size(domains)];
        put(before);
        ASSERT_TRUE(SaveHistory(home(), domain, metrics));
        const QByteArray expected =
            EncodeFileText(reference::SaveHistoryText(DecodeFileBytes(before), domain, line)) +
            "\r\n";
        ASSERT_EQ(bytes(), expected)
            << before.toHex().toStdString() << " / " << domain.toStdString();
    }
}

// ---------------------------------------------------------------- a failure keeps today's figure

// The slots of a mask, by name.
SlotMask Keep(std::initializer_list<Slot> slots) {
    SlotMask keep{};
    for (Slot slot : slots) keep[SlotIndex(slot)] = true;
    return keep;
}

TEST_F(HistoryFileTest, AFailedSlotKeepsTheFigureSavedEarlierTheSameDay) {
    const QString shop = QStringLiteral("shop.example");
    setToday(2011, 2, 24);
    ASSERT_TRUE(SaveHistory(home(), shop, Example("1/1|1/1|1/1|1/1|1/1|1/1|1/1|1")));
    setToday(2011, 2, 25);
    ASSERT_TRUE(SaveHistory(home(), shop, Example("154/41|223/47|X/X|99/12|114/21|65/9|31/6|799")));
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("blog.example"),
                            Example("88/3|120/4|X/X|60/1|75/2|40/0|12/0|905")));
    // Later that day Baidu's indexed pages, both Google figures, SOSO's indexed pages and
    // the Alexa rank fail; the rest come with new figures. Each failed half keeps its
    // figure, the other half of its field takes the new one.
    ASSERT_TRUE(SaveHistory(
        home(), shop, Example("X/50|X/X|X/X|100/13|X/22|66/10|32/7|X"),
        Keep({Slot::BaiduIndexed, Slot::GoogleIndexed, Slot::GoogleBacklinks, Slot::YahooIndexed,
              Slot::YahooBacklinks, Slot::SosoIndexed, Slot::AlexaRank})));
    EXPECT_EQ(bytes(), QByteArray("[shop.example]\r\n"
                                  "2011-2-24=1/1|1/1|1/1|1/1|1/1|1/1|1/1|1|0/0\r\n"
                                  "2011-2-25=154/50|223/47|X/X|100/13|114/22|66/10|32/7|799|0/0\r\n"
                                  "[blog.example]\r\n"
                                  "2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|0/0\r\n"
                                  "\r\n"));

    // A failure on a day with no line yet has nothing to keep: its value is written as
    // it is, and the days before stay as they were. Another domain's line of the day is
    // never taken.
    setToday(2011, 2, 26);
    ASSERT_TRUE(SaveHistory(home(), QStringLiteral("blog.example"),
                            Example("90/3|X/X|X/X|61/1|76/2|41/0|13/0|900"),
                            Keep({Slot::GoogleIndexed})));
    ASSERT_TRUE(SaveHistory(home(), shop, Example("X/51|224/48|X/X|101/13|115/22|67/10|33/7|790"),
                            Keep({Slot::BaiduIndexed})));
    EXPECT_EQ(bytes(), QByteArray("[shop.example]\r\n"
                                  "2011-2-24=1/1|1/1|1/1|1/1|1/1|1/1|1/1|1|0/0\r\n"
                                  "2011-2-25=154/50|223/47|X/X|100/13|114/22|66/10|32/7|799|0/0\r\n"
                                  "2011-2-26=X/51|224/48|X/X|101/13|115/22|67/10|33/7|790|0/0\r\n"
                                  "[blog.example]\r\n"
                                  "2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|0/0\r\n"
                                  "2011-2-26=90/3|X/X|X/X|61/1|76/2|41/0|13/0|900|0/0\r\n"
                                  "\r\n"));
}

TEST_F(HistoryFileTest, AKeptFigureComesFromTheLineAsItStands) {
    setToday(2011, 2, 25);
    struct Case {
        const char* title;
        const char* earlier;  // today's line in the file, after the date
        const char* written;  // what the save writes with Baidu's and Alexa's figures kept
    };
    // The query brings 5/6 for every engine and 7 for Alexa; Baidu's, Alexa's and
    // 360搜索's backlinks are kept.
    const Case cases[] = {
        {"whole", "1/2|1/2|1/2|1/2|1/2|1/2|1/2|3|8/9", "1/2|5/6|5/6|5/6|5/6|5/6|5/6|3|5/9"},
        {"a line of eight fields keeps what it has", "1/2|1/2|1/2|1/2|1/2|1/2|1/2|3",
         "1/2|5/6|5/6|5/6|5/6|5/6|5/6|3|5/6"},
        // A hand-edited separator inside a kept figure is written as any value's is.
        {"a slash in a figure parts at the first", "1/2/9|1/2|1/2|1/2|1/2|1/2|1/2|3",
         "1/2／9|5/6|5/6|5/6|5/6|5/6|5/6|3|5/6"},
        {"a field without a slash has no backlinks", "1|1/2|1/2|1/2|1/2|1/2|1/2|3",
         "1/6|5/6|5/6|5/6|5/6|5/6|5/6|3|5/6"},
        {"a line cut short keeps what it has", "1/2|1/2", "1/2|5/6|5/6|5/6|5/6|5/6|5/6|7|5/6"},
        {"a bar in the last field stays in it", "1/2|1/2|1/2|1/2|1/2|1/2|1/2|3|8/9|4",
         "1/2|5/6|5/6|5/6|5/6|5/6|5/6|3|5/9｜4"},
        {"no values at all", "", "5/6|5/6|5/6|5/6|5/6|5/6|5/6|7|5/6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        put(QByteArray("[a.example]\r\n2011-2-25=") + c.earlier + "\r\n");
        ASSERT_TRUE(SaveHistory(home(), QStringLiteral("a.example"),
                                Example("5/6|5/6|5/6|5/6|5/6|5/6|5/6|7|5/6"),
                                Keep({Slot::BaiduIndexed, Slot::BaiduBacklinks, Slot::AlexaRank,
                                      Slot::So360Backlinks})));
        EXPECT_EQ(bytes(), QByteArray("[a.example]\r\n2011-2-25=") +
                               EncodeFileText(QString::fromUtf8(c.written)) + "\r\n\r\n");
    }
}

TEST_F(HistoryFileTest, AFailedSlotKeepsItsFigureBeyondGbkToo) {
    // A domain GBK cannot hold is saved through the text; the rule is the same.
    const QString korean = QString::fromUtf8("한국.kr");
    setToday(2011, 2, 25);
    ASSERT_TRUE(
        SaveHistory(home(), korean, Example("154/41|223/47|X/X|99/12|114/21|65/9|31/6|799")));
    ASSERT_TRUE(SaveHistory(home(), korean, Example("X/X|224/48|X/X|100/13|115/22|66/10|32/7|790"),
                            Keep({Slot::BaiduIndexed, Slot::BaiduBacklinks})));
    const FileValue<QString> text = reference::ReadHistoryText(home());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text,
              QStringLiteral("[") + korean +
                  QStringLiteral(
                      "]\r\n2011-2-25=154/41|224/48|X/X|100/13|115/22|66/10|32/7|790|0/0\r\n\r\n"));
}

TEST_F(HistoryFileTest, WritersBetweenTheReadAndTheRenameCannotUndoAKeptFigure) {
    // Two writers of one domain on the same day, one with a good figure and one whose
    // Baidu failed, take turns many times. The day began without a Baidu figure. Each
    // failing save keeps what the file holds when it writes, so once the good figure is
    // in, it stays: a failing save that had read the file before the good one was
    // written would bring the "X" back.
    setToday(2011, 2, 25);
    const QString domain = QStringLiteral("a.example");
    ASSERT_TRUE(SaveHistory(home(), domain, Example("X/X|1/1|1/1|1/1|1/1|1/1|1/1|1")));
    std::atomic<bool> failed{false};
    auto writer = [&](bool good) {
        for (int i = 0; i < 40; ++i) {
            const FileResult saved =
                good ? SaveHistory(home(), domain, Example("9/9|2/2|2/2|2/2|2/2|2/2|2/2|2"))
                     : SaveHistory(home(), domain, Example("X/X|3/3|3/3|3/3|3/3|3/3|3/3|3"),
                                   Keep({Slot::BaiduIndexed, Slot::BaiduBacklinks}));
            if (!saved) failed = true;
        }
    };
    std::thread good(writer, true);
    std::thread bad(writer, false);
    good.join();
    bad.join();
    EXPECT_FALSE(failed);
    const QByteArray file = bytes();
    EXPECT_TRUE(file.startsWith("[a.example]\r\n2011-2-25=9/9|")) << file.toStdString();
}

}  // namespace
}  // namespace orvex
