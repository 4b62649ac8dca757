// The queries against engines that misbehave: a server that never answers, one that
// drips a byte a second, a reset in the middle of a body, a 50 MB body, a redirect
// loop, bytes that are not GBK, 404 and 500 pages with bodies, garbage that is not
// HTTP, a port where nothing listens, and the refusals of an engine that takes us for
// a robot (a verification page, 403, 429, a redirect to a verification page). Every
// endpoint of the demo engine server misbehaves the same way at once, which is the
// worst case for the time a query takes.
//
// What is claimed, and measured here with a fetch time limit of 1.5 s:
//  - one fetch ends within the time limit plus one second;
//  - a query runs its fetches one after the other on each of its threads, and each
//    fetch can wait for the whole time limit, so a query ends within (the longest
//    chain of its fetches) x the time limit, plus one second. The chains are counted
//    below from the code of each query;
//  - every value then shows "X" (or what the query shows for a page without its
//    markers), or, for pages that still carry their markers, the value the page holds;
//    and every overview slot says why, in its state;
//  - the overview query's deadline ends it when every engine hangs, and one engine
//    that hangs delays no other;
//  - nothing crashes, and the main window keeps handling its events while a query
//    hangs.
// Each case prints its figures ("[ figures ]"), which docs/faults.md collects.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>

#include "DemoServer.h"
#include "core/base/BackgroundThreads.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"
#include "core/probes/DetailQuery.h"
#include "core/probes/ProbeTable.h"
#include "core/probes/VerificationSignatures.h"
#include "core/weight/WeightQuery.h"
#include "core/workers/CollectingSink.h"
#include "gui/app/MainWindow.h"
#include "gui/kit/UiSeams.h"
#include "support/EngineServers.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex::test {
namespace {

using demo::DemoServer;
using demo::Fault;
using Clock = std::chrono::steady_clock;

constexpr int kFetchLimitMs = 1500;
constexpr int kSlackMs = 1000;         // "plus one second"
constexpr int kBrokenTestMs = 180000;  // only ends a test that hangs for good

// The longest chain of fetches of each query that can each wait for the time limit.
// A failed fetch is an empty page, which declares no character set, so a count probe
// whose first fetch fails makes no second one.
//  - Overview: every probe is one request (a declared character set is read from the
//    same bytes, the Baidu fallback cuts the same page), and a host that could not be
//    reached or timed out is not asked again in the same query. So each thread waits
//    at most once per host it asks: the worker asks 8 hosts (Baidu, Bing, Google,
//    SOSO, Youdao, Sogou, Yahoo, 360搜索), the window group and the PageRank lookup 7
//    (ChinaRank, Alexa, Sogou rank, SOSO, Bing, Yahoo, Chinaz): 8.
//  - Detail: Baidu's four pages (three periods, the "site:" page that gives the total
//    and the first result) beside Google's three, every page once, and the same rule
//    for a host that failed: at most 4.
//  - Weight: one page, which the summary and the keyword list are both cut from: 1.
constexpr int kOverviewChain = 8;
constexpr int kDetailChain = 4;
constexpr int kWeightChain = 1;

constexpr int BoundMs(int chain) { return chain * kFetchLimitMs + kSlackMs; }

const QString kDomain = QStringLiteral("a.example");

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool IsRefusal(Fault f) {
    return f == Fault::Captcha || f == Fault::Forbidden || f == Fault::TooManyRequests ||
           f == Fault::CaptchaRedirect;
}

bool FetchFails(Fault f) {
    return f != Fault::InvalidGbk && f != Fault::NotFound && f != Fault::ServerError &&
           !IsRefusal(f);
}

// The state of every count-probe slot of the overview under the fault.
ProbeState OverviewState(Fault f) {
    if (f == Fault::InvalidGbk) return ProbeState::Ok;
    if (IsRefusal(f)) return ProbeState::Blocked;
    return ProbeState::Failed;
}

// What the queries show for pages that hold none of their markers: a failed fetch (an
// empty page), the 404 and 500 pages and the refusals of the demo server.
bool ShowsNothingFound(Fault f) { return f != Fault::InvalidGbk; }

// ---------------------------------------------------------------- one run of each query

struct OverviewRun {
    std::shared_ptr<CollectingSink> sink = std::make_shared<CollectingSink>();
    Clock::time_point start;
    long long ms = -1;

