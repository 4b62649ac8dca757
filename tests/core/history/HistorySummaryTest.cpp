// The summary of every domain: the arithmetic of the latest figures and their changes
// (falls, gaps, missing days, a new domain, look-backs over sparse histories), and the
// read of the file a section at a time, which must give exactly the summary of each
// domain's table as the history window reads it, whatever the file holds.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "core/base/FileCodec.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistorySummary.h"
#include "support/HistoryTextReference.h"

namespace orvex {
namespace {

// Decodes a UTF-8 literal, so the Chinese names further down rely on the compiler storing string
// literals as UTF-8.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A day line whose Baidu field is baidu (UTF-8) and every other engine "5/5" (Yahoo
// "X/X"), Alexa 900, as the file holds it.
QByteArray Day(const char* date, const QByteArray& baidu) {
    // The text is decoded from UTF-8 first and then encoded as the file is, so Chinese inside
    // baidu arrives in the file's own bytes. Day("2011-2-25", "100/10") gives
    // 2011-2-25=100/10|5/5|X/X|5/5|5/5|5/5|5/5|900: eight fields and no line break, which
    // Section() adds.
    return EncodeFileText(
        QString::fromUtf8(QByteArray(date) + '=' + baidu + "|5/5|X/X|5/5|5/5|5/5|5/5|900"));
}

// The domain goes in as raw bytes, without EncodeFileText, so callers pass ASCII names. The last
// day line ends in CR LF like the others, which lets sections be joined with + and still begin on
// a line of their own.
QByteArray Section(const char* domain, const std::vector<QByteArray>& days) {
    QByteArray s = QByteArray("[") + domain + "]\r\n";
    for (const QByteArray& d : days) s += d + "\r\n";
    return s;
}

// "200>100 -50" for a change, "-" for none.
std::string Change(const std::optional<FigureChange>& c) {
    if (!c) return "-";
    std::string s = std::to_string(c->from) + ">" + std::to_string(c->to);
    // A change can exist without a percentage: from 0 to 50 there is nothing to divide by and the
    // text stays "0>50". Otherwise one decimal is printed, so 300 to 100 reads "300>100 -66.7",
    // and expected texts must be rounded the same way.
    if (c->percent) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %.1f", *c->percent);
        s += buf;
    }
    return s;
}

// A gap prints as "-" and not as 0, because 0 is a real figure here, as in the case that rises
// from 0 to 50.
std::string Latest(const std::optional<qint64>& v) { return v ? std::to_string(*v) : "-"; }

// Everything a summary holds, for comparing two of them.
std::string Describe(const DomainSummary& s) {
    // Two summaries are compared as text, so a mismatch prints readably. Percentages enter rounded
    // to one decimal, so a smaller difference between two summaries would go unnoticed, while the
    // figures themselves are compared exactly.
    std::string out = s.domain.toStdString() + " @" + s.date.toStdString();
    for (const EngineSummary& e : s.engines) {
        for (const FigureSummary* f : {&e.indexed, &e.backlinks}) {
            out += " | " + Latest(f->latest);
            // The day each look-back was measured from is part of the text, so two readers that
            // find the same figure on different days do not compare equal.
            for (std::size_t k = 0; k < f->change.size(); ++k)
                out += " " + Change(f->change[k]) + " since " + f->since(k).toStdString();
        }
    }
    return out;
}

// One history and the summary it must give. Expected figures are written in the forms Latest() and
// Change() print, with "-" where there is none.
struct SummaryCase {
    // Also the source of the test's name, so two cases must still differ once their punctuation
    // has become underscores.
    const char* name;
    std::vector<QByteArray> days;
    const char* date;         // the latest key
    const char* latest;       // Baidu's indexed pages
    const char* change[3];    // against 1, 7, 30 days before
    const char* backlinks;    // Baidu's latest backlinks
    const char* backlinkDay;  // their change against the previous day
};

// A look-back takes the last figure on or before its day. With the latest day 2011-2-25, a week
// back is 2011-2-18 and thirty days back is 2011-1-26. In the missing-days case the week therefore
// reaches 2011-2-10 (250 to 100, -60.0), and the month finds nothing because the first line is
// 2011-2-1. In the exact case 2011-2-18 itself counts (107 to 100, -6.5) and 2011-2-19 is too
// late.
const SummaryCase kCases[] = {
    {"a new domain: one day, no change",
     {Day("2011-2-25", "100/10")},
     "2011-2-25",
     "100",
     {"-", "-", "-"},
     "10",
     "-"},
    {"a fall against the previous day",
     {Day("2011-2-24", "200/10"), Day("2011-2-25", "100/12")},
     "2011-2-25",
     "100",
     {"200>100 -50.0", "-", "-"},
     "12",
     "10>12 20.0"},
    {"today is a gap: no figure, no fall",
     {Day("2011-2-24", "200/10"), Day("2011-2-25", "X/X")},
     "2011-2-25",
     "-",
     {"-", "-", "-"},
     "-",
     "-"},
    {"a gap before today is passed over to the last figure",
     {Day("2011-2-22", "300/9"), Day("2011-2-23", "X/X"), Day("2011-2-24", ".../..."),
      Day("2011-2-25", "150/9")},
     "2011-2-25",
     "150",
     {"300>150 -50.0", "-", "-"},
     "9",
     "9>9 0.0"},
    {"pending and ellipsis texts and words without digits are gaps",
     {Day("2011-2-21", "400/1"), Day("2011-2-22", "\xE2\x80\xA6/1"), Day("2011-2-23", "abc/1"),
      Day("2011-2-24", "/1"), Day("2011-2-25", "400/1")},
     "2011-2-25",
     "400",
     {"400>400 0.0", "-", "-"},
     "1",
     "1>1 0.0"},
    {"missing days: the week and the month reach the latest day before them",
     {Day("2011-2-1", "300/3"), Day("2011-2-10", "250/3"), Day("2011-2-20", "200/3"),
      Day("2011-2-25", "100/3")},
     "2011-2-25",
     "100",
     {"200>100 -50.0", "250>100 -60.0", "-"},
     "3",
     "3>3 0.0"},
    {"a sparse history: one old day serves every look-back",
     {Day("2011-1-1", "400/4"), Day("2011-2-25", "100/4")},
     "2011-2-25",
     "100",
     {"400>100 -75.0", "400>100 -75.0", "400>100 -75.0"},
     "4",
     "4>4 0.0"},
    {"exactly seven and thirty days before",
     {Day("2011-1-26", "130/1"), Day("2011-1-27", "129/1"), Day("2011-2-18", "107/1"),
      Day("2011-2-19", "106/1"), Day("2011-2-24", "101/1"), Day("2011-2-25", "100/1")},
     "2011-2-25",
     "100",
     {"101>100 -1.0", "107>100 -6.5", "130>100 -23.1"},
     "1",
     "1>1 0.0"},
    {"a look-back whose day is a gap reaches the figure before it",
     {Day("2011-2-10", "500/1"), Day("2011-2-18", "X/1"), Day("2011-2-24", "100/1"),
      Day("2011-2-25", "100/1")},
     "2011-2-25",
     "100",
     {"100>100 0.0", "500>100 -80.0", "-"},
     "1",
     "1>1 0.0"},
    {"lines out of date order: the latest date counts, not the last line",
     {Day("2011-2-25", "100/1"), Day("2011-2-24", "300/1")},
     "2011-2-25",
     "100",
     {"300>100 -66.7", "-", "-"},
     "1",
     "1>1 0.0"},
    {"a rise, and a figure from zero has no per cent",
     {Day("2011-2-24", "0/5"), Day("2011-2-25", "50/10")},
     "2011-2-25",
     "50",
     {"0>50", "-", "-"},
     "10",
     "5>10 100.0"},
    {"figures as pages print them, with words and digit groups",
     {Day("2011-2-24", "\xE7\xBA\xA6 9,222 /3"), Day("2011-2-25", "\xE7\xBA\xA6 4,611 /3")},
     "2011-2-25",
     "4611",
     {"9222>4611 -50.0", "-", "-"},
     "3",
     "3>3 0.0"},
    {"lines whose key is no date stay out",
     {Day("2011-2-24", "200/1"), QByteArray("note=1/1|1/1"), Day("2011-2-30", "1/1"),
      QByteArray("no equals sign"), Day("2011-2-25", "100/1")},
     "2011-2-25",
     "100",
     {"200>100 -50.0", "-", "-"},
     "1",
     "1>1 0.0"},
    {"a field without a slash holds indexed pages only",
     {Day("2011-2-24", "200/7"), Day("2011-2-25", "100")},
     "2011-2-25",
     "100",
     {"200>100 -50.0", "-", "-"},
     "-",
     "-"},
    {"no dated line: no date, no figures",
     {QByteArray("x=1/1")},
     "",
     "-",
     {"-", "-", "-"},
     "-",
     "-"},
};

class SummaryArithmetic : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryArithmetic, LatestFiguresAndTheirChanges) {
    const SummaryCase& c = GetParam();
    // The rows come from the byte reader rather than being built by hand, so these cases also
    // cover how days and fields are taken from the section.
    const QByteArray section = Section("a.example", c.days);
    const DomainSummary s =
        SummariseRows(U("a.example"), DomainHistoryRowsInBytes(section, U("a.example")));
    const FigureSummary& baidu = s.engines[0].indexed;
    EXPECT_EQ(s.date.toStdString(), c.date);
    EXPECT_EQ(Latest(baidu.latest), c.latest);
    // The positions 0, 1 and 2 are the look-backs of 1, 7 and 30 days, in the order of
    // SummaryCase::change.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(Change(baidu.change[k]), c.change[k]) << "look-back " << k;
    EXPECT_EQ(Latest(s.engines[0].backlinks.latest), c.backlinks);
    // Backlinks have a change of their own: in the case with "100/1" after "300/1" the indexed
    // pages fall while the backlinks stand at "1>1 0.0".
    EXPECT_EQ(Change(s.engines[0].backlinks.change[0]), c.backlinkDay);
    // Yahoo's "X/X" on every day is a gap throughout.
    EXPECT_FALSE(s.engines[2].indexed.latest);
    // The bytes read the same as the table.
    EXPECT_EQ(Describe(SummariseSectionBytes(U("a.example"), section)), Describe(s));
}

