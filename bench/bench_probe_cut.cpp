// CutProbeValue over a 2 MB result page held in memory, the value near the end.
// The floor is one std::string::find pass for the start marker over the same page in
// UTF-8; the counter "ratio" is the cut's time over the floor's and should stay below 3.
//
// JudgeNearEnd is the whole of what a probe does with a page once it has it: the cut
// and the verdict, which looks for each of the engine's verification signatures on
// the page (none is there, so every one is a full pass). Its floor is one find pass
// per text looked for (the start marker and each signature); the same ratio below 3.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/fetch/ProbeCount.h"
#include "core/probes/VerificationSignatures.h"

namespace {

constexpr std::size_t kPageBytes = 2 * 1024 * 1024;

// A result page much like the engines print: markup, links and Chinese snippets.
std::string MakePage(const std::string& start, const std::string& end) {
    std::string page =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
        "<title>site:a.example 的搜索结果</title></head><body>\n";
    int n = 0;
    while (page.size() < kPageBytes - 4096) {
        ++n;
        page += "<div class=\"result c-container\" id=\"" + std::to_string(n) +
                "\"><h3 class=\"t\"><a href=\"http://www.a.example/news/" + std::to_string(n * 7) +
                ".html\" target=\"_blank\">示例网站的新闻标题 第" + std::to_string(n) +
                "篇 - 站长之家</a></h3><div class=\"c-abstract\">这是一段摘要文字，介绍网站的内容、"
                "服务与最新动态，收录时间 2011-2-25。相关搜索：网站 排名 流量 统计</div>"
                "<span class=\"g\">www.a.example/news/ 2011-2-25</span></div>\n";
    }
    page += "<div class=\"nums\">" + start + "12,345,678" + end + "</div>\n</body></html>\n";
    return page;
}

void CutNearEnd(benchmark::State& state, const char* start, const char* end) {
    const std::string startMarker = start;
    const std::string page8 = MakePage(startMarker, end);
    const QString page = QString::fromStdString(page8);
    const QString startQ = QString::fromUtf8(start);
    const QString endQ = QString::fromUtf8(end);
    if (!orvex::CutProbeValue(page, startQ, endQ).startsWith(QLatin1String("12345678"))) {
        state.SkipWithError("the cut found the wrong value");
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration cutTime{}, findTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QString value = orvex::CutProbeValue(page, startQ, endQ);
        benchmark::DoNotOptimize(value);
        const auto t1 = Clock::now();
        std::size_t pos = page8.find(startMarker);
        benchmark::DoNotOptimize(pos);
        const auto t2 = Clock::now();
        cutTime += t1 - t0;
        findTime += t2 - t1;
    }
    using Ms = std::chrono::duration<double, std::milli>;
    const double iterations = double(state.iterations());
    state.counters["cut_ms"] = Ms(cutTime).count() / iterations;
    state.counters["find_ms"] = Ms(findTime).count() / iterations;
    state.counters["ratio"] =
        findTime.count() > 0 ? double(cutTime.count()) / double(findTime.count()) : 0.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page8.size()));
}

void JudgeNearEnd(benchmark::State& state, orvex::Endpoint endpoint, const char* start,
                  const char* end) {
    const std::string startMarker = start;
    const std::string page8 = MakePage(startMarker, end);
    orvex::ProbePage page;
    page.fetch.ok = true;
    page.fetch.httpStatus = 200;
    page.text = QString::fromStdString(page8);
    const QString startQ = QString::fromUtf8(start);
    const QString endQ = QString::fromUtf8(end);
    const orvex::PageService service{orvex::ServiceName(endpoint),
                                     orvex::BuiltInSignatures()[std::size_t(endpoint)]};
    std::vector<std::string> searched = {startMarker};
    for (const QString& s : service.signatures) searched.push_back(s.toStdString());
    if (orvex::CutProbe(page, startQ, endQ, service).status.state != orvex::ProbeState::Ok) {
        state.SkipWithError("the page was not judged ok");
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration judgeTime{}, findTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        orvex::ProbeOutcome outcome = orvex::CutProbe(page, startQ, endQ, service);
        benchmark::DoNotOptimize(outcome);
        const auto t1 = Clock::now();
        for (const std::string& text : searched) {
            std::size_t pos = page8.find(text);
            benchmark::DoNotOptimize(pos);
        }
        const auto t2 = Clock::now();
        judgeTime += t1 - t0;
        findTime += t2 - t1;
    }
    using Ms = std::chrono::duration<double, std::milli>;
    const double iterations = double(state.iterations());
    state.counters["judge_ms"] = Ms(judgeTime).count() / iterations;
    state.counters["find_ms"] = Ms(findTime).count() / iterations;
    state.counters["texts"] = double(searched.size());
    state.counters["ratio"] =
        findTime.count() > 0 ? double(judgeTime.count()) / double(findTime.count()) : 0.0;
}

}  // namespace

BENCHMARK_CAPTURE(JudgeNearEnd, baidu, orvex::Endpoint::Baidu, "找到相关网页", "篇")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JudgeNearEnd, google, orvex::Endpoint::Google, "找到", "条")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CutNearEnd, baidu, "找到相关网页", "篇")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CutNearEnd, bing, "结果(共", "条")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CutNearEnd, sogourank, "sogourank=", "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CutNearEnd, chinarank, "_font_y2\">", "<")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
