#pragma once
// The query document of orvex-cli's query and batch commands, and its readable form:
//
//   {"domain": D, "complete": true|false,
//    "slots": {"chinarank": {"text": T, "number": N|null, "state": S, "reason": R}, ...}}
//
// with the slots under their keys of the engine table, in SiteMetrics order.

#include <QString>
#include <optional>

#include "cli/JsonText.h"
#include "core/app/QueryCycleObserver.h"
#include "core/base/EngineTable.h"

namespace orvex::cli {

// {"text": T, "number": N|null, "state": S, "reason": R}: one slot of a query
// document; N is the whole number the text holds (WholeNumberDigits), null when it
// holds none; S the state's name ("ok", "blocked", ...), R its sentence.
JsonValue SlotDocument(const QString& text, const SlotStatus& status);

JsonValue QueryDocument(const QString& domain, bool complete, const SiteMetrics& metrics,
                        const SlotStates& states);

// The same for people: the domain, a note when the query did not complete, then one
// line per slot with its name as the window shows it ("百度收录: 约 9222 "); a value
// that is not ok has its state and reason beside it ("百度收录: X    [blocked] 百度…").
QString QueryText(const QString& domain, bool complete, const SiteMetrics& metrics,
                  const SlotStates& states);

}  // namespace orvex::cli