INSTANTIATE_TEST_SUITE_P(Cases, SummaryArithmetic, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "a new
                             // domain: one day, no change" becomes
                             // a_new_domain__one_day__no_change.
                             std::string n;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char outside ASCII can have.
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(uchar(*p)) ? *p : '_';
                             return n;
                         });

// From 690 on 2011-2-25 the previous day gives 700, a fall of about 1.4 per cent, while the week
// and the month both reach back to 1000 on 2011-1-20. The largest of these falls is the one that
// counts, and it is reported as a positive number.
TEST(HistorySummary, FallsAreJudgedOverEveryLookBackAndOnlyByFalls) {
    const QByteArray section =
        Section("a.example",
                {Day("2011-1-20", "1000/1"), Day("2011-2-24", "700/1"), Day("2011-2-25", "690/2")});
    const DomainSummary s =
        SummariseRows(U("a.example"), DomainHistoryRowsInBytes(section, U("a.example")));
    // Must stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(LargestFall(s));
    EXPECT_DOUBLE_EQ(*LargestFall(s), 31.0);  // 1000 -> 690 over the month
    // The threshold is inclusive: a fall of exactly 31 per cent counts as a fall by 31.
    EXPECT_TRUE(FellBy(s, 31));
    EXPECT_FALSE(FellBy(s, 31.5));
    // A rise of backlinks (1 -> 2) is no fall, and a history of gaps has none.
    const QByteArray gaps =
        Section("b.example", {Day("2011-2-24", "700/1"), Day("2011-2-25", "X/X")});
    // Baidu has no figure on the latest day, and the other engines stand still at 5/5 on both
    // days. An unchanged figure is a change of 0.0, which is no fall either, so the result is
    // empty.
    EXPECT_FALSE(
        LargestFall(SummariseRows(U("b.example"), DomainHistoryRowsInBytes(gaps, U("b.example")))));
}

