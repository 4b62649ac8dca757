// probes.ini: the rows each file gives, the problems it reports with their line numbers,
// the [blocked] texts, the file in the data directory, and a query that follows an
// amended row.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <set>

#include "core/base/TextCodec.h"
#include "core/probes/ProbesIni.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"
#include "support/EngineServers.h"

namespace orvex::test {
namespace {

const QString kFile = QStringLiteral("/d/probes.ini");

std::string Describe(const ProbeRow& r) {
    return QString(SlotKey(r.slot) + QStringLiteral(" endpoint=") +
                   QString::fromLatin1(EndpointKey(r.endpoint)) + QStringLiteral(" path=") +
                   r.path + QStringLiteral(" start=[") + r.start + QStringLiteral("] end=[") +
                   r.end + QStringLiteral("] fallback=[") + r.fallbackStart + QStringLiteral("][") +
                   r.fallbackEnd + QStringLiteral("] patterns=[") +
                   r.patterns.join(QStringLiteral("][")) + QStringLiteral("] ") +
                   ProbeSourceName(r.source))
        .toStdString();
}

// One key of one row as a file should leave it.
struct Change {
    Slot slot;
    const char*
        key;  // "endpoint", "path", "start", "end", "fallback_start", "fallback_end", "pattern"
    const char* value;  // UTF-8; for endpoint its [hosts] key
};

// A problem the file should report: its line and a piece of its text.
struct Problem {
    int line;
    const char* says;
};

struct FileCase {
    const char* name;
    const char* text;  // UTF-8
    std::vector<Change> changes;
    std::vector<Problem> problems;
};

ProbeRows Apply(const std::vector<Change>& changes) {
    ProbeRows rows = OverviewProbeTable();
    std::set<Slot> patterned;  // the first pattern line of a slot drops its built-in ones
    for (const Change& c : changes) {
        for (ProbeRow& row : rows) {
            if (row.slot != c.slot) continue;
            const QString v = U(c.value);
            const std::string key = c.key;
            if (key == "endpoint") {
                for (std::size_t e = 0; e < kEndpointCount; ++e)
                    if (v == QLatin1String(EndpointKey(Endpoint(e)))) row.endpoint = Endpoint(e);
            } else if (key == "path") {
                row.path = v;
            } else if (key == "start") {
                row.start = v;
            } else if (key == "end") {
                row.end = v;
            } else if (key == "fallback_start") {
                row.fallbackStart = v;
            } else if (key == "fallback_end") {
                row.fallbackEnd = v;
            } else if (key == "pattern") {
                if (patterned.insert(row.slot).second) row.patterns.clear();
                if (!v.isEmpty()) row.patterns.append(v);
            }
            row.source = ProbeSource::ProbesIni;
        }
    }
    return rows;
}

TEST(ProbesIni, FilesGiveTheirRows) {
    const FileCase cases[] = {
        {"no text", "", {}, {}},
        {"only comments and blanks", "; a comment\n# another\n\n   \n", {}, {}},
        {"endpoint",
         "[bing_indexed]\nendpoint = youdao",
         {{Slot::BingIndexed, "endpoint", "youdao"}},
         {}},
        {"path",
         "[bing_indexed]\npath = /search?form=QBRE&q=site%3A",
         {{Slot::BingIndexed, "path", "/search?form=QBRE&q=site%3A"}},
         {}},
        {"start and end, the two-line mend",
         "[bing_indexed]\nstart = 结果(约\nend = 条)",
         {{Slot::BingIndexed, "start", "结果(约"}, {Slot::BingIndexed, "end", "条)"}},
         {}},
        {"an empty end runs to the next start",
         "[youdao_indexed]\nend =",
         {{Slot::YoudaoIndexed, "end", ""}},
         {}},
        {"a fallback for a row that had none",
         "[bing_backlinks]\nfallback_start = 共\nfallback_end = 条",
         {{Slot::BingBacklinks, "fallback_start", "共"},
          {Slot::BingBacklinks, "fallback_end", "条"}},
         {}},
        {"an empty fallback_start removes the fallback",
         "[baidu_indexed]\nfallback_start =",
         {{Slot::BaiduIndexed, "fallback_start", ""}},
         {}},
        {"quotes keep blanks at both ends",
         "[yahoo_indexed]\nstart = \" 共 <strong>\"\nend = \"</strong> 条 \"",
         {{Slot::YahooIndexed, "start", " 共 <strong>"},
          {Slot::YahooIndexed, "end", "</strong> 条 "}},
         {}},
        {"without quotes blanks and tabs go, inner ones stay",
         "[yahoo_indexed]\nstart =\t  共 <strong>  \t",
         {{Slot::YahooIndexed, "start", "共 <strong>"}},
         {}},
        {"a full-width blank is part of the marker",
         "[soso_indexed]\nstart = 搜索到\u3000",
         {{Slot::SosoIndexed, "start", "搜索到\u3000"}},
         {}},
        {"quotes inside a value are the marker's",
         "[chinarank]\nstart = _font_y3\">\nend = \"\"<\"\"",
         {{Slot::ChinaRank, "start", "_font_y3\">"}, {Slot::ChinaRank, "end", "\"<\""}},
         {}},
        {"one quote alone is a character",
         "[alexa]\nstart = \"/>",
         {{Slot::AlexaRank, "start", "\"/>"}},
         {}},
        {"names in any case, CR LF",
         "[BING_Indexed]\r\nSTART = 结果(约\r\nEndPoint = Bing\r\n",
         {{Slot::BingIndexed, "start", "结果(约"}, {Slot::BingIndexed, "endpoint", "bing"}},
         {}},
        {"a slot's sections add up, the last value wins",
         "[sogou_indexed]\nstart = a\n[youdao_indexed]\nstart = b\n[sogou_indexed]\nstart = c\nend "
         "= d",
         {{Slot::SogouIndexed, "start", "c"},
          {Slot::SogouIndexed, "end", "d"},
          {Slot::YoudaoIndexed, "start", "b"}},
         {}},
        {"an empty section changes nothing", "[bing_indexed]\n", {}, {}},
        {"pattern lines replace the built-in patterns, in their order",
         "[bing_indexed]\npattern = 约{n}条\npattern = \" {n} results\"",
         {{Slot::BingIndexed, "pattern", "约{n}条"},
          {Slot::BingIndexed, "pattern", " {n} results"}},
         {}},
        {"pattern lines of two sections of one slot add up",
         "[bing_indexed]\npattern = a{n}\n[bing_indexed]\npattern = b{n}",
         {{Slot::BingIndexed, "pattern", "a{n}"}, {Slot::BingIndexed, "pattern", "b{n}"}},
         {}},
        {"pattern = alone removes the built-in patterns",
         "[sogou_indexed]\npattern =",
         {{Slot::SogouIndexed, "pattern", ""}},
         {}},
        {"patterns for a slot that had none",
         "[youdao_indexed]\npattern = 共{n}条",
         {{Slot::YoudaoIndexed, "pattern", "共{n}条"}},
         {}},

        {"an unknown slot",
         "[bing_index]\nstart = x\n[youdao_indexed]\nstart = y",
         {{Slot::YoudaoIndexed, "start", "y"}},
         {{1, "[bing_index]"}}},
        {"the PageRank has no row, it takes retired alone",
         "[pagerank]\nstart = x",
         {},
         {{2, "[pagerank] 只能设置 retired"}}},
        {"an unknown key: the slot keeps its whole built-in row",
         "[bing_indexed]\nstart = x\nstrat = y",
         {},
         {{3, "strat"}}},
        {"a broken line, its number counted with comments and blanks",
         "; mend of Bing\n\n[bing_indexed]\nstart = 结果(约\nthis is no "
         "key\n[youdao_indexed]\nstart = 约",
         {{Slot::YoudaoIndexed, "start", "约"}},
         {{5, "无法识别这一行"}}},
        {"a line with nothing before its =",
         "[bing_indexed]\nstart = x\n= y",
         {},
         {{3, "无法识别这一行"}}},
        {"a broken section name blames no slot",
         "[youdao_indexed]\nstart = y\n[bing_indexed\nstart = x",
         {{Slot::YoudaoIndexed, "start", "y"}},
         {{3, "节名"}}},
        {"an empty start", "[bing_indexed]\nend = 条)\nstart =", {}, {{3, "start 为空"}}},
        {"a pattern without {n}: the slot keeps its built-in row",
         "[bing_indexed]\npattern = 约{n}条\npattern = 约条",
         {},
         {{3, "{n}"}}},
        {"a pattern that is only {n}", "[bing_indexed]\npattern = {n}", {}, {{2, "{n}"}}},
        {"an empty start in quotes", "[bing_indexed]\nstart = \"\"", {}, {{2, "start 为空"}}},
        {"an unknown endpoint", "[bing_indexed]\nstart = x\nendpoint = bingo", {}, {{3, "bingo"}}},
        {"a path that would run into the host's name",
         "[bing_indexed]\npath = search?q=site%3A",
         {},
         {{2, "search?q=site%3A"}}},
        {"a key before any section",
         "start = x\n[bing_indexed]\nend = y",
         {{Slot::BingIndexed, "end", "y"}},
         {{1, "start"}}},
        {"each problem once, in file order",
         "[nope]\nstart=1\n[bing_indexed]\nstart=\nfoo=1\n[youdao_indexed]\nbar",
         {},
         {{1, "[nope]"}, {4, "start 为空"}, {5, "foo"}, {7, "无法识别这一行"}}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbesIni ini = ParseProbesIni(U(c.text), kFile);
        const ProbeRows expected = Apply(c.changes);
        for (std::size_t i = 0; i < kProbeRowCount; ++i)
            EXPECT_EQ(Describe(ini.rows[i]), Describe(expected[i]));
        ASSERT_EQ(ini.problems.size(), qsizetype(c.problems.size()))
            << ini.problems.join(u'\n').toStdString();
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            const QString& p = ini.problems[qsizetype(k)];
            EXPECT_TRUE(p.startsWith(kFile + u':' + QString::number(c.problems[k].line) +
                                     QStringLiteral(": ")))
                << p.toStdString();
            EXPECT_TRUE(p.contains(U(c.problems[k].says))) << p.toStdString();
        }
    }
}

// retired = true|false per slot, the PageRank's too: a service that is gone comes back,
// another one is retired; the rows keep their pages and markers.
TEST(ProbesIni, RetiredBringsAServiceBackOrRetiresAnother) {
    const ProbesIni ini = ParseProbesIni(U("[alexa]\nretired = false\n[BING_INDEXED]\nRetired = "
                                           "True\n[pagerank]\nretired=\"false\"\n"
                                           "[soso_indexed]\nretired = maybe\n"),
                                         kFile);
    RetiredSlots expected = BuiltInRetiredSlots();
    expected[SlotIndex(Slot::AlexaRank)] = false;
    expected[SlotIndex(Slot::BingIndexed)] = true;
    expected[SlotIndex(Slot::PageRank)] = false;
    EXPECT_EQ(ini.retired, expected);  // soso_indexed keeps its built-in state
    ASSERT_EQ(ini.problems.size(), 1) << ini.problems.join(u'\n').toStdString();
    EXPECT_TRUE(ini.problems[0].startsWith(kFile + QStringLiteral(":8: ")))
        << ini.problems[0].toStdString();
    EXPECT_TRUE(ini.problems[0].contains(U("maybe"))) << ini.problems[0].toStdString();
    for (std::size_t i = 0; i < kProbeRowCount; ++i) {
        EXPECT_EQ(ini.rows[i], OverviewProbeTable()[i]) << SlotKey(ini.rows[i].slot).toStdString();
        EXPECT_EQ(ini.rows[i].source, ProbeSource::BuiltIn);
    }
    // Without a file, the services that are gone stay retired.
    EXPECT_EQ(ParseProbesIni(QString(), kFile).retired, BuiltInRetiredSlots());
}

TEST(ProbesIni, ProblemsOfASlotSayItKeepsItsBuiltInRow) {
    const ProbesIni ini = ParseProbesIni(U("[bing_indexed]\nstart =\n[nope]\n"), kFile);
    ASSERT_EQ(ini.problems.size(), 2);
    EXPECT_TRUE(ini.problems[0].contains(U("[bing_indexed] 保留内置设置")))
        << ini.problems[0].toStdString();
    EXPECT_TRUE(ini.problems[1].contains(U("这一节被忽略"))) << ini.problems[1].toStdString();
}

struct BlockedCase {
    const char* name;
    const char* text;
    Endpoint endpoint;
    QStringList expected;
    int problems;
};

TEST(ProbesIni, BlockedSection) {
    const BlockedCase cases[] = {
        {"one text", "[blocked]\nbing=请输入验证码", Endpoint::Bing, {U("请输入验证码")}, 0},
        {"several, blanks dropped",
         "[blocked]\r\n  bing =  a验证 | b验证|  c  \r\n",
         Endpoint::Bing,
         {U("a验证"), U("b验证"), U("c")},
         0},
        {"quotes keep blanks",
         "[blocked]\nyahoo=\" 验证 \"|x",
         Endpoint::Yahoo,
         {U(" 验证 "), U("x")},
         0},
        {"empty texts ignored", "[blocked]\nsoso=||a||", Endpoint::Soso, {U("a")}, 0},
        {"key case-insensitive, section too", "[ BLOCKED ]\nBaidu=x", Endpoint::Baidu, {U("x")}, 0},
        {"slot sections beside it",
         "[bing_indexed]\nstart=x\n[blocked]\nbing=y\n[youdao_indexed]\nbing=z",
         Endpoint::Bing,
         {U("y")},
         1},
        {"comments", "[blocked]\n;bing=no\n#bing=no\nbing=yes", Endpoint::Bing, {U("yes")}, 0},
        {"twice: both kept once",
         "[blocked]\nbing=a|b\nbing=b|c",
         Endpoint::Bing,
         {U("a"), U("b"), U("c")},
         0},
        {"outside the section", "bing=a", Endpoint::Bing, {}, 1},
        {"an unknown endpoint is reported", "[blocked]\nnotanengine=a", Endpoint::Bing, {}, 1},
        {"a broken line is reported", "[blocked]\nbing a", Endpoint::Bing, {}, 1},
    };
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbesIni ini = ParseProbesIni(U(c.text), kFile);
        EXPECT_EQ(ini.blocked[std::size_t(c.endpoint)], c.expected);
        EXPECT_EQ(ini.problems.size(), c.problems) << ini.problems.join(u'\n').toStdString();
    }
}

TEST(VerificationSignatures, BuiltInForTheThreeKnownPages) {
    const SignatureTable& table = BuiltInSignatures();
    for (Endpoint e : {Endpoint::Baidu, Endpoint::Google, Endpoint::Sogou})
        EXPECT_FALSE(table[std::size_t(e)].isEmpty()) << EndpointKey(e);
    EXPECT_TRUE(table[std::size_t(Endpoint::Baidu)].contains(U("<title>百度安全验证</title>")));
    EXPECT_TRUE(table[std::size_t(Endpoint::Bing)].isEmpty());
    // None of them is something a result page prints: no marker of any probe holds one.
    for (const QStringList& list : table)
        for (const QString& s : list) EXPECT_GE(s.size(), 8) << s.toStdString();
}

class ProbesIniFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("probes.ini")); }
    void write(const QByteArray& bytes) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void TearDown() override {
        SetActiveProbeTable(OverviewProbeTable());
        SetExtraSignatures({});
    }
    // The bing_indexed row with the two-line mend, as a file in any encoding gives it.
    static ProbeRow Mended() {
        ProbeRow row = *FindProbeRow(Slot::BingIndexed);
        row.start = U("结果(约");
        row.end = U("条)");
        row.source = ProbeSource::ProbesIni;
        return row;
    }
};

