#include "core/workers/Class1.h"

namespace orvex {
namespace {

ProbeContext PlainContext(const QString& domain, const Endpoints& endpoints) {
    ProbeContext context;
    context.domain = domain;
    context.endpoints = endpoints;
    return context;
}

void RunCountedGroup(ProbeGroup group, const ProbeContext& context, QuerySink& sink) {
    RunProbeGroup(group, context, ReporterFor(sink));
    sink.groupDone();
}

}  // namespace

ProbeReporter ReporterFor(QuerySink& sink) {
    return ProbeReporter{
        [&sink](Slot slot, const QString& value) { sink.slotValue(slot, value); },
        [&sink](Slot slot, const SlotStatus& status) {
            sink.slotState(slot, status.state, status.reason);
        },
    };
}

void Class1::RunYoudaoGroup(const ProbeContext& context, QuerySink& sink) {
    RunCountedGroup(ProbeGroup::Worker2, context, sink);
}

void Class1::RunYoudaoGroup(const QString& domain, const Endpoints& endpoints, QuerySink& sink) {
    RunYoudaoGroup(PlainContext(domain, endpoints), sink);
}

void WorkerMain(const ProbeContext& context, QuerySink& sink) {
    // No per-thread set-up is needed here: the fetcher keeps its connection cache per
    // thread and releases it when the thread ends.
    RunCountedGroup(ProbeGroup::Worker1, context, sink);
    {
        Class1 youdao;
        youdao.RunYoudaoGroup(context, sink);
    }
    RunCountedGroup(ProbeGroup::Worker3, context, sink);
}

void WorkerMain(const QString& domain, const Endpoints& endpoints, QuerySink& sink) {
    WorkerMain(PlainContext(domain, endpoints), sink);
}

}  // namespace orvex
