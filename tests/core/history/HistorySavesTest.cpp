// Merged saves: the bytes of many saves applied at once must be exactly those of the
// saves written one after the other, whatever the file holds; and a save queued for a
// merged rewrite is never lost, not even when the program ends first.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <future>
#include <random>
#include <thread>

#include "core/base/BackgroundThreads.h"
#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/base/FileQueue.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistorySaves.h"
#include "support/HistoryExample.h"
#include "support/QtWait.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QByteArray G(const char* utf8) { return EncodeFileText(U(utf8)); }
QString Printable(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

QByteArray OneByOne(QByteArray bytes, const std::vector<HistorySave>& saves) {
    for (const HistorySave& s : saves)
        bytes = SaveHistoryBytes(std::move(bytes), s.domain, s.date, s.metrics, s.keep);
    return bytes;
}

// Figures whose day line reads as given ("152/38|221/45|...|812"); missing ones empty.
SiteMetrics MetricsOf(const char* fields) {
    const QStringList parts = U(fields).split(u'|');
    SiteMetrics m;
    for (std::size_t e = 0; e < kEngineCount; ++e) {
        const QStringList pair = parts.value(qsizetype(e)).split(u'/');
        m[SlotIndex(IndexedSlot(e))] = pair.value(0);
        m[SlotIndex(BacklinkSlot(e))] = pair.value(1);
    }
    m[SlotIndex(Slot::AlexaRank)] = parts.value(7);
    return m;
}

// The slots a failed probe leaves to the line saved earlier: Baidu's two and Alexa.
SlotMask Failed() {
    SlotMask keep{};
    keep[SlotIndex(Slot::BaiduIndexed)] = keep[SlotIndex(Slot::BaiduBacklinks)] = true;
    keep[SlotIndex(Slot::AlexaRank)] = true;
    return keep;
}

HistorySave Save(const QString& domain, const char* date,
                 const char* values = "1/2|3/4|5/6|7/8|9/0|1/2|3/4|5", const SlotMask& keep = {}) {
    return {domain, QString::fromLatin1(date), MetricsOf(values), keep};
}

// Files as a program leaves them, and as hands and other programs may.
std::vector<std::pair<const char*, QByteArray>> Files() {
    QByteArray year;  // a section long enough to have a middle
    for (int d = 1; d <= 28; ++d)
        year += "2011-2-" + QByteArray::number(d) + "=1/1|2/2|3/3|4/4|5/5|6/6|7/7|8\r\n";
    return {
        {"none", ""},
        {"worked example", test::kWorkedExampleFile},
        {"three sections", "[a.example]\r\n" + year + "[b.example]\r\n" + year +
                               G("[乕乚.example]\r\n") + year + "[c.example]\r\n" + year + "\r\n"},
        {"Chinese and four-byte domains", G("[乚]\r\n2011-2-24=乕|乚|億\r\n[한국.kr]\r\n2011-2-24="
                                            "한\r\n[😀.example]\r\n2011-2-24=1\r\n[d.example]\r\n")},
        {"a false header inside a character",
         G("[c.example]\r\n2011-2-24=乕a.example]\r\n[a.example]\r\n2011-2-25=1\r\n[z.example]"
           "\r\n2011-2-25=1\r\n")},
        // Read in pieces, the scan starts again where a character begins: inside a long
        // run of characters none of whose bytes ends one, the "[" of 乕 is no header.
        {"a false header after a run of characters",
         G("[c.example]\r\n2011-2-24=中文中文中文中文中文中文中文中文中文中文中文乕a.example]\r\n["
           "a.example]\r\n2011-2-25=1\r\n[z.example]\r\n2011-2-25=1\r\n")},
        // A run of characters many pieces long: the scan lets go of it where characters
        // begin, though no byte in it always ends one.
        {"a false header after a long run of characters",
         G("[c.example]\r\n2011-2-24=") + G("中文").repeated(250) +
             G("乕a.example]\r\n[a.example]\r\n2011-2-25=1\r\n[z.example]\r\n2011-2-25=1\r\n")},
        {"blank lines",
         "\r\n\r\n[a.example]\r\n\r\n2011-2-24=1\r\n\r\n[b.example]\r\n2011-2-24=2\r\n\r\n\r\n"},
        {"header not at a line's start",
         "x[a.example]2011-2-25=1\r\n[q][b.example]\r\n2011-2-24=2\r\n[c.example][d.example]\r\n[e."
         "example]\r\n"},
        {"rest of the header line",
         "[a.example]x=1\r\n2011-2-24=1\r\n[b.example]2011-2-25=3\r\n[c.example]\r\n"},
        {"rest of the last header line",
         "[a.example]\r\n2011-2-24=1\r\n[b.example]2011-2-25=3\r\n2011-2-26=4\r\n"},
        {"CR or LF alone",
         "[a.example]\r2011-2-24=1\r\n[b.example]\n2011-2-25=2\r\n[c.example]\r\n"},
        {"no section, no final break", "2011-2-24=1"},
        {"brackets in day lines",
         "[a.example]\r\n2011-2-24=[b.example]\r\n[b.example]\r\n2011-2-25=[x]\r\n[c.example]\r\n"},
        {"undecodable bytes",
         "[a.example]\r\n2011-2-24=\x81\r\n[\xFF]\r\n\x81[b.example]\r\n[b.example]\r\n"},
        {"repeated sections, empty sections",
         "[a.example]\r\n[b.example]\r\n[a.example]\r\n2011-2-25=2\r\n[]\r\n[a]b]\r\n2011-2-25="
         "x\r\n[z.example]\r\n"},
    };
}

// Saves that a batch run makes, and the odd ones.
std::vector<std::vector<HistorySave>> SaveRuns() {
    const QString a = QStringLiteral("a.example"), b = QStringLiteral("b.example"),
                  c = QStringLiteral("c.example");
    return {
        {Save(a, "2011-2-25")},
        {Save(a, "2011-2-26"), Save(b, "2011-2-26"), Save(U("乕乚.example"), "2011-2-26"),
         Save(c, "2011-2-26"), Save(QStringLiteral("new.example"), "2011-2-26"),
         Save(QStringLiteral("z.example"), "2011-2-26")},
        {Save(a, "2011-2-25"), Save(b, "2011-2-25"),
         Save(a, "2011-2-25", "9/9|9/9|9/9|9/9|9/9|9/9|9/9|9"),
         Save(QStringLiteral("new.example"), "2011-2-25"),
         Save(QStringLiteral("new.example"), "2011-2-25")},
        // Failed figures keep those of the line each save replaces, as earlier saves left it.
        {Save(a, "2011-2-25", "X/X|3/4|5/6|7/8|9/0|1/2|3/4|X", Failed()),
         Save(b, "2011-2-26", "X/X|1|1|1|1|1|1|X", Failed()),
         Save(a, "2011-2-25", "7/7|7/7|7/7|7/7|7/7|7/7|7/7|7"),
         Save(a, "2011-2-25", "X/X|8/8|8/8|8/8|8/8|8/8|8/8|X", Failed()),
         Save(QStringLiteral("z.example"), "2011-2-25", "X/X||||||||X", Failed())},
        {Save(U("乚"), "2011-2-24"), Save(U("한국.kr"), "2011-2-25"),
         Save(U("😀.example"), "2011-2-24"), Save(QStringLiteral("d.example"), "2011-2-24"),
         Save(U("乕"), "2011-2-24")},
        {Save(b, "2011-2-25", "[x]/1|2"), Save(a, "2011-2-24", U("乕|乚").toUtf8().constData()),
         Save(c, "2011-2-25"), Save(QStringLiteral("a]b"), "2011-2-25"),
         Save(QStringLiteral("x[y"), "2011-2-25")},
        {Save(QStringLiteral("e.example"), "2011-2-25"),
         Save(QStringLiteral("d.example"), "2011-2-25"), Save(QStringLiteral("q"), "2011-2-25"),
         Save(QString(QChar(char16_t(0xD800))), "2011-2-25"),
         Save(QString(QChar(char16_t(0xD800))), "2011-2-25")},
    };
}

TEST(HistorySavesTest, MergedSavesGiveTheBytesOfTheSavesOneByOne) {
    for (const auto& [name, file] : Files()) {
        for (const std::vector<HistorySave>& run : SaveRuns()) {
            SCOPED_TRACE(std::string(name) + ", first save " + run.front().domain.toStdString());
            EXPECT_EQ(Printable(ApplyHistorySaves(file, run)), Printable(OneByOne(file, run)));
        }
    }
}

// A random file and run from pieces that are hard on a byte scan: odd rounds any
// pieces, even ones sections as saves write them.
std::pair<QByteArray, std::vector<HistorySave>> RandomFileAndRun(std::mt19937& random, int round) {
    const QByteArray pieces[] = {"\r\n",
                                 "\r\n",
                                 "\r\n",
                                 "\r",
                                 "\n",
                                 "[a.example]",
                                 "[b.example]",
                                 "[c.example]",
                                 G("[乕乚.example]"),
                                 G("[한국.kr]"),
                                 "2011-2-24=1/2|3",
                                 "2011-2-25=4",
                                 G("=乕|乚]"),
                                 "[",
                                 "]",
                                 "=",
                                 " ",
                                 "\x81",
                                 "[a]b]",
                                 "x",
                                 G("乕a.example]")};
    const QString domains[] = {QStringLiteral("a.example"),
                               QStringLiteral("b.example"),
                               QStringLiteral("c.example"),
                               U("乕乚.example"),
                               U("한국.kr"),
                               QStringLiteral("a]b"),
                               QStringLiteral("n.example")};
    const char* dates[] = {"2011-2-24", "2011-2-25", "2011-2-26"};
    const char* values[] = {"1/2|3", "X/X|4/4|||||[c.example]|X", "5/5|6|7/7|8|9|0|1|2", "X"};
    QByteArray file;
    if (round % 2) {
        const int n = int(random() % 30);
        for (int k = 0; k < n; ++k) file += pieces[random() % std::size(pieces)];
    } else {
        // Sections as saves write them, a stray piece here and there.
        const int n = int(random() % 6);
        for (int k = 0; k < n; ++k) {
            file += EncodeFileText(QLatin1Char('[') + domains[random() % std::size(domains)] +
                                   QLatin1Char(']')) +
                    "\r\n";
            for (int d = int(random() % 4); d > 0; --d)
                file += EncodeFileText(DayLine(U(dates[random() % std::size(dates)]),
                                               MetricsOf(values[random() % std::size(values)]))) +
                        "\r\n";
            if (random() % 4 == 0) file += pieces[random() % std::size(pieces)];
        }
    }
    // Most files are as saves leave them: start from one save's result.
    if (random() % 3 != 0)
        file = SaveHistoryBytes(file, domains[random() % std::size(domains)], U(dates[0]),
                                MetricsOf(values[0]));
    std::vector<HistorySave> run;
    const int saves = 1 + int(random() % 8);
    for (int k = 0; k < saves; ++k)
        run.push_back({domains[random() % std::size(domains)],
                       U(dates[random() % std::size(dates)]),
                       MetricsOf(values[random() % std::size(values)]),
                       random() % 2 ? Failed() : SlotMask{}});
    return {file, run};
}

TEST(HistorySavesTest, RandomFilesAndRuns) {
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        const auto [file, run] = RandomFileAndRun(random, round);
        const QByteArray merged = ApplyHistorySaves(file, run);
        const QByteArray expected = OneByOne(file, run);
        ASSERT_EQ(Printable(merged), Printable(expected))
            << "file " << Printable(file).toStdString();
    }
}