    void begin(const Endpoints& endpoints) {
        start = Clock::now();
        StartOverviewQuery(kDomain, endpoints, sink->engineHandle());
    }
    bool finish() {
        if (!sink->waitForGroups(4, kBrokenTestMs)) return false;
        ms = MsSince(start);
        return sink->waitForRelease(kBrokenTestMs);
    }
};

// Waits for a done() reported on a background thread.
template <typename T>
class Outcome {
public:
    void set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
        m_ms = MsSince(m_start);
        m_done.notify_all();
    }
    void begin() { m_start = Clock::now(); }
    bool wait() {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, std::chrono::milliseconds(kBrokenTestMs),
                               [&] { return m_value.has_value(); });
    }
    const T& value() const { return *m_value; }
    long long ms() const { return m_ms; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::optional<T> m_value;
    Clock::time_point m_start;
    long long m_ms = -1;
};

struct DetailRun {
    std::shared_ptr<Outcome<DetailState>> outcome = std::make_shared<Outcome<DetailState>>();
    void begin(const Endpoints& endpoints) {
        outcome->begin();
        DetailState state = DetailState::Initial(kDomain);
        ApplyPressReset(state);
        auto out = outcome;
        StartDetailQuery(
            state, endpoints, [](DetailLabel, const QString&) {},
            [out](const DetailState& s) { out->set(s); });
    }
};

struct WeightResult {
    WeightSummaryState summary;
    KeywordTable table;
    int setUps = 0;
    int cells = 0;
    SlotStatus page;  // the last report on the page
};

struct WeightRun {
    std::shared_ptr<Outcome<WeightResult>> outcome = std::make_shared<Outcome<WeightResult>>();
    void begin(const Endpoints& endpoints) {
        outcome->begin();
        auto result = std::make_shared<WeightResult>();
        result->summary = WeightSummaryState::Initial();
        WeightSink sink;
        // The reports come from the query's one thread, in order, and done() follows them.
        sink.summaryText = [result](WeightLabel c, const QString& t) { result->summary[c] = t; };
        sink.keywordListSetUp = [result](int rows) {
            result->table.setUp(rows);
            ++result->setUps;
        };
        sink.keywordCell = [result](int row, int column, const QString& t) {
            EXPECT_TRUE(result->table.write(row, column, t)) << row << " " << column;
            ++result->cells;
        };
        sink.pageRead = [result](WeightPage, const SlotStatus& status) { result->page = status; };
        auto out = outcome;
        StartWeightQuery(WeightStep::FillWeightSummary, kDomain, WeightSummaryState::Initial(), 0,
                         endpoints, std::move(sink), [out, result] { out->set(*result); });
    }
};

// ---------------------------------------------------------------- the fault matrix

class FaultSuite : public ::testing::TestWithParam<Fault> {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isRunning());
        SetFetchTimeoutMs(kFetchLimitMs);
    }
    void TearDown() override {
        server.setFault(Fault::None);
        EXPECT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }, kBrokenTestMs));
        SetFetchTimeoutMs(0);
    }
    Endpoints endpoints() const { return server.endpoints(kFetchLimitMs); }

    // Runs the three queries side by side (each is a chain of its own) and waits for all.
    struct Runs {
        OverviewRun overview;
        DetailRun detail;
        WeightRun weight;
    };
    void runAll(Runs& r) {
        r.overview.begin(endpoints());
        r.detail.begin(endpoints());
        r.weight.begin(endpoints());
        ASSERT_TRUE(r.overview.finish()) << "the overview query never ended";
        ASSERT_TRUE(r.detail.outcome->wait()) << "the detail query never ended";
        ASSERT_TRUE(r.weight.outcome->wait()) << "the weight query never ended";
    }

    test::EveryServiceAsked everyService;  // the faults reach every service, the gone ones too
    DemoServer server;
};

