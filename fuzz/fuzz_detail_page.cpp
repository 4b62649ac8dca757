// The Baidu and Google detail query over one arbitrary page: every request of the query
// gets the same fuzzed bytes (as GBK for the Baidu pages, UTF-8 for the Google ones),
// so each of its cuts, the count probes and the month estimate run on text nobody
// wrote for them.
//
// Input: page \0 address text. The query must end and leave the panel in a state the
// window can show: no label of the not-found step still "-", the verdicts one of
// their two texts.

#include "FuzzInput.h"
#include "core/probes/DetailQuery.h"
#include "core/base/DateText.h"
#include "core/base/Endpoints.h"

namespace {

using orvex::fuzz::Check;
using C = orvex::DetailControl;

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
    orvex::DetailQuery query(initial, orvex::Endpoints::Defaults(),
                             [&reports](C control, const QString&) {
                                 Check(std::size_t(control) < orvex::kDetailControlCount,
                                       "a report names no control");
                                 ++reports;
                             });
    query.run();
    const orvex::DetailState& s = query.state();
    namespace t = orvex::detail_text;

    for (C c : {C::Label84, C::Label85, C::Label86, C::Label87, C::Label88, C::Label56, C::Label28,
                C::Label27, C::Label57})
        Check(s[c] != t::kNothing, "a label of the not-found step still shows \"-\"",
              {in.text(0), orvex::DetailControlName(c)});
    Check(s[C::Label87] != QStringLiteral("X"), "the Baidu total shows X", {in.text(0)});
    Check(s[C::Label89] == t::kHomeFirst || s[C::Label89] == t::kBaiduNotFirst, "Label89 is no verdict",
          {in.text(0), s[C::Label89]});
    Check(s[C::Label94] == t::kHomeFirst || s[C::Label94] == t::kGoogleNotFirst, "Label94 is no verdict",
          {in.text(0), s[C::Label94]});
    if (s[C::Label89] != t::kHomeFirst)
        Check(s[C::Label17] == t::kNoTitle, "a title without a first place", {in.text(0), s[C::Label17]});
    Check(s[C::Label74] == t::kNoSnapshotToday || s[C::Label74] == QStringLiteral("2011-2-25"),
          "Label74 is neither today nor no snapshot", {in.text(0), s[C::Label74]});
    Check(reports > 0, "the query reported nothing");
    return 0;
}