// The rewrite of the file, streamed where the file allows it and read whole elsewhere,
// in pieces of a few bytes (so that every header, character and line break is split
// somewhere) and in the usual ones: the bytes written are those of the saves applied to
// the file in memory.
class WrittenSavesTest : public ::testing::Test {
protected:
    // What the streamed save held.
    StreamedSaveHeld ExpectWrittenAsApplied(const QByteArray& file,
                                            const std::vector<HistorySave>& run, qsizetype chunk) {
        StreamedSaveHeld held;
        written(file, run, chunk, held);
        return held;
    }
    QTemporaryDir m_dir;

private:
    void written(const QByteArray& file, const std::vector<HistorySave>& run, qsizetype chunk,
                 StreamedSaveHeld& held) {
        const QString path = HistoryPath(m_dir.path());
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(file);
        }
        ASSERT_TRUE(WriteHistorySaves(m_dir.path(), run, chunk, &held));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_EQ(Printable(f.readAll()), Printable(ApplyHistorySaves(file, run)))
            << "in pieces of " << chunk << ", file " << Printable(file).toStdString();
    }
};

TEST_F(WrittenSavesTest, FilesAndRunsInPiecesOfAnySize) {
    for (const auto& [name, file] : Files()) {
        for (const std::vector<HistorySave>& run : SaveRuns()) {
            SCOPED_TRACE(std::string(name) + ", first save " + run.front().domain.toStdString());
            for (const qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5),
                                          qsizetype(6), kHistoryReadChunk})
                ExpectWrittenAsApplied(file, run, chunk);
        }
    }
}

