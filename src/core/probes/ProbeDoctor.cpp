#include "core/probes/ProbeDoctor.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "core/fetch/QueryBudget.h"

namespace orvex {

std::vector<ProbeDiagnosis> DiagnoseProbes(const ProbeContext& given) {
    ProbeContext context = given;
    if (!context.fetch) {
        const auto budget = std::make_shared<QueryBudget>(context.endpoints.queryDeadlineMs,
                                                          std::make_shared<FetchSession>());
        context.fetch = [budget](const QString& url) { return budget->fetch(url); };
    }

    std::mutex mutex;
    std::vector<ProbeDiagnosis> found;
    const ProbeReporter report{
        [](Slot, const QString&) {},
        {},
        [&](const ProbeReading& reading) {
            const ProbeRow* row = FindProbeRow(context.table, reading.slot);
            std::lock_guard lock(mutex);
            found.push_back(ProbeDiagnosis{*row, reading});
        },
    };
    std::thread window([&] { RunProbeGroup(ProbeGroup::Window, context, report); });
    std::thread worker([&] {
        for (ProbeGroup g : {ProbeGroup::Worker1, ProbeGroup::Worker2, ProbeGroup::Worker3})
            RunProbeGroup(g, context, report);
    });
    window.join();
    worker.join();

    std::sort(found.begin(), found.end(), [](const ProbeDiagnosis& a, const ProbeDiagnosis& b) {
        return SlotIndex(a.row.slot) < SlotIndex(b.row.slot);
    });
    return found;
}

}  // namespace orvex
