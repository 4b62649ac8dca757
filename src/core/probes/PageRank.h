#pragma once
// The PageRank lookup: a frame address is copied out of the Chinaz PageRank page and
// requested with the domain appended; the rank is cut out of that second page.
//
// A failed step reports nothing: the slot keeps what it shows (never "X"); its state
// stays pending, with the reason of the step that failed.

#include <QString>
#include <optional>

#include "core/base/Endpoints.h"
#include "core/fetch/ProbeCount.h"
#include "core/probes/VerificationSignatures.h"

namespace orvex {

// The frame address part of the first page: the text after the first
// "<iframe src=\"http://", up to its second occurrence or the end, cut before the first
// "http://" in it. std::nullopt when the page holds no frame marker.
std::optional<QString> CutFrameAddress(const QString& firstPage);

// The second request: "http://" + frame address part + "http://" + domain + "/".
QString FrameUrl(const QString& frameAddress, const QString& domain);

// The rank of the second page: the text after the first "Rank_", up to its second
// occurrence or the end, with every "1:1:" removed; "0" when a ":" remains. Not
// otherwise cleaned, but bounded (BoundedValue.h). std::nullopt when the page holds no "Rank_".
std::optional<QString> CutPageRank(const QString& secondPage);

struct PageRankOutcome {
    std::optional<QString> rank;  // the PageRank slot's value; nullopt: nothing is written
    SlotStatus status;            // ok with a rank; otherwise pending and why
};

// Both fetches (decoded as UTF-8) through fetch (empty: FetchPage) and both cuts, the
// Chinaz page judged with signatures. Blocks: background threads only.
PageRankOutcome LookupPageRank(const QString& domain, const Endpoints& endpoints,
                               const PageFetcher& fetch, const SignatureTable& signatures);

// The same with FetchPage and the active signatures, the rank alone: std::nullopt when
// a fetch failed or a marker is missing.
std::optional<QString> LookupPageRank(const QString& domain, const Endpoints& endpoints);

}  // namespace orvex
