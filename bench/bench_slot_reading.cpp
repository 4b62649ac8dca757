// What a query does with one result page once its bytes have arrived: the charset
// chosen and the bytes decoded, the visible text extracted, the verification
// signatures looked for, the row's patterns, markers and fallback tried (ReadSlot).
// Over a 300 KB page and over a small one with the same count line; the counter
// "extra_ms" is what the large page costs beyond the small one and should stay below 2.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/fetch/ProbeCount.h"
#include "core/probes/ProbeTable.h"

namespace {

// A result page much like the engines print: scripts, markup, links and Chinese
// snippets, the count line near the end.
QByteArray MakePage(std::size_t bytes, const std::string& countLine) {
    std::string page =
        "<html><head><meta charset=\"utf-8\"><title>site:a.example - 搜索</title>"
        "<style>.c{color:#333}.t a{font-size:16px}</style>"
        "<script>var conf = {q: 'site:a.example', n: 10, s: "
        "'<div>1,234</div>'};</script></head><body>\n";
    int n = 0;
    while (page.size() + 1024 < bytes) {
        ++n;
        page += "<div class=\"result c-container\" id=\"" + std::to_string(n) +
                "\"><h3 class=\"t\"><a href=\"http://www.a.example/news/" + std::to_string(n * 7) +
                ".html\" target=\"_blank\">示例网站的新闻标题 第" + std::to_string(n) +
                "篇 - 站长之家</a></h3><div class=\"c-abstract\">这是一段摘要文字，介绍网站的内容、"
                "服务与最新动态，收录时间 2011-2-25。相关搜索：网站&nbsp;排名&nbsp;流量 统计</div>"
                "<!-- r" +
                std::to_string(n) +
                " --><span class=\"g\">www.a.example/news/ 2011-2-25</span></div>\n";
    }
    page += countLine + "\n</body></html>\n";
    return QByteArray::fromStdString(page);
}

double ReadMs(const QByteArray& bytes, const orvex::ProbeRow& row,
              const orvex::PageService& service, int rounds) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        orvex::ProbePage page;
        page.fetch.ok = true;
        page.fetch.httpStatus = 200;
        page.text = orvex::DecodeResultPage(bytes, QStringLiteral("utf-8"), &page.declaredCharset,
                                            &page.charset);
        orvex::ProbeReading r = orvex::ReadSlot(row, std::move(page), service);
        benchmark::DoNotOptimize(r);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / rounds;
}

void ReadPage(benchmark::State& state, orvex::Slot slot, const char* countLine,
              const char* digits) {
    const orvex::ProbeRow& row = *orvex::FindProbeRow(slot);
    const orvex::PageService service =
        orvex::ProbeService(row.endpoint, orvex::BuiltInSignatures());
    const QByteArray large = MakePage(300 * 1024, countLine);
    const QByteArray small = MakePage(2 * 1024, countLine);
    orvex::ProbePage check;
    check.fetch.ok = true;
    check.text = orvex::DecodeResultPage(large, QString());
    if (orvex::ReadSlot(row, check, service).digits != QLatin1String(digits)) {
        state.SkipWithError("the page did not give its count");
        return;
    }
    double largeMs = 0, smallMs = 0;
    for (auto _ : state) {
        largeMs += ReadMs(large, row, service, 1);
        smallMs += ReadMs(small, row, service, 20);
    }
    const double iterations = double(state.iterations());
    state.counters["large_ms"] = largeMs / iterations;
    state.counters["small_ms"] = smallMs / iterations;
    state.counters["extra_ms"] = (largeMs - smallMs) / iterations;
    state.counters["page_kb"] = double(large.size()) / 1024.0;
}

}  // namespace

// A pattern reads it (Sogou), the markers read it after the patterns missed (Bing), no
// rule reads anything (Youdao on a page without its wording: the worst case).
BENCHMARK_CAPTURE(ReadPage, pattern, orvex::Slot::SogouIndexed,
                  "<div>找到约 <span>5,004</span> 条结果</div>", "5004")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadPage, markers, orvex::Slot::BingIndexed,
                  "<span>第 1-10 个结果(共9,222条)</span>", "9222")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadPage, nothing, orvex::Slot::YoudaoIndexed, "<p>没有找到</p>", "")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