// The index must follow the order of the day line's fields, where 必应 is at position 5 and youdao
// at 6, because SummaryArithmetic above reads engines[0] and engines[2] by position.
TEST(HistorySummary, EnginesAreNamedAsTheQueryDocumentAndTheTableNameThem) {
    EXPECT_EQ(EngineKey(0), U("baidu"));
    EXPECT_EQ(EngineKey(6), U("youdao"));
    EXPECT_EQ(EngineName(0), U("百度"));
    EXPECT_EQ(EngineName(5), U("必应"));
}

// Histories whose read a section at a time must still give each domain's table.
struct History {
    const char* name;
    QByteArray bytes;
};

std::vector<History> Histories() {
    // Twenty-eight lines of over forty bytes each, so this section spans many reads of 64 bytes.
    // The figures sink by 13 a day, from 987 on the 1st to 636 on the 28th, so a line lost at a
    // read boundary changes the summary.
    const QByteArray longSection = [] {
        std::vector<QByteArray> days;
        for (int d = 1; d <= 28; ++d)
            days.push_back(Day(QByteArray("2011-2-" + QByteArray::number(d)).constData(),
                               QByteArray::number(1000 - d * 13) + "/" + QByteArray::number(d)));
        return Section("long.example", days);
    }();
    // The whole text is encoded at once because Section() would not encode the Chinese name. A
    // reader that split fields at raw | bytes could cut the first field inside a character and
    // lose the 300 behind it.
    const QByteArray chinese = EncodeFileText(
        U("[中文.example]\r\n2011-2-24=约 乕億 300/1|5/5\r\n2011-2-25=约 150/1|5/5\r\n"));
    // Chiefly texts whose sections are hard to delimit. In "a header line with more after it" the
    // rest of the header joins the first line, whose key becomes junk2011-2-24 and is no date, so
    // that domain has no figures.
    return {
        {"empty", ""},
        {"only line breaks", "\r\n\r\n"},
        {"several domains",
         Section("a.example", {Day("2011-2-24", "200/1"), Day("2011-2-25", "100/1")}) +
             Section("b.example", {Day("2011-2-25", "7/7")}) + longSection + "\r\n"},
        {"Chinese names and values, a | inside a character",
         chinese + Section("z.example", {Day("2011-2-25", "1/1")})},
        {"blank lines, a leading break and blanks around",
         "  \r\n[a.example]\r\n\r\n" + Day("2011-2-24", "200/1") + "\r\n\r\n\r\n" +
             Day("2011-2-25", "100/1") + "\r\n[b.example]  "},
        {"a repeated section: the first is the table",
         Section("a.example", {Day("2011-2-25", "100/1")}) +
             Section("b.example", {Day("2011-2-25", "5/1")}) +
             Section("a.example", {Day("2011-2-26", "1/1")})},
        {"a header line with more after it",
         "[a.example]junk\r\n" + Day("2011-2-24", "9/9") + "\r\n"},
        {"a name without its bracket, and the domain's section after it",
         "[a.example\r\n" + Day("2011-2-24", "9/9") + "\r\n" +
             Section("a.example", {Day("2011-2-25", "4/4")})},
        {"a header text inside a line", Section("b.example", {Day("2011-2-25", "x[a.example]/1")}) +
                                            Section("a.example", {Day("2011-2-25", "4/4")})},
        {"no final line break", "[a.example]\r\n" + Day("2011-2-24", "200/1") +
                                    "\r\n[b.example]\r\n" + Day("2011-2-25", "2/2")},
    };
}

