#include "core/workers/Class1.h"

#include "core/probes/ProbeTable.h"

namespace orvex {
namespace {

void RunCountedGroup(ProbeGroup group, const QString& domain, const Endpoints& endpoints,
                     QuerySink& sink) {
    RunProbeGroup(group, domain, endpoints,
                  [&sink](Slot slot, const QString& value) { sink.slotValue(slot, value); });
    sink.groupDone();
}

}  // namespace

void Class1::RunYoudaoGroup(const QString& domain, const Endpoints& endpoints, QuerySink& sink) {
    RunCountedGroup(ProbeGroup::Worker2, domain, endpoints, sink);
}

void WorkerMain(const QString& domain, const Endpoints& endpoints, QuerySink& sink) {
    // No per-thread set-up is needed here: the fetcher keeps its connection cache per
    // thread and releases it when the thread ends.
    RunCountedGroup(ProbeGroup::Worker1, domain, endpoints, sink);
    {
        Class1 youdao;
        youdao.RunYoudaoGroup(domain, endpoints, sink);
    }
    RunCountedGroup(ProbeGroup::Worker3, domain, endpoints, sink);
}

}  // namespace orvex