std::string Name(const ::testing::TestParamInfo<Fault>& info) {
    std::string name = demo::FaultName(info.param).toStdString();
    for (char& c : name)
        if (c == '-') c = '_';
    return std::isdigit(static_cast<unsigned char>(name[0])) ? "Http" + name : name;
}

TEST_P(FaultSuite, OneFetchEndsWithinTheLimitPlusOneSecond) {
    const Fault fault = GetParam();
    server.setFault(fault);
    const QString url = server.url(Endpoint::Baidu, QStringLiteral("/s?wd=site%3Aa.example"));
    const Clock::time_point start = Clock::now();
    // A background thread, as every fetch of the system runs.
    const QString page = std::async(std::launch::async, [&] { return FetchGb2312(url); }).get();
    const long long ms = MsSince(start);
    std::printf("[ figures  ] %s: one fetch %lld ms (bound %d ms)\n",
                qPrintable(demo::FaultName(fault)), ms, kFetchLimitMs + kSlackMs);
    EXPECT_LE(ms, kFetchLimitMs + kSlackMs);
    if (FetchFails(fault))
        EXPECT_EQ(page, QString());
    else
        EXPECT_FALSE(page.isEmpty());
}

TEST_P(FaultSuite, QueriesEndInTimeAndShowWhatThePagesHold) {
    const Fault fault = GetParam();

    // The same queries against the well-behaved server, for the faults whose pages
    // still carry their values.
    Runs normal;
    if (!ShowsNothingFound(fault)) {
        SetFetchTimeoutMs(0);
        runAll(normal);
        SetFetchTimeoutMs(kFetchLimitMs);
    }

    server.setFault(fault);
    Runs r;
    runAll(r);
    const std::string name = demo::FaultName(fault).toStdString();
    std::printf(
        "[ figures  ] %s: overview %lld ms (bound %d x %d + %d = %d ms), detail %lld ms (bound "
        "%d), "
        "weight %lld ms (bound %d)\n",
        name.c_str(), r.overview.ms, kOverviewChain, kFetchLimitMs, kSlackMs,
        BoundMs(kOverviewChain), r.detail.outcome->ms(), BoundMs(kDetailChain),
        r.weight.outcome->ms(), BoundMs(kWeightChain));
    EXPECT_LE(r.overview.ms, BoundMs(kOverviewChain));
    EXPECT_LE(r.detail.outcome->ms(), BoundMs(kDetailChain));
    EXPECT_LE(r.weight.outcome->ms(), BoundMs(kWeightChain));

    // The overview: four groups, each value once its probe ended.
    EXPECT_EQ(r.overview.sink->groupsDone(), 4);
    const SiteMetrics shown = r.overview.sink->metrics();
    if (ShowsNothingFound(fault)) {
        for (std::size_t k = 0; k < kSlotCount; ++k) {
            SCOPED_TRACE(SlotObjectName(Slot(k)).toStdString());
            // The PageRank lookup reports nothing when it cannot read its pages.
            EXPECT_EQ(shown[k], Slot(k) == Slot::PageRank ? kPending : kNotFound);
        }
    } else {
        EXPECT_EQ(shown, demo::ExpectedOverview(kDomain));
        EXPECT_EQ(shown, normal.overview.sink->metrics());
    }
    // Why: a refusal is told apart from an outage. Only Baidu, Google and Sogou have a
    // verification page the system knows; the others' show as pages without a figure.
    const auto states = r.overview.sink->states();
    for (const ProbeRow& row : OverviewProbeTable()) {
        SCOPED_TRACE(SlotKey(Slot(SlotIndex(row.slot))).toStdString());
        const bool known = !BuiltInSignatures()[std::size_t(row.endpoint)].isEmpty();
        ProbeState want = OverviewState(fault);
        if ((fault == Fault::Captcha || fault == Fault::CaptchaRedirect) && !known)
            want = ProbeState::NotFound;
        EXPECT_EQ(states[SlotIndex(row.slot)].state, want)
            << states[SlotIndex(row.slot)].reason.toStdString();
    }
    EXPECT_EQ(states[SlotIndex(Slot::PageRank)].state,
              fault == Fault::InvalidGbk ? ProbeState::Ok : ProbeState::Pending);

    // The detail panel.
    const DetailState& detail = r.detail.outcome->value();
    if (ShowsNothingFound(fault)) {
        using L = DetailLabel;
        const std::pair<L, QString> expected[] = {
            {L::Address, kDomain},
            {L::BaiduDay, QStringLiteral("0")},
            {L::BaiduWeek, QStringLiteral("0")},
            {L::BaiduMonth, QStringLiteral("0")},
            {L::BaiduAll, QStringLiteral("0")},
            {L::BaiduSnapshot, QStringLiteral("0")},
            {L::BaiduHomeFirst, detail_text::kBaiduNotFirst},
            {L::Title, detail_text::kNoTitle},
            {L::GoogleDay, detail_text::kFewPages},
            {L::GoogleWeek, detail_text::kNoPages},
            {L::GoogleMonth, detail_text::kNoPages},
            {L::GoogleAll, detail_text::kNoPages},
            {L::GoogleHomeFirst, detail_text::kGoogleNotFirst},
            {L::GoogleSnapshot, detail_text::kNoSnapshotToday},
            {L::BaiduFirstBlock, detail_text::kScratchInitial},
            {L::GoogleFirstHost, detail_text::kScratchInitial},
        };
        for (const auto& [label, text] : expected)
            EXPECT_EQ(detail[label], text) << DetailKey(label).toStdString();
    } else {
        EXPECT_EQ(detail.texts, normal.detail.outcome->value().texts);
    }
    // Why, as the overview's slots say it: Baidu and Google know their verification pages.
    for (DetailLabel l : kDetailValueLabels) {
        SCOPED_TRACE(DetailKey(l).toStdString());
        if (fault == Fault::InvalidGbk)
            EXPECT_EQ(detail.status(l), normal.detail.outcome->value().status(l));
        else
            EXPECT_EQ(detail.status(l).state, OverviewState(fault))
                << detail.status(l).reason.toStdString();
    }

    // The weight window: the summary as it was, the list set up from the keyword count ("10").
    const WeightResult& weight = r.weight.outcome->value();
    EXPECT_EQ(weight.setUps, 1);
    // Aizhan's verification page is unknown to the program: a page without a figure.
    const bool unknownCaptcha = fault == Fault::Captcha || fault == Fault::CaptchaRedirect;
    EXPECT_EQ(weight.page.state, unknownCaptcha ? ProbeState::NotFound : OverviewState(fault))
        << weight.page.reason.toStdString();
    if (ShowsNothingFound(fault)) {
        EXPECT_EQ(weight.summary.texts, WeightSummaryState::Initial().texts);
        ASSERT_EQ(weight.table.rows.size(), 10u);
        for (int row = 1; row <= 10; ++row)
            EXPECT_EQ(weight.table.rows[std::size_t(row - 1)], PlaceholderRow(row));
        EXPECT_EQ(weight.cells, 0);
    } else {
        const WeightResult& good = normal.weight.outcome->value();
        EXPECT_GT(good.cells, 0);
        EXPECT_EQ(weight.summary.texts, good.summary.texts);
        EXPECT_EQ(weight.table.rows, good.table.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFault, FaultSuite,
                         ::testing::Values(Fault::NeverAnswer, Fault::SlowDrip, Fault::ResetMidBody,
                                           Fault::HugeBody, Fault::RedirectLoop, Fault::InvalidGbk,
                                           Fault::NotFound, Fault::ServerError, Fault::Garbage,
                                           Fault::NoListener, Fault::Captcha, Fault::Forbidden,
                                           Fault::TooManyRequests, Fault::CaptchaRedirect),
                         Name);

// ---------------------------------------------------------------- the query deadline

// With the fetch time limit as shipped (20 s), only the deadline can end these soon.
constexpr int kShippedFetchLimitMs = 20000;
constexpr int kDeadlineMs = 3000;

TEST(FaultDeadline, EveryEngineHangingEndsWithinTheDeadline) {
    test::EveryServiceAsked everyService;
    DemoServer server;
    ASSERT_TRUE(server.isRunning());
    server.setFault(Fault::NeverAnswer);
    SetFetchTimeoutMs(kShippedFetchLimitMs);
    Endpoints endpoints = server.endpoints(kShippedFetchLimitMs);
    endpoints.queryDeadlineMs = kDeadlineMs;
    OverviewRun run;
    run.begin(endpoints);
    ASSERT_TRUE(run.finish());
    std::printf(
        "[ figures  ] every engine never answers, deadline %d ms: overview %lld ms (bound %d ms)\n",
        kDeadlineMs, run.ms, kDeadlineMs + kSlackMs);
    EXPECT_LE(run.ms, kDeadlineMs + kSlackMs);
    const auto states = run.sink->states();
    for (std::size_t k = 0; k < kSlotCount; ++k)
        EXPECT_EQ(states[k].state,
                  Slot(k) == Slot::PageRank ? ProbeState::Pending : ProbeState::Failed)
            << SlotKey(Slot(k)).toStdString();
    server.setFault(Fault::None);
    EXPECT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }, kBrokenTestMs));
    SetFetchTimeoutMs(0);
}

