#pragma once
// The count probe: prefix + domain + suffix fetched in the page's declared character
// set, the value between a start and an end marker, every "," removed; "X" when
// nothing is found. Keeps no state; safe on any background thread at once.

#include <QString>
#include <optional>

namespace orvex {

// Runs on a background thread (it fetches). domain is the query's copy of the
// address text, used unchanged and unencoded.
QString ProbeCount(const QString& prefix, const QString& startMarker,
                   const QString& endMarker, const QString& suffix,
                   const QString& domain);

// The pure parts, for tests, benchmarks and fuzzing:
// the declared name after the first "charset=" (empty optional: skip the second fetch).
std::optional<QString> DeclaredCharset(const QString& page);
// the cut of steps 6 to 9 on a page already fetched: "X" or the value.
QString CutProbeValue(const QString& page, const QString& startMarker,
                      const QString& endMarker);

}  // namespace orvex