TEST_F(ProbesIniFile, NoFileIsTheBuiltInTable) {
    ASSERT_TRUE(dir.isValid());
    const ProbesIni ini = ReadProbesIni(dir.path());
    EXPECT_EQ(ini.rows, OverviewProbeTable());
    EXPECT_TRUE(ini.problems.isEmpty());
    for (const QStringList& list : ini.blocked) EXPECT_TRUE(list.isEmpty());
}

TEST_F(ProbesIniFile, Utf8AndGbkFilesGiveTheSameRows) {
    ASSERT_TRUE(dir.isValid());
    const QString text =
        U("[bing_indexed]\r\nstart = 结果(约\r\nend = 条)\r\n[blocked]\r\nbing = 访问异常\r\n");
    const QByteArray files[] = {
        text.toUtf8(),
        QByteArray("\xEF\xBB\xBF") + text.toUtf8(),  // with a byte-order mark
        EncodeGbk(text),                             // not valid UTF-8: GBK
    };
    for (const QByteArray& bytes : files) {
        write(bytes);
        const ProbesIni ini = ReadProbesIni(dir.path());
        EXPECT_EQ(Describe(*FindProbeRow(ini.rows, Slot::BingIndexed)), Describe(Mended()));
        EXPECT_EQ(ini.blocked[std::size_t(Endpoint::Bing)], QStringList{U("访问异常")});
        EXPECT_TRUE(ini.problems.isEmpty()) << ini.problems.join(u'\n').toStdString();
    }
}

