#pragma once
// The record a batch run keeps per list position: the slot texts in SiteMetrics
// order, joined by ",".
//
// Stored form: a "," or "\" inside a text is written with a backslash in front ("\,"
// and "\\"), so a text holding a "," (the PageRank lookup does not drop commas, unlike
// the count probes) reads back whole instead of shifting every later field. A text
// without either character is stored exactly as the plain join, so every ordinary
// record is the same as before; and a backslash before any other character reads as
// itself, so records written without escapes read unchanged.

#include <QString>
#include <array>
#include <optional>

#include "core/base/EngineTable.h"

namespace orvex {

QString JoinRecord(const SiteMetrics& metrics);
// Field k of a record for each slot k; nullopt for a slot the record has no field for
// (an empty record has no fields at all; a short one only its first ones).
std::array<std::optional<QString>, kSlotCount> RecordFields(const QString& record);

}  // namespace orvex