// As shipped, the fetch limit (20 s) is a third of the deadline (60 s); here the
// same at a smaller scale: the hanging engine costs one fetch limit, once.
TEST(FaultDeadline, OneEngineHangingDelaysNoOther) {
    test::EveryServiceAsked everyService;
    DemoServer server;
    ASSERT_TRUE(server.isRunning());
    server.setDelayMs(20);
    server.setFault(Endpoint::Baidu, Fault::NeverAnswer);
    SetFetchTimeoutMs(kFetchLimitMs);
    Endpoints endpoints = server.endpoints(kFetchLimitMs);
    endpoints.queryDeadlineMs = 3 * kFetchLimitMs;
    OverviewRun run;
    run.begin(endpoints);
    ASSERT_TRUE(run.finish());
    std::printf(
        "[ figures  ] Baidu never answers, the rest at 20 ms, fetch limit %d ms, deadline %d ms: "
        "overview %lld ms (bound %d ms)\n",
        kFetchLimitMs, endpoints.queryDeadlineMs, run.ms, endpoints.queryDeadlineMs);
    EXPECT_LE(run.ms, endpoints.queryDeadlineMs);
    const auto states = run.sink->states();
    const SiteMetrics shown = run.sink->metrics();
    const SiteMetrics expected = demo::ExpectedOverview(kDomain);
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        SCOPED_TRACE(SlotKey(Slot(k)).toStdString());
        const bool baidu = Slot(k) == Slot::BaiduIndexed || Slot(k) == Slot::BaiduBacklinks;
        EXPECT_EQ(states[k].state, baidu ? ProbeState::Failed : ProbeState::Ok)
            << states[k].reason.toStdString();
        if (!baidu) {
            EXPECT_EQ(shown[k], expected[k]);
        }
    }
    server.setFault(Fault::None);
    EXPECT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }, kBrokenTestMs));
    SetFetchTimeoutMs(0);
}