TEST_F(ProbesIniFile, BytesNeitherUtf8NorGbkAreALineThatCannotBeRead) {
    ASSERT_TRUE(dir.isValid());
    // A lead byte followed by a line break is invalid in both.
    write(EncodeGbk(U("[youdao_indexed]\nstart = 约\n[bing_indexed]\nstart = ")) + "\x81" +
          "\nend = x\n");
    const ProbesIni ini = ReadProbesIni(dir.path());
    ASSERT_EQ(ini.problems.size(), 1);
    EXPECT_TRUE(ini.problems[0].startsWith(path() + QStringLiteral(":4: ")))
        << ini.problems[0].toStdString();
    EXPECT_EQ(FindProbeRow(ini.rows, Slot::BingIndexed)->source, ProbeSource::BuiltIn);
    EXPECT_EQ(FindProbeRow(ini.rows, Slot::YoudaoIndexed)->start, U("约"));
}

TEST_F(ProbesIniFile, OnlyARegularFileIsRead) {
    ASSERT_TRUE(dir.isValid());
    // A directory in its place.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("probes.ini")));
    ProbesIni ini = ReadProbesIni(dir.path());
    EXPECT_EQ(ini.rows, OverviewProbeTable());
    ASSERT_EQ(ini.problems.size(), 1);
    EXPECT_TRUE(ini.problems[0].startsWith(path() + QStringLiteral(": ")))
        << ini.problems[0].toStdString();
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("probes.ini")));

    // A FIFO in its place is reported at once; nothing waits for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return ReadProbesIni(dir.path()); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Let the reader go before failing, so the test ends.
        const int fd = ::open(QFile::encodeName(path()).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        FAIL() << "the read of a FIFO waited for a writer";
    }
    ini = read.get();
    ASSERT_EQ(ini.problems.size(), 1);
    EXPECT_TRUE(ini.problems[0].contains(QStringLiteral("FIFO"))) << ini.problems[0].toStdString();
}

