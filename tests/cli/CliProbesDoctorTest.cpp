// orvex-cli probes and doctor against loopback engines: the active table with the source
// of each row, the problems of probes.ini on stderr, what doctor finds on each page, and
// the mend of a row whose engine changed its wording.

#include <QJsonArray>

#include "CliQueryFixture.h"
#include "core/base/TextCodec.h"

namespace orvex::test {
namespace {

// The 17 slots with a probe row, in the order of the query document.
std::vector<Slot> RowSlots() {
    std::vector<Slot> slots;
    for (std::size_t k = 0; k < kSlotCount; ++k)
        if (Slot(k) != Slot::PageRank) slots.push_back(Slot(k));
    return slots;
}

class CliProbesDoctor : public CliQueryFixture {
protected:
    // The array of a --json run, with its objects by slot key.
    static std::map<QString, QJsonObject> BySlot(const CliResult& r) {
        std::map<QString, QJsonObject> rows;
        for (const QJsonValue& v : r.json().array()) {
            const QJsonObject o = v.toObject();
            rows[o.value(QStringLiteral("slot")).toString()] = o;
        }
        return rows;
    }
    // Every key of each object of the array, in the order they were printed.
    static void ExpectKeysInOrder(const CliResult& r, const QStringList& keys) {
        const QString out = QString::fromUtf8(r.out);
        qsizetype at = out.indexOf(u'{');
        ASSERT_GE(at, 0);
        for (const QString& key : keys) {
            const qsizetype next = out.indexOf(u'"' + key + QStringLiteral("\":"), at);
            EXPECT_GT(next, at) << key.toStdString();
            at = next;
        }
        EXPECT_LT(at, out.indexOf(u'}')) << "all keys in the first object";
    }
    CliResult json(const QStringList& words) {
        const CliResult r = cli(words + QStringList{QStringLiteral("--json")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.json().isNull()) << "stdout is one JSON document";
        return r;
    }
    void serveBingIndexed(const QString& html) {
        servers.at(Endpoint::Bing)
            .page(Target(ExpectedProbeFor(Slot::BingIndexed)), PageBytes(html, PageCharset::Utf8));
    }
};

TEST_F(CliProbesDoctor, ProbesListsTheBuiltInRowsInSlotOrder) {
    ASSERT_TRUE(QFile::remove(home.filePath(QStringLiteral("probes.ini"))));
    const CliResult r = json({QStringLiteral("probes")});
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonArray rows = r.json().array();
    const std::vector<Slot> slots = RowSlots();
    ASSERT_EQ(std::size_t(rows.size()), slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ExpectedProbe& e = ExpectedProbeFor(slots[i]);
        SCOPED_TRACE(SlotKey(e.slot).toStdString());
        EXPECT_EQ(
            rows[qsizetype(i)].toObject(),
            (QJsonObject{
                {QStringLiteral("slot"), SlotKey(e.slot)},
                {QStringLiteral("endpoint"), QString::fromLatin1(EndpointKey(e.endpoint))},
                {QStringLiteral("path"), U(e.path)},
                {QStringLiteral("start"), U(e.start)},
                {QStringLiteral("end"), U(e.end)},
                {QStringLiteral("fallback_start"),
                 e.baiduFallback ? U("相关结果") : U(e.fallbackStart)},
                {QStringLiteral("fallback_end"), e.baiduFallback ? U("个") : U(e.fallbackEnd)},
                {QStringLiteral("source"), QStringLiteral("built-in")},
                {QStringLiteral("retired"), !BuiltInRetiredReason(e.slot).isEmpty()}}));
    }
    ExpectKeysInOrder(
        r, {QStringLiteral("slot"), QStringLiteral("endpoint"), QStringLiteral("path"),
            QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("fallback_start"),
            QStringLiteral("fallback_end"), QStringLiteral("source"), QStringLiteral("retired")});
}

TEST_F(CliProbesDoctor, ProbesShowsTheAmendedRowsAndTheProblemsOnStderr) {
    // GBK on disk, as a file saved by a Chinese editor would be.
    writeFile(
        QStringLiteral("probes.ini"),
        EncodeGbk(
            U("[bing_indexed]\r\nstart = \"结果(约 \"\r\n\r\n[youdao_indexed]\r\nstart =\r\n")));
    const CliResult r = json({QStringLiteral("probes")});
    const auto rows = BySlot(r);
    EXPECT_EQ(rows.at(QStringLiteral("bing_indexed")).value(QStringLiteral("start")).toString(),
              U("结果(约 "));
    EXPECT_EQ(rows.at(QStringLiteral("bing_indexed")).value(QStringLiteral("source")).toString(),
              QStringLiteral("probes.ini"));
    EXPECT_EQ(rows.at(QStringLiteral("youdao_indexed")).value(QStringLiteral("start")).toString(),
              U("共"));
    EXPECT_EQ(rows.at(QStringLiteral("youdao_indexed")).value(QStringLiteral("source")).toString(),
              QStringLiteral("built-in"));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(home.filePath(QStringLiteral("probes.ini")) + QStringLiteral(":5: ")))
        << err.toStdString();
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();

