// The rules of the daily run's alerts: which falls and refusals fire, what is counted
// over the days, that the same fall is told once, and the state that remembers it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/notify/Alerts.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// A history section of one domain whose Baidu field takes the given texts, day after
// day from 2011-2-20; every other engine "5/5".
QByteArray Section(const char* domain, const std::vector<const char*>& baidu) {
    QByteArray s = QByteArray("[") + domain + "]\r\n";
    for (std::size_t i = 0; i < baidu.size(); ++i)
        s += "2011-2-" + QByteArray::number(20 + int(i)) + '=' + baidu[i] +
             "|5/5|X/X|5/5|5/5|5/5|5/5|900\r\n";
    return s;
}

RunDomain Domain(const char* domain, bool saved, ProbeState baiduIndexed = ProbeState::Ok,
                 ProbeState baiduBacklinks = ProbeState::Ok) {
    RunDomain d;
    d.domain = U(domain);
    d.saved = saved;
    d.states.fill(ProbeState::Ok);
    d.states[SlotIndex(Slot::BaiduIndexed)] = baiduIndexed;
    d.states[SlotIndex(Slot::BaiduBacklinks)] = baiduBacklinks;
    return d;
}

std::vector<std::string> Described(const std::vector<Alert>& alerts) {
    std::vector<std::string> out;
    for (const Alert& a : alerts) {
        std::string s = a.domain.toStdString() + " " + EngineKey(a.engine).toStdString() + " ";
        s += a.kind == AlertKind::Indexed     ? "indexed"
             : a.kind == AlertKind::Backlinks ? "backlinks"
                                              : "blocked";
        if (a.from) s += " " + std::to_string(*a.from) + ">" + std::to_string(*a.to);
        if (a.kind == AlertKind::Blocked)
            s += " " + std::to_string(a.days) + " since " + a.since.toStdString();
        out.push_back(s);
    }
    return out;
}

struct FallCase {
    const char* name;
    std::vector<const char*> baidu;  // the Baidu field, one day after another; the last is today
    RunDomain run;
    std::vector<std::string> alerts;
};

const QString kToday = U("2011-2-22");

const FallCase kFalls[] = {
    {"a fall of half the pages",
     {"1000/500", "1000/500", "500/500"},
     Domain("a.example", true),
     {"a.example baidu indexed 1000>500"}},
    {"both figures fell",
     {"1000/500", "1000/500", "500/200"},
     Domain("a.example", true),
     {"a.example baidu indexed 1000>500", "a.example baidu backlinks 500>200"}},
    {"a fall smaller than drop_percent",
     {"1000/500", "1000/500", "850/500"},
     Domain("a.example", true),
     {}},
    {"exactly drop_percent",
     {"1000/500", "1000/500", "800/500"},
     Domain("a.example", true),
     {"a.example baidu indexed 1000>800"}},
    {"from a figure below min_count", {"99/5", "99/5", "10/5"}, Domain("a.example", true), {}},
    {"a gap before today: measured from the last figure",
     {"1000/500", "X/X", "100/500"},
     Domain("a.example", true),
     {"a.example baidu indexed 1000>100"}},
    {"today a gap: no fall", {"1000/500", "1000/500", "X/500"}, Domain("a.example", true), {}},
    {"a figure kept from earlier today, not read now",
     {"1000/500", "1000/500", "100/500"},
     Domain("a.example", true, ProbeState::Blocked),
     {}},
    {"a domain not saved in this run",
     {"1000/500", "1000/500", "100/500"},
     Domain("a.example", false),
     {}},
    {"a new domain", {"X/X", "X/X", "1000/500"}, Domain("a.example", true), {}},
    {"a rise", {"100/5", "100/5", "1000/5"}, Domain("a.example", true), {}},
};

class AlertFalls : public ::testing::TestWithParam<FallCase> {};