TEST_F(ProbesIniFile, LoadInstallsTheRowsAndTheTextsForTheProcess) {
    ASSERT_TRUE(dir.isValid());
    write(U("[bing_indexed]\nstart = 结果(约\nend = 条)\n[blocked]\nbing = 访问异常\n[nope]\n")
              .toUtf8());
    const QStringList problems = LoadProbesIni(dir.path());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(path() + QStringLiteral(":6: ")));

    EXPECT_EQ(Describe(*FindProbeRow(ActiveProbeTable(), Slot::BingIndexed)), Describe(Mended()));
    // The built-in table is not touched.
    EXPECT_EQ(FindProbeRow(Slot::BingIndexed)->start, U("结果(共"));
    // The texts are added to the built-in ones, not put in their place.
    const SignatureTable active = ActiveSignatures();
    EXPECT_TRUE(active[std::size_t(Endpoint::Bing)].contains(U("访问异常")));
    EXPECT_EQ(active[std::size_t(Endpoint::Baidu)],
              BuiltInSignatures()[std::size_t(Endpoint::Baidu)]);

    // A later start without the file is back at the built-in table.
    QFile::remove(path());
    EXPECT_TRUE(LoadProbesIni(dir.path()).isEmpty());
    EXPECT_EQ(ActiveProbeTable(), OverviewProbeTable());
    EXPECT_TRUE(ActiveSignatures()[std::size_t(Endpoint::Bing)].isEmpty());
}