    // The readable table: a header, then one line per row, the markers in quotes.
    const CliResult text = cli({QStringLiteral("probes")});
    ASSERT_EQ(text.exitCode, 0);
    // The table, then the count patterns of each row, one a line.
    const QStringList parts = QString::fromUtf8(text.out).trimmed().split(QStringLiteral("\n\n"));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts[1].split(u'\n').contains(U("bing_indexed pattern 1: \"{n} 条结果\"")))
        << parts[1].toStdString();
    const QStringList lines = parts[0].split(u'\n');
    ASSERT_EQ(lines.size(), 20);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("slot"))) << lines[0].toStdString();
    for (const QString& line : lines.mid(1)) {
        const bool gone =
            line.startsWith(QStringLiteral("soso_")) || line.startsWith(QStringLiteral("alexa "));
        EXPECT_TRUE(line.endsWith(gone ? QStringLiteral(" true") : QStringLiteral(" false")))
            << line.toStdString();
        if (line.startsWith(QStringLiteral("bing_indexed ")))
            EXPECT_TRUE(line.contains(U("\"结果(约 \"")) &&
                        line.contains(QStringLiteral(" probes.ini ")))
                << line.toStdString();
        else
            EXPECT_TRUE(line.contains(QStringLiteral(" built-in "))) << line.toStdString();
    }
}

