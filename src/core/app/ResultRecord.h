#pragma once
// The record a batch run keeps per list position: the 18 slot texts in SiteMetrics
// order joined by "," (no escaping; a text that itself holds a "," shifts the fields
// after it, as the stored form always has).

#include "core/base/Slots.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvex {

QString JoinRecord(const SiteMetrics& metrics);
// Field k of a record for each slot k; nullopt for a slot the record has no field for
// (an empty record has no fields at all).
std::array<std::optional<QString>, kSlotCount> RecordFields(const QString& record);

}  // namespace orvex
