// The Baidu and Google detail query over one arbitrary page: every request of the query
// gets the same fuzzed bytes (as GBK for the Baidu pages, UTF-8 for the Google ones),
// so each of its cuts, the count probes and the month estimate run on text nobody
// wrote for them.
//
// Input: page \0 address text. The query must end and leave the panel in a state the
// window can show: no value that ends as not found still "-", the verdicts one of
// their two texts.

#include "FuzzInput.h"
#include "core/base/DateText.h"
#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"
#include "core/probes/DetailQuery.h"

namespace {

using orvex::fuzz::Check;
using L = orvex::DetailLabel;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    static const bool once = [] {
        // A fixed day, so that a snapshot date compares the same way in every run.
        orvex::SetClockForTesting([] { return QDateTime(QDate(2011, 2, 25), QTime(10, 0)); });
        return true;
    }();
    (void)once;
    orvex::fuzz::InstallFixedPageSource().set(in.bytes(0), in.number(2) % 8 != 7);

    const orvex::DetailState initial = orvex::DetailState::Initial(in.text(1));
    int reports = 0;
    // Every page is the same input, whichever host it is asked of: both engines on one
    // host keep the query on this thread (a thread of its own per input would cost
    // most of the run).
    static const orvex::Endpoints endpoints = [] {
        orvex::Endpoints e = orvex::Endpoints::Defaults();
        e.hosts[std::size_t(orvex::Endpoint::Google)] =
            e.hosts[std::size_t(orvex::Endpoint::Baidu)];
        return e;
    }();
    orvex::DetailQuery query(initial, endpoints, [&reports](L label, const QString&) {
        Check(std::size_t(label) < orvex::kDetailLabelCount, "a report names no text of the query");
        ++reports;
    });
    query.run();
    const orvex::DetailState& s = query.state();
    namespace t = orvex::detail_text;

    for (L l : {L::BaiduDay, L::BaiduWeek, L::BaiduMonth, L::BaiduAll, L::BaiduSnapshot,
                L::GoogleWeek, L::GoogleDay, L::GoogleMonth, L::GoogleAll})
        Check(s[l] != t::kNothing, "a value that ends as not found still shows \"-\"",
              {in.text(0), orvex::DetailKey(l)});
    Check(s[L::BaiduAll] != orvex::kNotFound, "the Baidu total shows X", {in.text(0)});
    Check(s[L::BaiduHomeFirst] == t::kHomeFirst || s[L::BaiduHomeFirst] == t::kBaiduNotFirst,
          "the Baidu verdict is no verdict", {in.text(0), s[L::BaiduHomeFirst]});
    Check(s[L::GoogleHomeFirst] == t::kHomeFirst || s[L::GoogleHomeFirst] == t::kGoogleNotFirst,
          "the Google verdict is no verdict", {in.text(0), s[L::GoogleHomeFirst]});
    if (s[L::BaiduHomeFirst] != t::kHomeFirst)
        Check(s[L::Title] == t::kNoTitle, "a title without a first place",
              {in.text(0), s[L::Title]});
    Check(s[L::GoogleSnapshot] == t::kNoSnapshotToday ||
              s[L::GoogleSnapshot] == QStringLiteral("2011-2-25"),
          "the Google snapshot is neither today nor no snapshot",
          {in.text(0), s[L::GoogleSnapshot]});
    Check(reports > 0, "the query reported nothing");
    for (L l : orvex::kDetailValueLabels)
        Check(s.status(l).state != orvex::ProbeState::Pending,
              "a value without a state after the query", {in.text(0), orvex::DetailKey(l)});
    return 0;
}