// The query engine takes the active table when a query starts.
class AmendedQuery : public ProbesIniFile {
protected:
    EngineServers servers;
    Endpoints endpoints = servers.endpoints();

    std::shared_ptr<CollectingSink> runQuery() {
        auto sink = std::make_shared<CollectingSink>();
        StartOverviewQuery(kDomain, endpoints, sink->engineHandle());
        EXPECT_TRUE(sink->waitForRelease(60000));
        return sink;
    }
};

TEST_F(AmendedQuery, BingInNewWordingIsXUntilTwoLinesMendIt) {
    ASSERT_TRUE(dir.isValid());
    // Bing now prints "结果(约…条)" where it printed "结果(共…条)".
    for (Slot slot : {Slot::BingIndexed, Slot::BingBacklinks})
        servers.at(Endpoint::Bing)
            .page(Target(ExpectedProbeFor(slot)),
                  PageBytes(U("第 1-10 个结果(约 1,234 条)"), PageCharset::Utf8));

    auto sink = runQuery();
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BingIndexed)], U("X"));
    EXPECT_EQ(sink->state(Slot::BingIndexed).state, ProbeState::NotFound);

    write(U("[bing_indexed]\nstart = \"结果(约 \"\n").toUtf8());
    ASSERT_TRUE(LoadProbesIni(dir.path()).isEmpty());
    sink = runQuery();
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BingIndexed)], U("1234 "));
    EXPECT_EQ(sink->state(Slot::BingIndexed).state, ProbeState::Ok);
    // The backlink row was not amended and still reads the old wording.
    EXPECT_EQ(sink->state(Slot::BingBacklinks).state, ProbeState::NotFound);
}