TEST_F(WrittenSavesTest, RandomFilesAndRunsInSmallPieces) {
    std::mt19937 random(11);
    for (int round = 0; round < 1500; ++round) {
        const auto [file, run] = RandomFileAndRun(random, round);
        ExpectWrittenAsApplied(file, run, 1 + qsizetype(random() % 6));
        if (HasFatalFailure()) return;
    }
}

// A big settled file, saves to sections at its start, middle and end and a new one:
// the unchanged stretches between them are copied in pieces far smaller than they are.
TEST_F(WrittenSavesTest, SavesAcrossABigFile) {
    QByteArray file;
    for (int k = 0; k < 400; ++k) {
        file += EncodeFileText(QStringLiteral("[s%1.example]").arg(k)) + "\r\n";
        for (int d = 1; d <= 5; ++d)
            file += "2011-2-" + QByteArray::number(d) + "=1/1|2/2|3/3|4/4|5/5|6/6|7/7|8\r\n";
    }
    file += G("[乕乚.example]\r\n2011-2-5=乕\r\n");
    const std::vector<HistorySave> run = {
        Save(QStringLiteral("s0.example"), "2011-2-5"),
        Save(QStringLiteral("s200.example"), "2011-2-6"),
        Save(QStringLiteral("s200.example"), "2011-2-6", "X/X|1|1|1|1|1|1|X", Failed()),
        Save(QStringLiteral("s399.example"), "2011-2-3", "X/X|1|1|1|1|1|1|X", Failed()),
        Save(U("乕乚.example"), "2011-2-5"),
        Save(QStringLiteral("new.example"), "2011-2-6"),
    };
    for (const qsizetype chunk : {qsizetype(4), qsizetype(97), qsizetype(4096), kHistoryReadChunk})
        ExpectWrittenAsApplied(file, run, chunk);
}

