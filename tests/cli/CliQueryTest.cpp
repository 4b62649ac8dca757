// orvex-cli query against loopback engines: the query document, its readable form,
// the start rules of the address box, --save and --report.

#include <QDir>
#include <QRegularExpression>

#include "CliQueryFixture.h"
#include "core/app/QueryCycleSummary.h"

namespace orvex::test {
namespace {

using CliQuery = CliQueryFixture;

TEST_F(CliQuery, QueryPrintsAllEighteenSlotsUnderTheirKeysInOrder) {
    serveDomain(QStringLiteral("a.example"), 7);
    const CliResult r =
        cli({QStringLiteral("query"), QStringLiteral("a.example"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), Expected(QStringLiteral("a.example"), 7));

    // The order is part of the document: the keys as the slot table lists them, and
    // the document's own keys before the slots.
    const QString out = QString::fromUtf8(r.out);
    qsizetype at = out.indexOf(QStringLiteral("\"domain\""));
    ASSERT_GE(at, 0);
    for (const char* key : {"complete", "slots"}) {
        const qsizetype next = out.indexOf(QStringLiteral("\"%1\"").arg(QLatin1String(key)));
        EXPECT_GT(next, at) << key;
        at = next;
    }
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const qsizetype next = out.indexOf(QStringLiteral("\"%1\":").arg(SlotKey(Slot(k))));
        EXPECT_GT(next, at) << SlotKey(Slot(k)).toStdString();
        at = next;
    }
}

struct NumberCase {
    const char* title;
    const char* served;  // the slot's text on the page (UTF-8)
    QJsonValue number;
};

class CliNumber : public CliQueryFixture, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(CliNumber, NumberIsTheFirstWholeNumberOfTheText) {
    // The PageRank lookup keeps its text as cut (commas included), so it carries the case.
    serveDomain(QStringLiteral("a.example"), 1);
    const NumberCase& c = GetParam();
    servers.pageRankPages(QString::fromUtf8(c.served), QStringLiteral("a.example"));
    const CliResult r =
        cli({QStringLiteral("query"), QStringLiteral("--json"), QStringLiteral("a.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Slots(r.json().object()).value(QStringLiteral("pagerank")),
              OkSlot(Slot::PageRank, QString::fromUtf8(c.served), c.number));
}

INSTANTIATE_TEST_SUITE_P(Texts, CliNumber,
                         ::testing::Values(NumberCase{"BlanksAroundAFigure", "约 9222 ", 9222},
                                           NumberCase{"DigitGroupCommasGo", "4,180,508", 4180508},
                                           NumberCase{"ACommaThatGroupsNothingEndsTheNumber", "4,5",
                                                      4},
                                           NumberCase{"TheFirstRunOfDigitsCounts", "第3名/共20", 3},
                                           NumberCase{"LeadingZerosGo", "007", 7},
                                           NumberCase{"NoDigitIsNull", "无", QJsonValue()},
                                           // The number as a count pattern's {n} reads it.
                                           NumberCase{"NoBreakSpacesGroup",
                                                      "3\xc2\xa0"
                                                      "600\xc2\xa0"
                                                      "000",
                                                      3600000},
                                           NumberCase{"PointsGroup", "449.000.000", 449000000},
                                           NumberCase{"TenThousands", "1.2万", 12000},
                                           NumberCase{"FullWidthDigits", "１２３", 123}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST_F(CliQuery, AQueryThatLearnedNothingExitsWithThreeAfterItsDocument) {
    // Nothing served for this domain: every engine answers 404 with an empty page, the
    // lookup finds no frame.
    const CliResult r = cli({QStringLiteral("query"), QStringLiteral("--json"),
                             QStringLiteral("--save"), QStringLiteral("none.example")});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    const QJsonObject doc = r.json().object();
    EXPECT_TRUE(doc.value(QStringLiteral("complete")).toBool());
    const QJsonObject slots = Slots(doc);
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const Slot slot = Slot(k);
        const QString reason = ServiceCalled(ServiceOf(slot)) + U("返回错误（HTTP 404）");
        EXPECT_EQ(slots.value(SlotKey(slot)),
                  slot == Slot::PageRank
                      ? SlotObject(kPending, QJsonValue(), QStringLiteral("pending"), reason)
                      : SlotObject(kNotFound, QJsonValue(), QStringLiteral("failed"), reason))
            << SlotKey(Slot(k)).toStdString();
    }
    // One warning per service that failed (the eleven behind the count probes; the
    // PageRank stays pending), and the save that was left out.
    const QStringList err = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(err.filter(QStringLiteral("orvex-cli: warning: none.example: ")).size(), 11)
        << r.err.toStdString();
    EXPECT_TRUE(
        err.contains(U("orvex-cli: warning: none.example: 百度返回错误（HTTP 404） (baidu_indexed, "
                       "baidu_backlinks)")))
        << r.err.toStdString();
    EXPECT_EQ(err.filter(QStringLiteral("nothing saved for \"none.example\"")).size(), 1)
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("history.txt"))));
}

// An engine that read the page and has nothing answered: the query saves and exits 0,
// whatever the others did. The services that are gone are not asked and learn nothing.
TEST_F(CliQuery, OneEngineWithNothingIsAnAnswerAndRetiredSlotsAreNone) {
    servers.at(Endpoint::Youdao)
        .page(Target(ExpectedProbeFor(Slot::YoudaoIndexed), QStringLiteral("none.example")),
              PageBytes(U("没有找到相关结果"), PageCharset::Utf8));
    const CliResult r = cli({QStringLiteral("query"), QStringLiteral("--json"),
                             QStringLiteral("--save"), QStringLiteral("none.example")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(Slots(r.json().object())
                  .value(QStringLiteral("youdao_indexed"))
                  .toObject()
                  .value(QStringLiteral("state")),
              QJsonValue(QStringLiteral("not_found")));
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QByteArray line = history.readAll();
    EXPECT_TRUE(line.startsWith("[none.example]\r\n")) << line.toStdString();
    EXPECT_TRUE(line.endsWith("=X/X|X/X|X/X|X/X|X/X|X/X|X/X|X|X/X\r\n")) << line.toStdString();

    // With the services that are gone retired as built in, and every other one down,
    // nothing was learned: exit 3, nothing saved, nothing asked of the gone ones.
    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("probes.ini"))));
    servers.at(Endpoint::Youdao)
        .page(Target(ExpectedProbeFor(Slot::YoudaoIndexed), QStringLiteral("none.example")), "",
              404);
    const int goneHits = servers.at(Endpoint::Soso).totalHits() +
                         servers.at(Endpoint::Alexa).totalHits() +
                         servers.at(Endpoint::Chinaz).totalHits();
    const CliResult gone = cli({QStringLiteral("query"), QStringLiteral("--json"),
                                QStringLiteral("--save"), QStringLiteral("none.example")});
    EXPECT_EQ(gone.exitCode, 3) << gone.err.toStdString();
    const QJsonObject slots = Slots(gone.json().object());
    for (Slot slot : {Slot::SosoIndexed, Slot::SosoBacklinks, Slot::AlexaRank, Slot::PageRank})
        EXPECT_EQ(slots.value(SlotKey(slot)).toObject(),
                  SlotObject(kRetired, QJsonValue(), QStringLiteral("retired"),
                             BuiltInRetiredReason(slot)))
            << SlotKey(slot).toStdString();
    EXPECT_FALSE(QString::fromUtf8(gone.err).contains(QStringLiteral("SOSO")))
        << gone.err.toStdString();
    EXPECT_EQ(servers.at(Endpoint::Soso).totalHits() + servers.at(Endpoint::Alexa).totalHits() +
                  servers.at(Endpoint::Chinaz).totalHits(),
              goneHits);
    history.seek(0);
    EXPECT_EQ(history.readAll(), line);
}

TEST_F(CliQuery, EveryValueSaysWhyAndOneOkSlotIsEnough) {
    // Baidu shows its verification page, Google refuses, Yahoo has no listener, Bing
    // answers without its markers; the rest answer with their figures.
    serveDomain(QStringLiteral("a.example"), 7);
    for (Slot slot : {Slot::BaiduIndexed, Slot::BaiduBacklinks})
        servers.at(Endpoint::Baidu)
            .page(Target(ExpectedProbeFor(slot)),
                  PageBytes(U("<title>百度安全验证</title>请完成下方验证后继续操作"),
                            PageCharset::Gb2312));
    for (Slot slot : {Slot::GoogleIndexed, Slot::GoogleBacklinks})
        servers.at(Endpoint::Google)
            .page(Target(ExpectedProbeFor(slot)), "<h1>Forbidden</h1>", 403);
    for (Slot slot : {Slot::BingIndexed, Slot::BingBacklinks})
        servers.at(Endpoint::Bing)
            .page(Target(ExpectedProbeFor(slot)), PageBytes(U("改版后的页面"), PageCharset::Utf8));
    Endpoints ep = servers.endpoints();
    ep.hosts[std::size_t(Endpoint::Yahoo)] =
        QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort());
    writeFile(QStringLiteral("endpoints.ini"), servers.endpointsIni(ep));