// The summary of the decoded file through the text operations of the file.
std::vector<std::string> Expected(const QByteArray& bytes) {
    const QString text = DecodeFileBytes(bytes);
    std::vector<std::string> out;
    QStringList seen;
    for (const QString& d : reference::ListHistoryDomains(text)) {
        // The domain list repeats a name for each of its header lines, but the summary holds a
        // domain once, at its first place in the file.
        if (seen.contains(d)) continue;
        seen.append(d);
        out.push_back(Describe(SummariseRows(d, reference::DomainHistoryRows(text, d))));
    }
    return out;
}

TEST(HistorySummary, TheFileReadInPiecesGivesEachDomainsTable) {
    for (const History& h : Histories()) {
        SCOPED_TRACE(h.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.path() + QStringLiteral("/history.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(h.bytes);
        // Closing flushes the buffered bytes; the reads below open the file by its path and would
        // otherwise find it short or empty.
        f.close();
        const std::vector<std::string> expected = Expected(h.bytes);
        std::vector<std::string> inMemory;
        for (const DomainSummary& s : SummariseHistoryBytes(h.bytes))
            inMemory.push_back(Describe(s));
        EXPECT_EQ(inMemory, expected);
        // A chunk of one byte puts a read boundary between every two bytes: inside CR LF, inside a
        // header and inside a character of several bytes. 7 and 64 move the boundaries about, and
        // the last is the program's own size.
        for (qsizetype chunk : {qsizetype(1), qsizetype(7), qsizetype(64), kHistoryReadChunk}) {
            SCOPED_TRACE(chunk);
            // Without a callback the complete list comes back as the return value.
            const FileValue<std::vector<DomainSummary>> whole =
                ReadHistorySummary(dir.path(), {}, 500, chunk);
            ASSERT_TRUE(whole) << whole.message().toStdString();
            std::vector<std::string> got;
            for (const DomainSummary& s : *whole) got.push_back(Describe(s));
            EXPECT_EQ(got, expected);
            // In pieces of two: a restart replaces whatever came before it.
            std::vector<std::string> pieces;
            int calls = 0;
            // With a callback the rows go there and the returned list stays empty, so a caller
            // must use one or the other.
            const FileValue<std::vector<DomainSummary>> none = ReadHistorySummary(
                dir.path(),
                [&](std::vector<DomainSummary>&& rows, bool restart) {
                    if (restart) pieces.clear();
                    // The first call has to announce a restart, so a receiver can drop old rows
                    // without a special case for the start.
                    EXPECT_TRUE(calls > 0 || restart);
                    ++calls;
                    for (const DomainSummary& s : rows) pieces.push_back(Describe(s));
                },
                2, chunk);
            ASSERT_TRUE(none);
            EXPECT_TRUE(none->empty());
            // Holds for the empty file too: the callback runs at least once, so a receiver showing
            // earlier rows learns that there are none.
            EXPECT_GE(calls, 1);
            EXPECT_EQ(pieces, expected);
        }
    }
}

TEST(HistorySummary, AMissingFileIsAnEmptyHistoryAndAnUnreadableOneAnError) {
    QTemporaryDir dir;
    const FileValue<std::vector<DomainSummary>> missing = ReadHistorySummary(dir.path());
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());
    // Reading has a side effect: a history file that was missing exists afterwards.
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/history.txt")));
    // The file just created has to go first, or mkdir would fail on the taken name. A directory in
    // its place gives a read error without relying on file permissions, which a privileged user
    // may bypass.
    QFile::remove(dir.path() + QStringLiteral("/history.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("history.txt")));
    const FileValue<std::vector<DomainSummary>> directory = ReadHistorySummary(dir.path());
    ASSERT_FALSE(directory);
    EXPECT_TRUE(directory.error().path.endsWith(QStringLiteral("history.txt")));
}

}  // namespace
}  // namespace orvex