TEST_F(CliProbesDoctor, DoctorAsksEveryPageOnceAndShowsWhatItFound) {
    serveDomain(kDomain, 4);
    const CliResult r = json({QStringLiteral("doctor"), kDomain});
    const QJsonArray rows = r.json().array();
    const std::vector<Slot> slots = RowSlots();
    const SiteMetrics texts = ExpectedTexts(4);
    ASSERT_EQ(std::size_t(rows.size()), slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ExpectedProbe& e = ExpectedProbeFor(slots[i]);
        SCOPED_TRACE(SlotKey(e.slot).toStdString());
        const QJsonObject o = rows[qsizetype(i)].toObject();
        const std::size_t k = SlotIndex(e.slot);
        EXPECT_EQ(o.value(QStringLiteral("slot")).toString(), SlotKey(e.slot));
        EXPECT_EQ(o.value(QStringLiteral("url")).toString(),
                  servers.at(e.endpoint).url(U(e.path) + kDomain));
        EXPECT_EQ(o.value(QStringLiteral("http_status")).toInt(), 200);
        EXPECT_GT(o.value(QStringLiteral("bytes")).toInt(), 0);
        EXPECT_EQ(o.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
        EXPECT_EQ(o.value(QStringLiteral("start_found")), QJsonValue(true));
        EXPECT_EQ(o.value(QStringLiteral("end_found")), QJsonValue(true));
        EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
        EXPECT_FALSE(o.value(QStringLiteral("reason")).toString().isEmpty());
        EXPECT_EQ(o.value(QStringLiteral("value")).toString(), texts[k]);
        // Each page once; the PageRank lookup is no row and does not run.
        EXPECT_EQ(servers.at(e.endpoint).hits(Target(e)), 1);
    }
    EXPECT_EQ(servers.at(Endpoint::Chinaz).totalHits(), 0);
    ExpectKeysInOrder(
        r, {QStringLiteral("slot"), QStringLiteral("url"), QStringLiteral("http_status"),
            QStringLiteral("bytes"), QStringLiteral("charset"), QStringLiteral("start_found"),
            QStringLiteral("end_found"), QStringLiteral("state"), QStringLiteral("reason"),
            QStringLiteral("value")});
}

TEST_F(CliProbesDoctor, TheFirstProposalCopiedIntoProbesIniReadsTheCount) {
    serveDomain(kDomain, 2);
    serveBingIndexed(
        U("<span class=\"sb_count\">第 1-10 个结果(约3,150条)</span><p>共 12 条评论</p>"));

    QJsonObject bing =
        BySlot(json({QStringLiteral("doctor"), QStringLiteral("--propose"), kDomain}))
            .at(QStringLiteral("bing_indexed"));
    EXPECT_EQ(bing.value(QStringLiteral("state")).toString(), QStringLiteral("not_found"));
    EXPECT_EQ(bing.value(QStringLiteral("number")), QJsonValue());
    EXPECT_EQ(bing.value(QStringLiteral("rule")), QJsonValue());
    EXPECT_TRUE(bing.value(QStringLiteral("context")).toString().contains(U("个结果(约3,150条)")));
    const QJsonArray proposals = bing.value(QStringLiteral("proposals")).toArray();
    ASSERT_FALSE(proposals.isEmpty());
    const QJsonObject first = proposals.first().toObject();
    EXPECT_EQ(first.value(QStringLiteral("number")).toInt(), 3150);
    EXPECT_EQ(first.value(QStringLiteral("value")).toString(), QStringLiteral("3,150"));
    const QString pattern = first.value(QStringLiteral("pattern")).toString();
    EXPECT_TRUE(pattern.contains(QStringLiteral("{n}"))) << pattern.toStdString();
    // Rows that are ok have no proposals; without --propose no row has.
    EXPECT_FALSE(BySlot(json({QStringLiteral("doctor"), QStringLiteral("--propose"), kDomain}))
                     .at(QStringLiteral("youdao_indexed"))
                     .contains(QStringLiteral("proposals")));
    EXPECT_FALSE(BySlot(json({QStringLiteral("doctor"), kDomain}))
                     .at(QStringLiteral("bing_indexed"))
                     .contains(QStringLiteral("proposals")));

    // The line copied as it is, and doctor reads the count with it.
    writeFile(
        QStringLiteral("probes.ini"),
        EveryServiceAskedIni() + (U("[bing_indexed]\npattern = ") + pattern + u'\n').toUtf8());
    bing = BySlot(json({QStringLiteral("doctor"), kDomain})).at(QStringLiteral("bing_indexed"));
    EXPECT_EQ(bing.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(bing.value(QStringLiteral("rule")).toString(), QStringLiteral("pattern 1"));
    EXPECT_EQ(bing.value(QStringLiteral("value")).toString(), QStringLiteral("3,150"));
    EXPECT_EQ(bing.value(QStringLiteral("number")).toInt(), 3150);
    const QJsonObject slot = Slots(json({QStringLiteral("query"), kDomain}).json().object())
                                 .value(QStringLiteral("bing_indexed"))
                                 .toObject();
    EXPECT_EQ(slot.value(QStringLiteral("text")).toString(), QStringLiteral("3,150"));
    EXPECT_EQ(slot.value(QStringLiteral("number")).toInt(), 3150);
}

TEST_F(CliProbesDoctor, BingInNewWordingIsMendedWithTwoLines) {
    serveDomain(kDomain, 2);
    // Bing now prints "结果(约…条)" where it printed "结果(共…条)".
    serveBingIndexed(U("<span class=\"sb_count\">第 1-10 个结果(约3,150条)</span>"));

    // The query shows "X", and doctor says why: the page came, the markers are not on it.
    EXPECT_EQ(Slots(json({QStringLiteral("query"), kDomain}).json().object())
                  .value(QStringLiteral("bing_indexed")),
              SlotObject(QStringLiteral("X"), QJsonValue(), QStringLiteral("not_found"),
                         U("必应页面上没有找到数值（没有此项数据，或页面已改版）")));
    QJsonObject bing =
        BySlot(json({QStringLiteral("doctor"), kDomain})).at(QStringLiteral("bing_indexed"));
    EXPECT_EQ(bing.value(QStringLiteral("state")).toString(), QStringLiteral("not_found"));
    EXPECT_EQ(bing.value(QStringLiteral("http_status")).toInt(), 200);
    EXPECT_EQ(bing.value(QStringLiteral("start_found")), QJsonValue(false));
    EXPECT_EQ(bing.value(QStringLiteral("end_found")), QJsonValue(false));
    EXPECT_EQ(bing.value(QStringLiteral("value")).toString(), QStringLiteral("X"));
    EXPECT_EQ(bing.value(QStringLiteral("reason")).toString(),
              U("必应页面上没有找到数值（没有此项数据，或页面已改版）"));

    // Two lines mend it (beside the lines that ask the services that are gone).
    writeFile(QStringLiteral("probes.ini"),
              EveryServiceAskedIni() + U("[bing_indexed]\nstart = 结果(约\n").toUtf8());
    const CliResult probes = json({QStringLiteral("probes")});
    EXPECT_TRUE(probes.err.isEmpty()) << probes.err.toStdString();
    EXPECT_EQ(BySlot(probes)
                  .at(QStringLiteral("bing_indexed"))
                  .value(QStringLiteral("source"))
                  .toString(),
              QStringLiteral("probes.ini"));

    QJsonObject expected = Expected(kDomain, 2);
    QJsonObject slots = Slots(expected);
    slots.insert(QStringLiteral("bing_indexed"),
                 OkSlot(Slot::BingIndexed, QStringLiteral("3150"), 3150));
    expected.insert(QStringLiteral("slots"), slots);
    EXPECT_EQ(json({QStringLiteral("query"), kDomain}).json().object(), expected);

    bing = BySlot(json({QStringLiteral("doctor"), kDomain})).at(QStringLiteral("bing_indexed"));
    EXPECT_EQ(bing.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(bing.value(QStringLiteral("start_found")), QJsonValue(true));
    EXPECT_EQ(bing.value(QStringLiteral("end_found")), QJsonValue(true));
    EXPECT_EQ(bing.value(QStringLiteral("value")).toString(), QStringLiteral("3150"));
}

TEST_F(CliProbesDoctor, DoctorTellsAStartMarkerWithoutItsEndMarker) {
    serveDomain(kDomain, 5);
    LoopbackServer& youdao = servers.at(Endpoint::Youdao);
    // The start marker, then no "条": the value runs to the end of the page.
    youdao.page(Target(ExpectedProbeFor(Slot::YoudaoIndexed)),
                PageBytes(U("共 1,234 篇"), PageCharset::Utf8));
    // The start marker ends the page: nothing follows it, so there is no value.
    youdao.page(Target(ExpectedProbeFor(Slot::YoudaoBacklinks)), EncodeGbk(U("<html><body>约共")));

    const auto rows = BySlot(json({QStringLiteral("doctor"), kDomain}));
    const QJsonObject& indexed = rows.at(QStringLiteral("youdao_indexed"));
    EXPECT_EQ(indexed.value(QStringLiteral("start_found")), QJsonValue(true));
    EXPECT_EQ(indexed.value(QStringLiteral("end_found")), QJsonValue(false));
    EXPECT_EQ(indexed.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
    // The page's markup is no part of the value.
    EXPECT_EQ(indexed.value(QStringLiteral("value")).toString(), U(" 1234 篇"));
    EXPECT_EQ(indexed.value(QStringLiteral("number")).toInt(), 1234);
    EXPECT_EQ(indexed.value(QStringLiteral("rule")).toString(), QStringLiteral("markers"));

    const QJsonObject& backlinks = rows.at(QStringLiteral("youdao_backlinks"));
    EXPECT_EQ(backlinks.value(QStringLiteral("start_found")), QJsonValue(true));
    EXPECT_EQ(backlinks.value(QStringLiteral("end_found")), QJsonValue(false));
    EXPECT_EQ(backlinks.value(QStringLiteral("state")).toString(), QStringLiteral("not_found"));
    EXPECT_EQ(backlinks.value(QStringLiteral("value")).toString(), QStringLiteral("X"));
    EXPECT_EQ(backlinks.value(QStringLiteral("rule")), QJsonValue());
    // The page declares none and is no UTF-8: the header names none either, so GBK.
    EXPECT_EQ(backlinks.value(QStringLiteral("charset")).toString(), QStringLiteral("GBK"));
}

TEST_F(CliProbesDoctor, DoctorShowsTheBaiduFallbackWhenItWasTried) {
    serveDomain(kDomain, 6);
    LoopbackServer& baidu = servers.at(Endpoint::Baidu);
    baidu.page(Target(ExpectedProbeFor(Slot::BaiduIndexed)),
               PageBytes(U("百度为您找到相关结果约4,560个"), PageCharset::Gb2312));
    baidu.page(Target(ExpectedProbeFor(Slot::BaiduBacklinks)),
               PageBytes(U("抱歉，没有找到"), PageCharset::Gb2312));

    const auto rows = BySlot(json({QStringLiteral("doctor"), kDomain}));
    const QJsonObject& indexed = rows.at(QStringLiteral("baidu_indexed"));
    EXPECT_EQ(indexed.value(QStringLiteral("start_found")), QJsonValue(true));
    EXPECT_EQ(indexed.value(QStringLiteral("end_found")), QJsonValue(true));
    EXPECT_EQ(indexed.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(indexed.value(QStringLiteral("value")).toString(), U("约4560"));
    EXPECT_EQ(indexed.value(QStringLiteral("charset")).toString(), QStringLiteral("gb2312"));
    const QJsonObject& backlinks = rows.at(QStringLiteral("baidu_backlinks"));
    EXPECT_EQ(backlinks.value(QStringLiteral("start_found")), QJsonValue(false));
    EXPECT_EQ(backlinks.value(QStringLiteral("state")).toString(), QStringLiteral("not_found"));
    // One request each, although two marker pairs were tried.
    EXPECT_EQ(baidu.totalHits(), 2);

    // The readable table marks the rows that show their fallback, and gives the reason
    // of every row that has no value.
    const CliResult text = cli({QStringLiteral("doctor"), kDomain});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QString out = QString::fromUtf8(text.out);
    const QStringList lines = out.split(u'\n');
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("slot"))) << lines[0].toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("baidu_indexed*")).size(), 1) << out.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("baidu_backlinks*")).size(), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("fallback_start"))) << out.toStdString();
    EXPECT_TRUE(out.contains(U("baidu_backlinks: 百度页面上没有找到数值"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("baidu_indexed: ")))
        << "a row with a value has no reason line";
}