    CliResult r =
        cli({QStringLiteral("query"), QStringLiteral("--json"), QStringLiteral("a.example")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject slots = Slots(r.json().object());
    const QJsonObject expected = Slots(Expected(QStringLiteral("a.example"), 7));
    struct Why {
        Slot slot;
        const char* state;
        const char* reason;
    };
    const Why whys[] = {
        {Slot::BaiduIndexed, "blocked", "百度返回安全验证页面（HTTP 200）"},
        {Slot::BaiduBacklinks, "blocked", "百度返回安全验证页面（HTTP 200）"},
        {Slot::GoogleIndexed, "blocked", "谷歌拒绝了请求（HTTP 403）"},
        {Slot::GoogleBacklinks, "blocked", "谷歌拒绝了请求（HTTP 403）"},
        // Whichever Yahoo probe comes second is not sent: that host failed earlier in
        // this query ("…（本次查询中不再等待）").
        {Slot::YahooIndexed, "failed", "雅虎无法连接"},
        {Slot::YahooBacklinks, "failed", "雅虎无法连接"},
        {Slot::BingIndexed, "not_found", "必应页面上没有找到数值（没有此项数据，或页面已改版）"},
        {Slot::BingBacklinks, "not_found", "必应页面上没有找到数值（没有此项数据，或页面已改版）"},
    };
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const Slot slot = Slot(k);
        SCOPED_TRACE(SlotKey(Slot(k)).toStdString());
        const Why* why = std::find_if(std::begin(whys), std::end(whys),
                                      [&](const Why& w) { return w.slot == slot; });
        QJsonObject got = slots.value(SlotKey(slot)).toObject();
        if (why == std::end(whys)) {
            EXPECT_EQ(got, expected.value(SlotKey(slot)));
            continue;
        }
        if (SlotService(slot) == Endpoint::Yahoo)
            got.insert(
                QStringLiteral("reason"),
                got.value(QStringLiteral("reason")).toString().remove(U("（本次查询中不再等待）")));
        EXPECT_EQ(got, SlotObject(kNotFound, QJsonValue(), QString::fromLatin1(why->state),
                                  U(why->reason)));
    }
    // One warning for each engine that refused or failed; none for Bing, whose page
    // was read.
    const QStringList warnings = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(warnings,
              (QStringList{
                  U("orvex-cli: warning: a.example: 百度返回安全验证页面（HTTP 200） "
                    "(baidu_indexed, baidu_backlinks)"),
                  U("orvex-cli: warning: a.example: 谷歌拒绝了请求（HTTP 403） (google_indexed, "
                    "google_backlinks)"),
                  U("orvex-cli: warning: a.example: 雅虎无法连接 (yahoo_indexed, yahoo_backlinks)"),
              }));

    // For people: the reason beside each value that is not ok, none beside a figure.
    r = cli({QStringLiteral("query"), QStringLiteral("a.example")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(U("百度收录: X    [blocked] 百度返回安全验证页面（HTTP 200）")))
        << r.out.toStdString();
    EXPECT_EQ(lines.filter(U("雅虎反向链接: X    [failed] 雅虎无法连接")).size(), 1)
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(
        U("必应收录: X    [not_found] 必应页面上没有找到数值（没有此项数据，或页面已改版）")))
        << r.out.toStdString();
    EXPECT_TRUE(lines.contains(U("有道收录: ") + ExpectedTexts(7)[SlotIndex(Slot::YoudaoIndexed)]))
        << r.out.toStdString();
}

TEST_F(CliQuery, TextOutputShowsEverySlotUnderItsChineseName) {
    serveDomain(QStringLiteral("a.example"), 7);
    const CliResult r = cli({QStringLiteral("query"), QStringLiteral("a.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + qsizetype(kSlotCount)) << r.out.toStdString();
    EXPECT_EQ(lines[0], U("域名: a.example"));
    const SiteMetrics texts = ExpectedTexts(7);
    for (std::size_t k = 0; k < kSlotCount; ++k)
        EXPECT_EQ(lines[qsizetype(k) + 1], SlotLabel(Slot(k)) + QStringLiteral(": ") + texts[k]);
    EXPECT_EQ(lines[5], U("百度收录: ") + texts[SlotIndex(Slot::BaiduIndexed)]);
}

TEST_F(CliQuery, EmptyAddressAsksNothing) {
    servers.pageRankPages(QStringLiteral("1:1:2"), QString());
    const CliResult r = cli(
        {QStringLiteral("query"), QStringLiteral("--json"), QStringLiteral("--save"), QString()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject doc = r.json().object();
    EXPECT_EQ(doc.value(QStringLiteral("domain")).toString(), QString());
    EXPECT_FALSE(doc.value(QStringLiteral("complete")).toBool());
    const QJsonObject slots = Slots(doc);
    for (std::size_t k = 0; k < kSlotCount; ++k)
        EXPECT_EQ(slots.value(SlotKey(Slot(k))).toObject().value(QStringLiteral("text")).toString(),
                  kPending)
            << SlotKey(Slot(k)).toStdString();
    for (Endpoint e : EngineServers::kUsed) EXPECT_EQ(servers.at(e).totalHits(), 0);
    // The query never completes, so nothing is saved.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("history.txt"))));
}

// A web address is asked for, and saved, as its host; stderr says so.
TEST_F(CliQuery, AWebAddressIsQueriedAsItsHost) {
    serveDomain(QStringLiteral("www.a.example"), 4);
    const CliResult r =
        cli({QStringLiteral("query"), QStringLiteral("--json"), QStringLiteral("--save"),
             QStringLiteral("https://www.a.example/path?x=1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), Expected(QStringLiteral("www.a.example"), 4));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        QStringLiteral("orvex-cli: https://www.a.example/path?x=1 is a web address: queried its "
                       "host www.a.example\n")))
        << r.err.toStdString();
    const CliResult listed = cli({QStringLiteral("history"), QStringLiteral("--json")});
    EXPECT_EQ(listed.json().array(), QJsonArray{QStringLiteral("www.a.example")});
}

TEST_F(CliQuery, PromptTextAsksNothing) {
    const CliResult r =
        cli({QStringLiteral("query"), QStringLiteral("--json"), U("请输入需要查询的URL")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject doc = r.json().object();
    EXPECT_FALSE(doc.value(QStringLiteral("complete")).toBool());
    EXPECT_EQ(Slots(doc).value(QStringLiteral("pagerank")), PendingSlot());
    for (Endpoint e : EngineServers::kUsed) EXPECT_EQ(servers.at(e).totalHits(), 0);
}

TEST_F(CliQuery, ReportOnlyAfterACompletedQuery) {
    serveDomain(QStringLiteral("a.example"), 4);
    CliResult r = cli({QStringLiteral("query"), QStringLiteral("--report"),
                       QStringLiteral("--json"), QStringLiteral("a.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonObject doc = r.json().object();
    const QString report = doc.value(QStringLiteral("report")).toString();
    EXPECT_TRUE(report.startsWith(U("有关a.example的SEO数据\r\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(U("谷歌PR:4"))) << report.toStdString();
    // The report stands in the query document.
    doc.remove(QStringLiteral("report"));
    EXPECT_EQ(doc, Expected(QStringLiteral("a.example"), 4));

    // Without --json: the report text alone, ready to copy (its time line is that of
    // its own run).
    r = cli({QStringLiteral("query"), QStringLiteral("--report"), QStringLiteral("a.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto withoutTime = [](const QString& text) {
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeIf([](const QString& line) { return line.startsWith(U("查询时间:")); });
        return lines;
    };
    ASSERT_TRUE(r.out.endsWith('\n'));
    EXPECT_EQ(withoutTime(QString::fromUtf8(r.out.chopped(1))), withoutTime(report));
    EXPECT_EQ(withoutTime(report).size(), report.count(QStringLiteral("\r\n")));

    // The empty address never completes: the report is refused as the window refuses it.
    r = cli(
        {QStringLiteral("query"), QStringLiteral("--report"), QStringLiteral("--json"), QString()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.json().object().contains(QStringLiteral("report")));
    EXPECT_TRUE(r.json().object().value(QStringLiteral("report")).isNull());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(U("No domain has been queried yet")))
        << r.err.toStdString();
}

TEST_F(CliQuery, SaveWritesTheDomainsDayLine) {
    serveDomain(QStringLiteral("a.example"), 5);
    const CliResult r =
        cli({QStringLiteral("query"), QStringLiteral("--save"), QStringLiteral("a.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QString text = DecodeGbk(history.readAll());
    const SiteMetrics texts = ExpectedTexts(5);
    EXPECT_TRUE(text.startsWith(U("[a.example]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u'=' + texts[SlotIndex(Slot::BaiduIndexed)] + u'/' +
                              texts[SlotIndex(Slot::BaiduBacklinks)] + u'|'))
        << text.toStdString();
}

// Pages that try to forge the day line: a figure that is a row of figures, a page
// whose end marker is missing (its cut runs into markup with "=" and "|"), control
// characters with NUL, a line break that would start a section of its own. Whatever
// the probes keep of them, the saved line reads back with every engine in its own
// field and nothing that a terminal would act on.
TEST_F(CliQuery, AHostilePageCannotForgeTheSavedDayLine) {
    serveDomain(kDomain, 1);
    struct Hostile {
        Slot slot;
        QByteArray html;  // UTF-8, between <body> and </body>
    };
    auto withMarkers = [](Slot slot, const QByteArray& value, bool endMarker = true) -> QByteArray {
        const ExpectedProbe& p = ExpectedProbeFor(slot);
        return QByteArray(p.start) + value + (endMarker ? QByteArray(p.end) : QByteArray());
    };
    const Hostile pages[] = {
        {Slot::BaiduIndexed, withMarkers(Slot::BaiduIndexed, "1/1|9/9|9/9|9/9|9/9|9/9|9/9|1")},
        {Slot::GoogleIndexed,
         withMarkers(Slot::GoogleIndexed,
                     "<a href=\"/url?q=1|2&amp;x=3\">下一页</a><div class=\"n\">", false)},
        {Slot::BingIndexed,
         withMarkers(Slot::BingIndexed, QByteArray("\x1b]0;pwned\x07\x1b[2J12\0 34", 19))},
        {Slot::YoudaoBacklinks,
         withMarkers(Slot::YoudaoBacklinks, "5\r\n[evil.example]\r\n2026-1-1=0/0")},
        {Slot::AlexaRank, withMarkers(Slot::AlexaRank, "5=6|7")},
    };
    for (const Hostile& h : pages)
        servers.at(ExpectedProbeFor(h.slot).endpoint)
            .page(Target(ExpectedProbeFor(h.slot)),
                  "<html><head><meta charset=\"utf-8\"></head><body>" + h.html + "</body></html>");

    const CliResult q =
        cli({QStringLiteral("query"), QStringLiteral("--save"), QStringLiteral("--json"), kDomain});
    ASSERT_EQ(q.exitCode, 0) << q.err.toStdString();

    // One section, one day line: no section or day forged by a value.
    const CliResult domains = cli({QStringLiteral("history"), QStringLiteral("--json")});
    EXPECT_EQ(domains.json().array(), QJsonArray{kDomain});
    QFile file(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 2) << bytes.toStdString();
    QByteArray withoutLineBreaks = bytes;
    withoutLineBreaks.replace("\r\n", "");
    for (char c : withoutLineBreaks)
        EXPECT_GE(static_cast<unsigned char>(c), 0x20)
            << "a control character in the file: " << int(c);

    const CliResult shown =
        cli({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("--json"), kDomain});
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const QJsonArray rows = shown.json().array();
    ASSERT_EQ(rows.size(), 1) << shown.out.toStdString();
    const QJsonArray fields = rows[0].toObject().value(QStringLiteral("fields")).toArray();
    ASSERT_GE(fields.size(), 8);
    const SiteMetrics served = ExpectedTexts(1);
    for (qsizetype k = 0; k < 8; ++k) {
        const QString field = fields[k].toString();
        SCOPED_TRACE(field.toStdString());
        EXPECT_FALSE(field.contains(u'|') || field.contains(u'='));
        for (QChar c : field)
            EXPECT_FALSE(c.category() == QChar::Other_Control) << int(c.unicode());
        // An engine's field: its two figures around the one "/".
        if (k < 7)
            EXPECT_EQ(field.count(u'/'), 1);
        else
            EXPECT_EQ(field.count(u'/'), 0);
    }
    // The engines no page attacked keep their own figures, in their own fields.
    for (std::size_t engine : {std::size_t(2), std::size_t(3), std::size_t(4)})
        EXPECT_EQ(fields[qsizetype(engine)].toString(),
                  served[SlotIndex(IndexedSlot(engine))] + u'/' +
                      served[SlotIndex(BacklinkSlot(engine))]);
    EXPECT_TRUE(fields[0].toString().endsWith(u'/' + served[SlotIndex(Slot::BaiduBacklinks)]));
}

TEST_F(CliQuery, SaveThatCannotWriteExitsWithOne) {
    serveDomain(QStringLiteral("a.example"), 3);
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("history.txt")));  // in the way of the file
    const CliResult r = cli({QStringLiteral("query"), QStringLiteral("--save"),
                             QStringLiteral("--json"), QStringLiteral("a.example")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("history.txt")))
        << r.err.toStdString();
    // The document is printed all the same.
    EXPECT_EQ(r.json().object(), Expected(QStringLiteral("a.example"), 3));
}

TEST_F(CliQuery, TextThatCannotBeADomainIsAUsageErrorAndAsksNothing) {
    serveDomain(QStringLiteral("a.example"), 7);
    const QString texts[] = {
        QStringLiteral("a.example\n[evil.example]\n2026-12-23=0/0"),
        QStringLiteral("a.example\r"),
        QStringLiteral("a\t.example"),
        QString(QStringLiteral("a.example") + QChar(0x2028)),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        for (const QStringList& extra :
             {QStringList{}, QStringList{QStringLiteral("--json"), QStringLiteral("--save")}}) {
            const CliResult r =
                cli(QStringList{QStringLiteral("query")} + extra + QStringList{text});
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(QString::fromUtf8(r.err).contains(
                U("A domain cannot hold line breaks, tabs or other control characters")))
                << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
    for (Endpoint e : EngineServers::kUsed) EXPECT_EQ(servers.at(e).totalHits(), 0);
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("history.txt"))));
}

}  // namespace
}  // namespace orvex::test