// ---------------------------------------------------------------- the main window

// Every question is answered with Cancel.
using QuietSeams = orvex::test::RecordingSeams;

TEST(FaultWindow, StaysLiveWhileEveryEngineHangs) {
    test::EveryServiceAsked everyService;
    DemoServer server;
    ASSERT_TRUE(server.isRunning());
    server.setFault(Fault::NeverAnswer);
    SetFetchTimeoutMs(kFetchLimitMs);
    // As the program does: a fetch on the window thread would abort a checked build.
    SetWindowThread(std::this_thread::get_id());
    QuietSeams seams;
    SetUiSeams(&seams);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    {
        MainWindow window(dir.path(), server.endpoints(kFetchLimitMs));
        window.show();
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("Combo1"));
        auto* command1 = window.findChild<QPushButton*>(QStringLiteral("Command1"));
        auto* check2 = window.findChild<QCheckBox*>(QStringLiteral("Check2"));
        ASSERT_TRUE(combo && command1 && check2);
        combo->setEditText(kDomain);
        // The first paint loads the CJK fonts: that belongs to the start, not to a query.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        // The heartbeat: a 1 ms timer on the window thread; the longest gap between two
        // ticks is the longest time the window could not have reacted to the user.
        QElapsedTimer sinceTick;
        long long longestGap = 0;
        long long longestGapAt = 0;  // ms into the query, for a report that needs it
        QElapsedTimer query;
        long long ticks = 0;
        bool measuring = false;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (measuring && sinceTick.elapsed() > longestGap) {
                longestGap = sinceTick.elapsed();
                longestGapAt = query.elapsed();
            }
            sinceTick.restart();
            ++ticks;
        });
        heartbeat.start(1);

        QTest::mouseClick(command1, Qt::LeftButton);
        query.start();
        sinceTick.restart();
        measuring = true;

        // The query hangs: every slot pending, the controls locked, the window still
        // working its input (the auto-save box answers a click at once).
        ASSERT_TRUE(WaitUntil([&] { return query.elapsed() >= kFetchLimitMs / 2; }));
        EXPECT_FALSE(command1->isEnabled());
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_EQ(window.slotTexts()[SlotIndex(Slot::BaiduIndexed)], kPending);
        const bool saving = check2->isChecked();
        QTest::mouseClick(check2, Qt::LeftButton);
        EXPECT_NE(check2->isChecked(), saving);
        QTest::mouseClick(check2, Qt::LeftButton);
        EXPECT_EQ(check2->isChecked(), saving);

        ASSERT_TRUE(WaitUntil([&] { return command1->isEnabled() && window.groupsDone() == 4; },
                              kBrokenTestMs));
        const long long queryMs = query.elapsed();
        measuring = false;
        heartbeat.stop();

        std::printf(
            "[ figures  ] main window, every engine never answers: query %lld ms (bound %d), "
            "%lld heartbeat ticks, longest gap %lld ms (at %lld ms)\n",
            queryMs, BoundMs(kOverviewChain), ticks, longestGap, longestGapAt);
        EXPECT_LE(queryMs, BoundMs(kOverviewChain));
        // A window that waited for a hanging fetch would show a gap of the whole time
        // limit (1.5 s) or more. Half of it is generous for a loaded machine and the
        // thread-checker build, where the relayout when the first values arrive takes
        // some 150 ms (7 ms in a normal build); bench_query_window measures the stall.
        EXPECT_LE(longestGap, kFetchLimitMs / 2);
        EXPECT_GT(ticks, queryMs / 20);

        const SiteMetrics shown = window.slotTexts();
        for (std::size_t k = 0; k < kSlotCount; ++k)
            EXPECT_EQ(shown[k], Slot(k) == Slot::PageRank ? kPending : kNotFound)
                << SlotObjectName(Slot(k)).toStdString();
        EXPECT_TRUE(combo->isEnabled());

        EXPECT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }, kBrokenTestMs));
        QCoreApplication::processEvents();
    }
    SetUiSeams(nullptr);
    SetWindowThread(std::thread::id());
    SetFetchTimeoutMs(0);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// A server that answers with bytes that are not HTTP sent an answer that could not be
// read: it is no address that was refused before anything was sent.
TEST(FaultReasons, AnAnswerThatIsNotHttpIsOneThatCouldNotBeRead) {
    demo::DemoServer server;
    ASSERT_TRUE(server.isRunning());
    server.setFault(demo::Fault::Garbage);
    SetFetchTimeoutMs(kFetchLimitMs);
    const Endpoints endpoints = server.endpoints(kFetchLimitMs);
    const FetchResult answer =
        FetchPage(endpoints.url(Endpoint::Youdao, QStringLiteral("/search?q=a.example")));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, FetchError::BadResponse);
    const QString reason = FailureReason(answer, ServiceName(Endpoint::Youdao));
    EXPECT_EQ(reason, ServiceName(Endpoint::Youdao) + QStringLiteral("的响应不完整或无法识别"));
    EXPECT_FALSE(reason.contains(QStringLiteral("请求地址无效")));
    SetFetchTimeoutMs(0);
}

}  // namespace
}  // namespace orvex::test
