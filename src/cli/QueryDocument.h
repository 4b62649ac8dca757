#pragma once
// The query document of orvex-cli's query and batch commands, and its readable form:
//
//   {"domain": D, "complete": true|false,
//    "slots": {"chinarank": {"text": T, "number": N|null}, ...}}
//
// with the 18 slots under their keys of the slot table, in SiteMetrics order.

#include "cli/JsonText.h"
#include "core/base/Slots.h"

#include <QString>
#include <optional>

namespace orvex::cli {

// {"text": T, "number": N|null}: one slot of a query document; N is the whole
// number the text holds (WholeNumberDigits), null when it holds none.
JsonValue SlotDocument(const QString& text);

JsonValue QueryDocument(const QString& domain, bool complete, const SiteMetrics& metrics);

// The same for people: the domain, a note when the query did not complete, then one
// line per slot with its name as the window shows it ("百度收录: 约 9222 ").
QString QueryText(const QString& domain, bool complete, const SiteMetrics& metrics);

}  // namespace orvex::cli
