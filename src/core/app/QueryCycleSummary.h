#pragma once
// What went wrong in a query, told per service: which services refused or could not
// be read, and one sentence for people that names services with the same trouble
// together ("百度、谷歌拒绝了请求（安全验证）；雅虎无法连接"). The window's status line
// and orvex-cli's warnings say it the same way.
//
// Pure functions; safe on any thread.

#include <QString>
#include <vector>

#include "core/app/QueryCycleObserver.h"
#include "core/base/Endpoints.h"
#include "core/history/HistoryFile.h"

namespace orvex {

// The service a slot's figure comes from: the endpoint its probe asks (the active
// probe table's, as probes.ini may set it); Chinaz for the PageRank.
Endpoint SlotService(Slot slot);

// A figure that did not come from a page: the engine refused, or there was no page. (A
// retired slot asked nothing: no trouble to tell.)
inline bool IsTrouble(ProbeState state) {
    return state == ProbeState::Blocked || state == ProbeState::Failed;
}

// Whether the query learned anything at all: some slot is ok or not_found (an engine
// that read the page and has nothing answered too).
bool AnySlotAnswered(const SlotStates& states);

// Whether a save of the query writes a day line: some slot the line stores is ok or
// not_found.
bool SaveStoresAnswer(const SlotStates& states);

// What the day line stores of a query: a slot that is blocked, failed or retired keeps
// the figure saved earlier that day (its mark set in *keep), or "X" when the day has
// none; every other slot as it shows.
SiteMetrics SavedMetrics(const SiteMetrics& shown, const SlotStates& states, SlotMask* keep);

struct ServiceTrouble {
    Endpoint service;
    QString
        text;  // what went wrong: the reason of its first such slot ("谷歌拒绝了请求（HTTP 403）")
    std::vector<Slot>
        slots;  // the service's slots that are blocked or failed, in SiteMetrics order
};

// Every service with a blocked or failed slot, in Endpoint order (the engines first),
// each told by the reason of its first such slot.
std::vector<ServiceTrouble> ServiceTroubles(const SlotStates& states);

// One sentence over every troubled service; "" when every slot is ok, not found or
// pending.
QString TroubleSentence(const SlotStates& states);

// Where to turn when pages were read but held no figure: the services whose slots are
// not_found, and the doctor that proposes new rules for them ("搜狗页面上没有找到数值，
// 如果页面已改版，运行 orvex-cli doctor --propose a.example 可得到新的规则"); "" when no
// slot is not_found.
QString NotFoundHint(const SlotStates& states, const QString& domain);

}  // namespace orvex