// A settled file of a few sections, each many times the piece the file is read in: the
// saves replace lines at a section's start, middle and end (keeping figures of lines
// longer than a piece), append, touch a section twice, save into the big last section
// and add new domains. The bytes are those of the saves applied in memory, and the save
// holds a few pieces and the lines it writes, never a section.
TEST_F(WrittenSavesTest, SavesIntoSectionsManyPiecesLong) {
    auto section = [](const QByteArray& header, int days) {
        QByteArray bytes = header + "\r\n";
        for (int d = 1; d <= days; ++d) {
            bytes += "2010-" + QByteArray::number(1 + d / 28) + "-" +
                     QByteArray::number(1 + d % 28) + "=1/1|2/2|3/3|4/4|5/5|6/6|7/7|" +
                     QByteArray::number(d);
            // Now and then a line longer than a piece, and one with characters of two bytes.
            if (d % 97 == 0) bytes += "|" + QByteArray(300, 'x');
            if (d % 31 == 0) bytes += G("|乕乚中文");
            // A run of characters many pieces long, and a "[" inside the character that
            // ends it: no header.
            if (d == 200) bytes += G("|") + G("中文").repeated(300) + G("乕rest.example]");
            bytes += "\r\n";
        }
        return bytes;
    };
    const QByteArray file = section("[big.example]", 400) + section("[small.example]", 2) +
                            section("[rest.example]x=1", 300) + section("[end.example]", 400) +
                            "\r\n";
    const QString big = QStringLiteral("big.example"), rest = QStringLiteral("rest.example"),
                  end = QStringLiteral("end.example"), fresh = QStringLiteral("new.example");
    const char* kept = "X/X|9/9|9/9|9/9|9/9|9/9|9/9|X";
    const std::vector<std::vector<HistorySave>> runs = {
        // Start, middle (a line longer than a piece, figures kept) and end of sections.
        {Save(big, "2010-1-2"), Save(big, "2010-4-14", kept, Failed()), Save(rest, "2010-11-21"),
         Save(end, "2010-15-9")},
        // Appended, then replaced by the run's next save of the day, figures kept.
        {Save(big, "2011-2-25"), Save(QStringLiteral("small.example"), "2011-2-25"),
         Save(rest, "2011-2-25"), Save(big, "2011-2-25", kept, Failed()),
         Save(rest, "2011-2-25", kept, Failed())},
        // The last section: replaced in its middle, appended to, then new domains.
        {Save(end, "2010-8-1", kept, Failed()), Save(end, "2011-2-25"), Save(fresh, "2011-2-25"),
         Save(QStringLiteral("other.example"), "2011-2-25"),
         Save(fresh, "2011-2-25", kept, Failed()), Save(end, "2011-2-25", kept, Failed()),
         Save(big, "2010-1-2")},
        // A new domain first, then saves before it.
        {Save(fresh, "2011-2-25"), Save(big, "2011-2-26"), Save(end, "2011-2-26"),
         Save(fresh, "2011-2-26")},
    };
    for (const std::vector<HistorySave>& run : runs) {
        SCOPED_TRACE("first save " + run.front().domain.toStdString() + " " +
                     run.front().date.toStdString());
        qsizetype written = 0;
        for (const HistorySave& s : run)
            written += EncodeFileText(DayLine(s.date, s.metrics)).size() + 2 * s.domain.size() + 8;
        for (const qsizetype chunk : {qsizetype(7), qsizetype(64), qsizetype(4096)}) {
            const StreamedSaveHeld held = ExpectWrittenAsApplied(file, run, chunk);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(held.streamed) << "in pieces of " << chunk;
            // A few pieces, the lines written and the longest line replaced (its figures).
            EXPECT_LE(held.bytes, 4 * chunk + 2 * written + 400) << "in pieces of " << chunk;
        }
    }
}

class QueuedSavesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockForTesting([] { return QDateTime(QDate(2011, 2, 25), QTime(10, 0)); });
    }
    void TearDown() override { SetClockForTesting({}); }
    QString home() const { return m_dir.path(); }
    QByteArray bytes() const {
        QFile f(HistoryPath(home()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static SiteMetrics Values(const char* v) {
        SiteMetrics m;
        for (auto& s : m) s = QString::fromLatin1(v);
        return m;
    }
    QTemporaryDir m_dir;
};

TEST_F(QueuedSavesTest, ABurstOfSavesIsOneRewriteWithTheBytesOfTheSavesOneByOne) {
    // The file thread is busy while the run's saves come in, as it is with a big file.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    RunSerial([released] { released.wait(); });

    const QByteArray before = test::kWorkedExampleFile;
    {
        QFile f(HistoryPath(home()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    std::vector<HistorySave> expected;
    std::atomic<int> done{0};
    std::vector<QByteArray> seen(5);
    for (int k = 0; k < 5; ++k) {
        const QString domain =
            k % 2 ? QStringLiteral("shop.example") : QStringLiteral("d%1.example").arg(k);
        const SiteMetrics values = Values(QByteArray::number(k).constData());
        expected.push_back({domain, QStringLiteral("2011-2-25"), values, {}});
        QueueHistorySave(home(), domain, values, {}, SaveTiming::Merged,
                         [&, k](const FileResult& r) {
                             EXPECT_TRUE(r.ok()) << r.message().toStdString();
                             seen[std::size_t(k)] = bytes();
                             ++done;
                         });
    }
    release.set_value();
    ASSERT_TRUE(test::WaitUntil([&] { return done == 5; }));
    const QByteArray want = OneByOne(before, expected);
    EXPECT_EQ(bytes(), want);
    // One rewrite: the first save's report already finds all five in the file.
    for (const QByteArray& b : seen) EXPECT_EQ(b, want);
}

TEST_F(QueuedSavesTest, ReadsAndDeletesOnTheFileThreadSeeTheSavesQueuedBefore) {
    std::atomic<bool> finished{false};
    QueueHistorySave(home(), QStringLiteral("a.example"), Values("1"), {}, SaveTiming::Merged, {});
    QueueHistorySave(home(), QStringLiteral("b.example"), Values("2"), {}, SaveTiming::Merged, {});
    std::vector<QStringList> lists;
    RunSerial([&] {
        WriteQueuedHistorySaves(home());
        lists.push_back(*ReadHistoryDomains(home()));
        QueueHistorySave(home(), QStringLiteral("c.example"), Values("3"), {}, SaveTiming::Merged,
                         {});
        WriteQueuedHistorySaves(home());
        DeleteHistoryDomain(home(), QStringLiteral("c.example"));
        lists.push_back(*ReadHistoryDomains(home()));
        finished = true;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return finished.load(); }));
    EXPECT_EQ(lists[0], (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
    EXPECT_EQ(lists[1], lists[0]);
}

TEST_F(QueuedSavesTest, ARefusedDomainIsAnsweredAtOnceAndNeverWritten) {
    bool answered = false;
    QueueHistorySave(home(), QStringLiteral("a.example\r\n[evil]"), Values("1"), {},
                     SaveTiming::Soon, [&](const FileResult& r) {
                         answered = true;
                         EXPECT_FALSE(r.ok());
                     });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(QFile::exists(HistoryPath(home())));
}

TEST_F(QueuedSavesTest, ASaveOnItsOwnIsWrittenWithoutWaitingForOthers) {
    std::atomic<bool> written{false};
    QueueHistorySave(home(), QStringLiteral("a.example"), Values("1"), {}, SaveTiming::Soon,
                     [&](const FileResult& r) { written = r.ok(); });
    // The bound only catches a save that waits for a run that never comes.
    ASSERT_TRUE(test::WaitUntil([&] { return written.load(); }, 20000));
    EXPECT_EQ(bytes(), "[a.example]\r\n" +
                           EncodeFileText(DayLine(QStringLiteral("2011-2-25"), Values("1"))) +
                           "\r\n");
}

// Runs in the child: a save that waits for its merged rewrite when the program ends.
[[noreturn]] void SaveAtExitScenario(const QString& home) {
    SetClockForTesting([] { return QDateTime(QDate(2011, 2, 25), QTime(10, 0)); });
    std::atomic<bool> first{false};
    QueueHistorySave(home, QStringLiteral("a.example"), {}, {}, SaveTiming::Soon,
                     [&](const FileResult&) { first = true; });
    while (!first) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Just after a rewrite: this one would wait for the interval.
    QueueHistorySave(home, QStringLiteral("b.example"), {}, {}, SaveTiming::Merged, {});
    ShutdownBackground();
    const FileValue<QStringList> domains = ReadHistoryDomains(home);
    std::_Exit(domains && *domains ==
                              QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}
                   ? 0
                   : 1);
}

TEST_F(QueuedSavesTest, ASaveWaitingAtTheEndOfTheProgramIsWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SaveAtExitScenario(home()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvex
