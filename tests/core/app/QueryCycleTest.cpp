// The query cycle without a window: the start rules of the address box, completion
// after four groups, the auto-save under the query's own domain, and batch runs with
// their records, against loopback engines.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/app/QueryCycle.h"
#include "core/app/QueryCycleSummary.h"
#include "core/app/ResultRecord.h"
#include "core/base/BackgroundThreads.h"
#include "core/base/DataDirLock.h"
#include "core/base/DateText.h"
#include "core/history/HistoryFile.h"
#include "support/EngineServers.h"
#include "support/HistoryTextReference.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

// Keeps what the cycle reports, as the window would show it.
class RecordingObserver final : public QueryCycleObserver {
public:
    void showSlot(Slot slot, const QString& text) override { shown[SlotIndex(slot)] = text; }
    void showSlotState(Slot slot, const SlotStatus& status) override {
        states[SlotIndex(slot)] = status;
    }
    void showAddressBox(const AddressBox& b, bool) override { box = b; }
    void setAddressBoxEnabled(bool enabled) override { boxEnabled = enabled; }
    void focusAddressBox(bool selectAll) override { focus.push_back(selectAll); }
    void showArrows(bool p, bool n) override {
        previousArrow = p;
        nextArrow = n;
    }
    void queryStarted(const QueryTarget& t) override { started.push_back(t); }
    void queryCompleted(const QueryOutcome& o) override { ended.push_back(o); }
    void entrySkipped(const QueryOutcome& o) override { ended.push_back(o); }
    void historySaved(const SaveOutcome& o) override {
        saved.push_back({o.domain, o.kind == SaveOutcome::Kind::Saved});
        saves.push_back(o);
    }

    SiteMetrics shown = [] {
        SiteMetrics m;
        m.fill(kPending);
        return m;
    }();
    SlotStates states;
    AddressBox box;
    bool boxEnabled = true;
    std::vector<bool> focus;
    bool previousArrow = false;
    bool nextArrow = false;
    std::vector<QueryTarget> started;
    std::vector<QueryOutcome> ended;
    std::vector<std::pair<QString, bool>> saved;
    std::vector<SaveOutcome> saves;
};

class CycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        cycle = std::make_unique<QueryCycle>(home.path(), servers.endpoints(), observer);
    }
    void TearDown() override {
        EXPECT_TRUE(
            WaitUntil([&] { return cycle->isSettled() && RunningBackgroundThreads() == 0; }));
        cycle.reset();
    }
    void writeList(const QByteArray& value) {
        QFile f(home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[section]\r\nurl=" + value + "\r\n");
    }
    // Every page of domain: row i shows tag * 1000 + i, PageRank the tag.
    void serve(const QString& domain, int tag) {
        const auto& rows = ExpectedProbes();
        for (std::size_t i = 0; i < rows.size(); ++i)
            servers.probePage(rows[i], QString::number(tag * 1000 + int(i)), PageCharset::Utf8,
                              domain);
        servers.pageRankPages(QStringLiteral("1:1:") + QString::number(tag), domain);
    }
    static SiteMetrics Expected(int tag) {
        SiteMetrics m;
        const auto& rows = ExpectedProbes();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QString v = QString::number(tag * 1000 + int(i));
            m[SlotIndex(rows[i].slot)] = v;
        }
        m[SlotIndex(Slot::PageRank)] = QString::number(tag);
        return m;
    }
    void waitSettled() {
        ASSERT_TRUE(WaitUntil([&] { return cycle->isSettled(); }));
    }
    int totalHits() {
        int hits = 0;
        for (Endpoint e : EngineServers::kUsed) hits += servers.at(e).totalHits();
        return hits;
    }
    QStringList historyDomains() {
        const std::optional<QString> text = reference::ReadHistoryText(home.path());
        return text ? reference::ListHistoryDomains(*text)
                    : QStringList{QStringLiteral("<unreadable>")};
    }

    EveryServiceAsked
        everyService;  // the retired services are asked too, unless a test says otherwise
    QTemporaryDir home;
    EngineServers servers;
    RecordingObserver observer;
    std::unique_ptr<QueryCycle> cycle;
};