TEST_F(CliProbesDoctor, DoctorSeesTheBlockedTextsOfProbesIni) {
    serveDomain(kDomain, 8);
    serveBingIndexed(U("<p>请输入验证码以继续访问必应</p>"));
    const auto before = BySlot(json({QStringLiteral("doctor"), kDomain}));
    EXPECT_EQ(before.at(QStringLiteral("bing_indexed")).value(QStringLiteral("state")).toString(),
              QStringLiteral("not_found"));

    writeFile(QStringLiteral("probes.ini"),
              U("[blocked]\nbing = 请输入验证码以继续访问\n").toUtf8());
    const auto after = BySlot(json({QStringLiteral("doctor"), kDomain}));
    EXPECT_EQ(after.at(QStringLiteral("bing_indexed")).value(QStringLiteral("state")).toString(),
              QStringLiteral("blocked"));
    EXPECT_EQ(after.at(QStringLiteral("bing_backlinks")).value(QStringLiteral("state")).toString(),
              QStringLiteral("ok"));
}

TEST_F(CliProbesDoctor, UsageErrors) {
    for (const QStringList& words :
         {QStringList{QStringLiteral("doctor")},
          QStringList{QStringLiteral("doctor"), QStringLiteral("a.example"),
                      QStringLiteral("b.example")},
          QStringList{QStringLiteral("doctor"), QStringLiteral("a.example\nb")},
          QStringList{QStringLiteral("probes"), QStringLiteral("a.example")}}) {
        const CliResult r = cli(words);
        EXPECT_EQ(r.exitCode, 2) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains("usage:")) << r.err.toStdString();
    }
    EXPECT_EQ(servers.at(Endpoint::Bing).totalHits(), 0);
}

}  // namespace
}  // namespace orvex::test