TEST_F(AmendedQuery, AnAmendedEndpointAndPathAreWhereTheRequestGoes) {
    ASSERT_TRUE(dir.isValid());
    // The Youdao backlink count read from a Bing page, the Baidu fallback made Bing-like.
    write(U("[youdao_backlinks]\nendpoint = bing\npath = /search?q=inlink%3A\n"
            "[baidu_indexed]\nfallback_start = 结果(共\nfallback_end = 条\n")
              .toUtf8());
    ASSERT_TRUE(LoadProbesIni(dir.path()).isEmpty());
    servers.at(Endpoint::Bing)
        .page("/search?q=inlink%3Aa.example", PageBytes(U("共 77 条"), PageCharset::Utf8));
    servers.at(Endpoint::Baidu)
        .page(Target(ExpectedProbeFor(Slot::BaiduIndexed)),
              PageBytes(U("结果(共8,888条"), PageCharset::None));

    const auto sink = runQuery();
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::YoudaoBacklinks)], U(" 77 "));
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BaiduIndexed)], U("8888"));
    EXPECT_EQ(servers.at(Endpoint::Bing).hits("/search?q=inlink%3Aa.example"), 1);
    EXPECT_EQ(servers.at(Endpoint::Youdao).hits("/search?q=inlink%3Aa.example"), 0);
}

}  // namespace
}  // namespace orvex::test