TEST_F(CycleTest, PromptTextOnlyEmptiesTheBox) {
    cycle->setAddressText(kAddressPrompt);
    cycle->start();
    EXPECT_TRUE(cycle->isSettled());
    EXPECT_EQ(cycle->addressBox().text, QString());
    EXPECT_EQ(observer.box.text, QString());
    EXPECT_EQ(observer.focus, std::vector<bool>{false});
    EXPECT_TRUE(observer.started.empty());
    QTest::qWait(20);
    EXPECT_EQ(totalHits(), 0);
}

TEST_F(CycleTest, EmptyAddressAsksNothing) {
    servers.pageRankPages(QStringLiteral("1:1:5"), QString());
    cycle->setAddressText(QString());
    cycle->start();
    EXPECT_TRUE(observer.started.empty());
    EXPECT_FALSE(cycle->running());
    EXPECT_TRUE(cycle->isSettled());
    EXPECT_TRUE(observer.boxEnabled);
    EXPECT_EQ(observer.focus, std::vector<bool>{false});
    QTest::qWait(20);
    EXPECT_EQ(observer.shown[SlotIndex(Slot::PageRank)], kPending);
    EXPECT_TRUE(observer.ended.empty());
    EXPECT_FALSE(cycle->queryDone());
    EXPECT_EQ(totalHits(), 0);
    EXPECT_FALSE(QFile::exists(HistoryPath(home.path())));
}

// A web address typed or pasted into the box is asked for, and saved, as its host; the
// box shows the host and the query says what it was made of. Text without "scheme://"
// is a domain as it stands.
TEST_F(CycleTest, AWebAddressIsQueriedAsItsHost) {
    struct Case {
        QString typed;
        QString domain;
        bool pasted;
    };
    const Case cases[] = {
        {QStringLiteral("https://www.a.example/path?q=1#top"), QStringLiteral("www.a.example"),
         true},
        {QStringLiteral(" http://user:pw@a.example:8080 "), QStringLiteral("a.example"), true},
        {QStringLiteral("HTTP://a.example/"), QStringLiteral("a.example"), true},
        {QStringLiteral("a.example"), QStringLiteral("a.example"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        serve(c.domain, 3);
        observer.started.clear();
        cycle->setAddressText(c.typed);
        cycle->start();
        ASSERT_EQ(observer.started.size(), 1u);
        EXPECT_EQ(observer.started[0].domain, c.domain);
        EXPECT_EQ(observer.started[0].pastedAddress, c.pasted ? c.typed : QString());
        EXPECT_EQ(cycle->addressBox().text, c.domain);
        waitSettled();
        EXPECT_EQ(observer.ended.back().metrics, Expected(3));
    }
    EXPECT_EQ(historyDomains(),
              QStringList({QStringLiteral("www.a.example"), QStringLiteral("a.example")}));
}

TEST_F(CycleTest, QueryCompletesAfterFourGroupsAndSavesUnderTheDomainItRanFor) {
    serve(QStringLiteral("a.example"), 3);
    cycle->load();
    cycle->setAddressText(QStringLiteral("a.example"));
    cycle->start();
    ASSERT_EQ(observer.started.size(), 1u);
    EXPECT_EQ(observer.started[0].domain, QStringLiteral("a.example"));
    EXPECT_TRUE(cycle->running());
    EXPECT_FALSE(observer.boxEnabled);
    EXPECT_TRUE(cycle->completionPoll()->isActive());
    // Whatever the box shows meanwhile, the query's domain is the one it started with.
    cycle->setAddressText(QStringLiteral("other.example"));
    waitSettled();

    EXPECT_EQ(cycle->groupsDone(), kQueryGroupCount);
    EXPECT_TRUE(cycle->queryDone());
    EXPECT_FALSE(cycle->completionPoll()->isActive());
    EXPECT_TRUE(observer.boxEnabled);
    EXPECT_EQ(observer.focus.back(), true);  // typing replaces the domain
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_TRUE(observer.ended[0].complete);
    EXPECT_EQ(observer.ended[0].metrics, Expected(3));
    EXPECT_EQ(observer.shown, Expected(3));
    EXPECT_EQ(observer.saved,
              (std::vector<std::pair<QString, bool>>{{QStringLiteral("a.example"), true}}));
    EXPECT_EQ(historyDomains(), QStringList{QStringLiteral("a.example")});
    // Outside batch mode the cache is never written.
    EXPECT_EQ(cycle->resultCache(), QStringList({QString(), QString()}));
}

TEST_F(CycleTest, AutoSaveOffWritesNothing) {
    serve(QStringLiteral("a.example"), 3);
    cycle->setAutoSave(false);
    cycle->setAddressText(QStringLiteral("a.example"));
    cycle->start();
    waitSettled();
    EXPECT_TRUE(observer.saved.empty());
    EXPECT_FALSE(QFile::exists(HistoryPath(home.path())));
}

TEST_F(CycleTest, BatchRunPassesOverEmptyEntriesAndKeepsEachRecord) {
    writeList(",a.example,,b.example,");
    serve(QStringLiteral("a.example"), 1);
    serve(QStringLiteral("b.example"), 2);
    servers.pageRankPages(QStringLiteral("1:1:9"), QString());  // would show if it were asked
    cycle->load();
    cycle->switchBatchMode(true);
    EXPECT_FALSE(observer.boxEnabled);
    cycle->start();
    waitSettled();

    ASSERT_EQ(observer.ended.size(), 5u);
    const QStringList domains = {QString(), QStringLiteral("a.example"), QString(),
                                 QStringLiteral("b.example"), QString()};
    for (int p = 0; p < 5; ++p) {
        const QueryOutcome& o = observer.ended[std::size_t(p)];
        EXPECT_EQ(o.target.entry, p);
        EXPECT_EQ(o.target.domain, domains[p]) << p;
        EXPECT_EQ(o.complete, !domains[p].isEmpty()) << p;
    }
    SiteMetrics pending;
    pending.fill(kPending);
    ASSERT_EQ(cycle->resultCache().size(), 5);
    EXPECT_EQ(cycle->resultCache()[0], JoinRecord(pending));
    EXPECT_EQ(cycle->resultCache()[1], JoinRecord(Expected(1)));
    EXPECT_EQ(cycle->resultCache()[3], JoinRecord(Expected(2)));
    EXPECT_EQ(cycle->resultCache()[4], JoinRecord(pending));
    // An empty entry asks nothing, not even the PageRank lookup.
    EXPECT_EQ(servers.at(Endpoint::Chinaz).hits("/?PRAddress="), 0);
    EXPECT_EQ(historyDomains(),
              (QStringList{QStringLiteral("a.example"), QStringLiteral("b.example")}));
    // The run ends at entry 0, showing its record, arrows for browsing, the box locked.
    EXPECT_FALSE(cycle->batchActive());
    EXPECT_EQ(observer.box.current, 0);
    EXPECT_EQ(observer.shown, pending);
    EXPECT_FALSE(observer.previousArrow);
    EXPECT_TRUE(observer.nextArrow);
    EXPECT_FALSE(observer.boxEnabled);

    cycle->stepEntry(+1);
    EXPECT_EQ(observer.box.text, QStringLiteral("a.example"));
    EXPECT_EQ(observer.shown, Expected(1));
    EXPECT_TRUE(observer.previousArrow);
    EXPECT_TRUE(observer.nextArrow);
}

TEST_F(CycleTest, ARecordWithACommaInThePageRankShowsWhole) {
    writeList("a.example,b.example");
    serve(QStringLiteral("a.example"), 1);
    serve(QStringLiteral("b.example"), 2);
    servers.pageRankPages(QStringLiteral("4,5"), QStringLiteral("a.example"));
    cycle->load();
    cycle->switchBatchMode(true);
    cycle->start();
    waitSettled();
    SiteMetrics expected = Expected(1);
    expected[SlotIndex(Slot::PageRank)] = QStringLiteral("4,5");
    // The run ended on entry 0: its record is what the slots show.
    EXPECT_EQ(observer.shown, expected);
    cycle->stepEntry(+1);
    cycle->stepEntry(-1);
    EXPECT_EQ(observer.shown, expected);
}

TEST_F(CycleTest, ListClicksShowRecordsOnlyInBatchMode) {
    writeList("a.example,b.example");
    serve(QStringLiteral("a.example"), 1);
    serve(QStringLiteral("b.example"), 2);
    cycle->load();
    cycle->switchBatchMode(true);
    cycle->start();
    waitSettled();
    cycle->switchBatchMode(false);
    EXPECT_TRUE(observer.boxEnabled);
    EXPECT_FALSE(observer.previousArrow || observer.nextArrow);
    const SiteMetrics before = observer.shown;
    cycle->chooseEntry(1);
    EXPECT_EQ(observer.box.text, QStringLiteral("b.example"));
    EXPECT_EQ(observer.shown, before);
    cycle->switchBatchMode(true);
    cycle->chooseEntry(1);
    EXPECT_EQ(observer.shown, Expected(2));
}

TEST_F(CycleTest, EverySlotSaysWhyAndTheStartResetsIt) {
    serve(QStringLiteral("a.example"), 3);
    for (Slot slot : {Slot::GoogleIndexed, Slot::GoogleBacklinks})
        servers.at(Endpoint::Google)
            .page(Target(ExpectedProbeFor(slot), QStringLiteral("a.example")), "denied", 403);
    cycle->setAddressText(QStringLiteral("a.example"));
    cycle->start();
    waitSettled();
    ASSERT_EQ(observer.ended.size(), 1u);
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        SCOPED_TRACE(SlotKey(Slot(k)).toStdString());
        const bool google = SlotService(Slot(k)) == Endpoint::Google;
        const SlotStatus want =
            google ? SlotStatus{ProbeState::Blocked, QStringLiteral("谷歌拒绝了请求（HTTP 403）")}
                   : SlotStatus{ProbeState::Ok,
                                ServiceName(SlotService(Slot(k))) + QStringLiteral("返回了数值")};
        EXPECT_EQ(observer.ended[0].states[k], want)
            << observer.ended[0].states[k].reason.toStdString();
        EXPECT_EQ(observer.states[k], want);
        EXPECT_EQ(cycle->slotStates()[k], want);
    }
    EXPECT_EQ(TroubleSentence(observer.ended[0].states),
              QStringLiteral("谷歌拒绝了请求（HTTP 403）"));

    // The next start makes every slot pending again, before any page has come.
    cycle->start();
    for (std::size_t k = 0; k < kSlotCount; ++k)
        EXPECT_EQ(observer.states[k], SlotStatus{}) << SlotKey(Slot(k)).toStdString();
    waitSettled();
}

TEST_F(CycleTest, ARecordShownAgainBringsItsStates) {
    writeList("a.example,b.example");
    serve(QStringLiteral("a.example"), 1);
    serve(QStringLiteral("b.example"), 2);
    servers.at(Endpoint::Baidu)
        .page(Target(ExpectedProbeFor(Slot::BaiduIndexed), QStringLiteral("b.example")), "", 500);
    cycle->load();
    cycle->switchBatchMode(true);
    cycle->start();
    waitSettled();
    // The run ended on a.example, whose Baidu answered.
    EXPECT_EQ(observer.states[SlotIndex(Slot::BaiduIndexed)].state, ProbeState::Ok);
    cycle->stepEntry(+1);
    EXPECT_EQ(observer.states[SlotIndex(Slot::BaiduIndexed)],
              (SlotStatus{ProbeState::Failed, QStringLiteral("百度返回错误（HTTP 500）")}));
    cycle->stepEntry(-1);
    EXPECT_EQ(observer.states[SlotIndex(Slot::BaiduIndexed)].state, ProbeState::Ok);
}

TEST_F(CycleTest, CookiesLastOneBatchRunAndNoneReachTheDisk) {
    // Baidu hands out a cookie with each domain's first page; the cookies every later
    // Baidu request carried are recorded.
    writeList("a.example,b.example");
    serve(QStringLiteral("a.example"), 1);
    serve(QStringLiteral("b.example"), 2);
    std::mutex mutex;
    std::vector<std::string> cookies;  // "domain: Cookie header"
    for (const QString& domain : {QStringLiteral("a.example"), QStringLiteral("b.example")}) {
        for (Slot slot : {Slot::BaiduBacklinks, Slot::BaiduIndexed}) {
            const ExpectedProbe& row = ExpectedProbeFor(slot);
            const QByteArray page =
                PageBytes(U(row.start) + QStringLiteral("12") + U(row.end), PageCharset::Gb2312);
            const std::string name = domain.toStdString();
            const bool first = slot == Slot::BaiduBacklinks;  // worker group 1 asks it first
            servers.at(Endpoint::Baidu)
                .handle(Target(row, domain), [&, page, name, first](const httplib::Request& req,
                                                                    httplib::Response& res) {
                    {
                        std::lock_guard lock(mutex);
                        // In name order: the order a client sends them in means nothing.
                        QStringList sent = QString::fromStdString(req.get_header_value("Cookie"))
                                               .split(QStringLiteral("; "));
                        sent.sort();
                        cookies.push_back(name + ": " +
                                          sent.join(QStringLiteral("; ")).toStdString());
                    }
                    if (first)
                        res.set_header("Set-Cookie", "seen_" + name.substr(0, 1) + "=1; Path=/");
                    res.set_content(page.toStdString(), "text/html");
                });
        }
    }
    cycle->load();
    cycle->switchBatchMode(true);
    cycle->start();
    waitSettled();
    {
        std::lock_guard lock(mutex);
        // b.example's pages carry a.example's cookie: one session for the whole run.
        EXPECT_EQ(cookies, (std::vector<std::string>{"a.example: ", "a.example: seen_a=1",
                                                     "b.example: seen_a=1",
                                                     "b.example: seen_a=1; seen_b=1"}));
        cookies.clear();
    }
    // A query of its own starts without them.
    cycle->switchBatchMode(false);
    cycle->setAddressText(QStringLiteral("b.example"));
    cycle->start();
    waitSettled();
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(cookies, (std::vector<std::string>{"b.example: ", "b.example: seen_b=1"}));
    }
    // The data directory holds the list, the history and its writers' lock, nothing else.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QFileInfo(DataDirLockPath(home.path())).fileName(),
                           QStringLiteral("config.ini"), QStringLiteral("history.txt")}));
}