TEST_P(AlertFalls, FireOnlyForFiguresReadAndSavedToday) {
    const FallCase& c = GetParam();
    const std::vector<DomainSummary> summaries =
        SummariseHistoryBytes(Section("a.example", c.baidu));
    AlertState state;
    EXPECT_EQ(Described(EvaluateRun({c.run}, summaries, NotifyRules{}, kToday, state)), c.alerts);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlertFalls, ::testing::ValuesIn(kFalls), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST(Alerts, RefusalsAreCountedOncePerSavedDayAndEndWithADayWithout) {
    const std::vector<DomainSummary> none;
    NotifyRules rules;
    rules.blockedDays = 3;
    AlertState state;
    auto day = [&](const char* date, ProbeState indexed, bool saved = true) {
        return Described(
            EvaluateRun({Domain("a.example", saved, indexed)}, none, rules, U(date), state));
    };
    EXPECT_TRUE(day("2011-2-20", ProbeState::Blocked).empty());
    EXPECT_TRUE(day("2011-2-20", ProbeState::Blocked).empty());        // the same day again
    EXPECT_TRUE(day("2011-2-21", ProbeState::Failed, false).empty());  // nothing saved: not counted
    EXPECT_TRUE(day("2011-2-21", ProbeState::Blocked).empty());
    EXPECT_EQ(day("2011-2-22", ProbeState::Blocked),
              (std::vector<std::string>{"a.example baidu blocked 3 since 2011-2-20"}));
    EXPECT_EQ(day("2011-2-23", ProbeState::Ok, true),
              std::vector<std::string>{});  // a day without ends them
    EXPECT_TRUE(state.refusals.empty());
    EXPECT_TRUE(day("2011-2-24", ProbeState::Blocked).empty());
    // A refused backlinks figure counts for the engine too.
    EXPECT_TRUE(
        Described(EvaluateRun({Domain("a.example", true, ProbeState::Ok, ProbeState::Blocked)},
                              none, rules, U("2011-2-25"), state))
            .empty());
    EXPECT_EQ(state.refusals[U("a.example\tbaidu")].days, 2);
}

TEST(Alerts, TheSameFallIsToldOnceAndTheStateKeepsIt) {
    const std::vector<DomainSummary> summaries =
        SummariseHistoryBytes(Section("a.example", {"1000/500", "400/500"}));
    AlertState state;
    const std::vector<Alert> first =
        EvaluateRun({Domain("a.example", true)}, summaries, NotifyRules{}, U("2011-2-21"), state);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(TakeNewAlerts(first, U("2011-2-21"), state).size(), 1u);
    // A second run the same day finds the same fall: told already, also after the state
    // went through its file.
    AlertState reread = ParseAlertState(AlertStateBytes(state));
    const std::vector<Alert> again =
        EvaluateRun({Domain("a.example", true)}, summaries, NotifyRules{}, U("2011-2-21"), reread);
    EXPECT_TRUE(TakeNewAlerts(again, U("2011-2-21"), reread).empty());
    // Forgotten when no channel took it, and then told again.
    ForgetAlerts(first, reread);
    EXPECT_EQ(TakeNewAlerts(again, U("2011-2-21"), reread).size(), 1u);
    // Remembered for a while, then let go of.
    EXPECT_EQ(reread.told.size(), 1u);
    TakeNewAlerts({}, U("2011-4-30"), reread);
    EXPECT_TRUE(reread.told.empty());
}

TEST(Alerts, TheStateFileIsWrittenAndReadBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(UpdateAlertState(dir.path(), [](AlertState& s) {
        s.refusals[U("a.example\tbaidu")] = {U("2011-2-20"), U("2011-2-21"), 2};
        s.told[U("b.example\tbing\tindexed\t2011-2-20")] = U("2011-2-21");
    }));
    AlertState seen;
    ASSERT_TRUE(UpdateAlertState(dir.path(), [&](AlertState& s) { seen = s; }));
    EXPECT_EQ(seen.refusals[U("a.example\tbaidu")].days, 2);
    EXPECT_EQ(seen.told.at(U("b.example\tbing\tindexed\t2011-2-20")), U("2011-2-21"));
    // A state that cannot be read is not rewritten.
    QFile::remove(AlertStatePath(dir.path()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("notify-state.txt")));
    bool changed = false;
    EXPECT_FALSE(UpdateAlertState(dir.path(), [&](AlertState&) { changed = true; }));
    EXPECT_FALSE(changed);
}

TEST(Alerts, TheDigestAndTheWebhookBodyTellEachAlert) {
    Alert fall;
    fall.domain = U("a.example");
    fall.engine = 0;
    fall.kind = AlertKind::Indexed;
    fall.from = 1000;
    fall.to = 400;
    fall.percent = -60.0;
    fall.date = U("2011-2-21");
    fall.since = U("2011-2-20");
    Alert refused;
    refused.domain = U("b.example");
    refused.engine = 5;
    refused.kind = AlertKind::Blocked;
    refused.date = U("2011-2-21");
    refused.since = U("2011-2-19");
    refused.days = 3;
    const QString text = DigestText({fall, refused}, U("2011-2-21"));
    EXPECT_TRUE(text.contains(U("a.example：百度收录 从 1000 降到 400（-60.0%")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(U("b.example：必应 已连续 3 天拒绝查询"))) << text.toStdString();
    const QJsonObject body = QJsonDocument::fromJson(WebhookBody(text, {fall, refused})).object();
    EXPECT_EQ(body[u"text"].toString(), text);
    const QJsonArray alerts = body[u"alerts"].toArray();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].toObject(), (QJsonObject{{QStringLiteral("domain"), U("a.example")},
                                                 {QStringLiteral("engine"), U("baidu")},
                                                 {QStringLiteral("kind"), U("indexed")},
                                                 {QStringLiteral("from"), 1000},
                                                 {QStringLiteral("to"), 400},
                                                 {QStringLiteral("percent"), -60.0},
                                                 {QStringLiteral("date"), U("2011-2-21")}}));
    EXPECT_EQ(alerts[1].toObject()[u"kind"].toString(), U("blocked"));
    EXPECT_TRUE(alerts[1].toObject()[u"from"].isNull());
    EXPECT_TRUE(alerts[1].toObject()[u"percent"].isNull());
}

}  // namespace
}  // namespace orvex