TEST_F(CycleTest, AFailureNeverSavesOverAGoodFigure) {
    SetClockForTesting([] { return QDateTime(QDate(2026, 12, 23), QTime(9, 0)); });
    const QString domain = QStringLiteral("a.example");
    const auto historyBytes = [&] {
        QFile f(HistoryPath(home.path()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const auto run = [&] {
        cycle->setAddressText(domain);
        cycle->start();
        waitSettled();
    };
    serve(domain, 3);
    run();
    const SiteMetrics first = Expected(3);
    EXPECT_EQ(historyBytes(),
              "[a.example]\r\n" + DayLine(QStringLiteral("2026-12-23"), first).toLatin1() + "\r\n");

    // Later that day Baidu refuses and Google answers 500; the others have new figures.
    serve(domain, 4);
    for (Slot slot : {Slot::BaiduIndexed, Slot::BaiduBacklinks})
        servers.at(Endpoint::Baidu).page(Target(ExpectedProbeFor(slot), domain), "denied", 403);
    for (Slot slot : {Slot::GoogleIndexed, Slot::GoogleBacklinks})
        servers.at(Endpoint::Google).page(Target(ExpectedProbeFor(slot), domain), "", 500);
    run();
    SiteMetrics kept = Expected(4);
    for (Slot slot :
         {Slot::BaiduIndexed, Slot::BaiduBacklinks, Slot::GoogleIndexed, Slot::GoogleBacklinks}) {
        EXPECT_EQ(observer.shown[SlotIndex(slot)], kNotFound);  // the window shows what came
        kept[SlotIndex(slot)] = first[SlotIndex(slot)];         // the file keeps what was
    }
    const QByteArray keptFile =
        "[a.example]\r\n" + DayLine(QStringLiteral("2026-12-23"), kept).toLatin1() + "\r\n\r\n";
    EXPECT_EQ(historyBytes(), keptFile);
    ASSERT_EQ(observer.saves.size(), 2u);
    EXPECT_EQ(observer.saves[1].kind, SaveOutcome::Kind::Saved);

    // Then every engine behind the day line fails (the PageRank lookup still answers,
    // but the line does not store it): nothing is written at all.
    for (const ExpectedProbe& row : ExpectedProbes())
        servers.at(row.endpoint).page(Target(row, domain), "", 404);
    run();
    EXPECT_EQ(historyBytes(), keptFile);
    ASSERT_EQ(observer.saves.size(), 3u);
    EXPECT_EQ(observer.saves[2].domain, domain);
    EXPECT_EQ(observer.saves[2].kind, SaveOutcome::Kind::NothingLearned);
    SetClockForTesting({});
}

// What a save stores for each state of a slot, with and without a line saved earlier
// that day, and when a query saves at all.
TEST_F(CycleTest, WhatASaveStoresForEachState) {
    const QString domain = QStringLiteral("a.example");
    const auto dayLine = [&](int day) -> std::optional<QString> {
        const std::optional<QString> text = reference::ReadHistoryText(home.path());
        if (!text) return std::nullopt;
        return reference::TodaysLine(*text, domain, QStringLiteral("2026-12-%1").arg(day));
    };
    const auto run = [&](int day) {
        SetClockForTesting([day] { return QDateTime(QDate(2026, 12, day), QTime(9, 0)); });
        cycle->setAddressText(domain);
        cycle->start();
        waitSettled();
    };
    // One engine per state, both its slots alike.
    enum class Answer { Figure, NoFigure, Refusal, Outage, Gone };
    struct Row {
        const char* title;
        Endpoint engine;
        Slot indexed, backlinks;
        Answer answer;
        ProbeState state;
        bool keepsEarlier;  // the figure of the day's earlier line; else "X", or the new figure
    };
    const Row rows[] = {
        {"ok: the new figure", Endpoint::Baidu, Slot::BaiduIndexed, Slot::BaiduBacklinks,
         Answer::Figure, ProbeState::Ok, false},
        {"not_found: X, an answer", Endpoint::Google, Slot::GoogleIndexed, Slot::GoogleBacklinks,
         Answer::NoFigure, ProbeState::NotFound, false},
        {"blocked: kept", Endpoint::Yahoo, Slot::YahooIndexed, Slot::YahooBacklinks,
         Answer::Refusal, ProbeState::Blocked, true},
        {"failed: kept", Endpoint::Sogou, Slot::SogouIndexed, Slot::SogouBacklinks, Answer::Outage,
         ProbeState::Failed, true},
        {"retired: kept", Endpoint::Bing, Slot::BingIndexed, Slot::BingBacklinks, Answer::Gone,
         ProbeState::Retired, true},
    };
    const auto answerAs = [&](int tag) {
        serve(domain, tag);
        RetiredSlots retired{};
        for (const Row& r : rows) {
            for (Slot slot : {r.indexed, r.backlinks}) {
                const std::string target = Target(ExpectedProbeFor(slot), domain);
                switch (r.answer) {
                    case Answer::Figure:
                        break;
                    case Answer::NoFigure:
                        servers.at(r.engine).page(target, "<html>nothing here</html>");
                        break;
                    case Answer::Refusal:
                        servers.at(r.engine).page(target, "denied", 403);
                        break;
                    case Answer::Outage:
                        servers.at(r.engine).page(target, "", 500);
                        break;
                    case Answer::Gone:
                        retired[SlotIndex(slot)] = true;
                        break;
                }
            }
        }
        SetActiveRetiredSlots(retired);
    };

    // Day 23: a line of good figures first, then the query of the five states.
    SetActiveRetiredSlots(RetiredSlots{});
    serve(domain, 3);
    run(23);
    const SiteMetrics earlier = Expected(3);
    answerAs(4);
    run(23);
    // Day 24: the same states with no line of the day before them.
    run(24);
    const SiteMetrics now = Expected(4);
    for (int day : {23, 24}) {
        const std::optional<QString> line = dayLine(day);
        ASSERT_TRUE(line) << day;
        const auto stored = DayLineValues(*line);
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.title) + " on day " + std::to_string(day));
            for (Slot slot : {r.indexed, r.backlinks}) {
                EXPECT_EQ(observer.states[SlotIndex(slot)].state, r.state);
                const QString want = r.answer == Answer::Figure    ? now[SlotIndex(slot)]
                                     : r.keepsEarlier && day == 23 ? earlier[SlotIndex(slot)]
                                                                   : kNotFound;
                EXPECT_EQ(stored[SlotIndex(slot)].value_or(QStringLiteral("<none>")), want);
            }
        }
    }
    ASSERT_EQ(observer.saves.size(), 3u);
    for (const SaveOutcome& save : observer.saves) EXPECT_EQ(save.kind, SaveOutcome::Kind::Saved);

    // Whether a query saves at all: an engine that has nothing is an answer; refusals,
    // outages and services that are gone are none.
    struct Whole {
        const char* title;
        bool oneEngineHasNothing;  // every other stored slot fails
        SaveOutcome::Kind kind;
    };
    const Whole wholes[] = {
        {"one not_found among failures saves", true, SaveOutcome::Kind::Saved},
        {"only failures, refusals and retired slots save nothing", false,
         SaveOutcome::Kind::NothingLearned},
    };
    for (const Whole& w : wholes) {
        SCOPED_TRACE(w.title);
        const QString before = dayLine(25).value_or(QString());
        RetiredSlots retired{};
        retired[SlotIndex(Slot::SosoIndexed)] = retired[SlotIndex(Slot::SosoBacklinks)] = true;
        SetActiveRetiredSlots(retired);
        for (const ExpectedProbe& row : ExpectedProbes())
            if (DayLineStores(row.slot))
                servers.at(row.endpoint).page(Target(row, domain), "", 500);
        servers.at(Endpoint::Yahoo)
            .page(Target(ExpectedProbeFor(Slot::YahooIndexed), domain), "denied", 403);
        if (w.oneEngineHasNothing)
            servers.at(Endpoint::Youdao)
                .page(Target(ExpectedProbeFor(Slot::YoudaoIndexed), domain), "<html>0</html>");
        const std::size_t saves = observer.saves.size();
        run(25);
        ASSERT_EQ(observer.saves.size(), saves + 1);
        EXPECT_EQ(observer.saves.back().kind, w.kind);
        if (w.kind == SaveOutcome::Kind::NothingLearned)
            EXPECT_EQ(dayLine(25).value_or(QString()), before);
        else
            EXPECT_TRUE(dayLine(25).has_value());
    }
    SetClockForTesting({});
}

}  // namespace
}  // namespace orvex::test
