#pragma once
// Why a slot shows what it shows: the state of the probe that wrote it and one short
// Chinese sentence for people. The value texts stay as they are ("X" for every probe
// that found nothing); the state tells a figure from a refusal or an outage.
//
//   ok         a page was read and the value cut out of it (whatever its HTTP status)
//   not_found  a page was read but the markers were not on it
//   blocked    the engine refused: HTTP 403 or 429, a verification page, a redirect to one
//   failed     no page: no connection, a time limit, an HTTP error without markers, a
//              body over the cap, an unsafe request, a host that already failed in the
//              same query, the query's deadline
//   retired    the service is gone, or probes.ini retired the slot: nothing was asked
//   pending    the slot was never written ("...")
//
// Pure functions; safe on any thread.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "core/base/Endpoints.h"
#include "core/fetch/Fetch.h"

namespace orvex {

enum class ProbeState { Ok, NotFound, Blocked, Failed, Retired, Pending };

// "ok", "not_found", "blocked", "failed", "retired", "pending": the names of the query
// documents.
QString ProbeStateName(ProbeState state);
std::optional<ProbeState> ProbeStateFromName(QStringView name);

struct SlotStatus {
    ProbeState state = ProbeState::Pending;
    QString reason = PendingReason();  // "" never: every state has its sentence

    static QString PendingReason();  // "尚未取得数值"
    friend bool operator==(const SlotStatus&, const SlotStatus&) = default;
};

// Where a page came from, for the verdict: the service's name and the texts that
// mark its verification pages.
struct PageService {
    QString name;            // "" : "网站"
    QStringList signatures;  // a page or final address holding one of them is blocked
};

// The verdict on one fetched page once the probe has cut from it (valueFound: the
// start marker was there and something followed it), in this order:
//   the fetch gave no page                        -> failed, its reason
//   the page or its final address holds a signature -> blocked
//   a value was cut                               -> ok
//   HTTP 403 or 429                               -> blocked
//   any other HTTP status of 400 or more          -> failed
//   otherwise                                     -> not_found
// pageText is the body as the probe decoded it.
// Whether the slot's figure is an answer of its engine: a figure, or a page without one.
inline bool IsAnswer(ProbeState state) {
    return state == ProbeState::Ok || state == ProbeState::NotFound;
}

// The verdict on a fetch that gave no page: failed, its reason; blocked when the
// request was not sent because the service refused before (its pause, or twice in a run).
SlotStatus NoPageStatus(const FetchResult& fetch, const QString& serviceName);

SlotStatus JudgePage(const FetchResult& fetch, QStringView pageText, bool valueFound,
                     const PageService& service);

// The parts of that verdict, for a reading that tries several rules on one page:
// blocked when the page, its visible text or its final address holds a signature
// (a refused page is never read for a figure)...
std::optional<SlotStatus> RefusalOf(const FetchResult& fetch, QStringView pageText,
                                    QStringView visibleText, const PageService& service);
// ...and the verdict on a page that gave no figure: blocked for HTTP 403 or 429, failed
// for another status of 400 or more, else not_found; markersFound: a marker pair stood
// on the page but what stands between them is no number (the page changed).
SlotStatus NoFigureStatus(const FetchResult& fetch, const PageService& service, bool markersFound);

// Whether the visible text of a page (VisibleText.h) holds a signature, blanks and the
// case of Latin letters aside: a sentence broken over lines or tags is still found.
bool HoldsSignatureLoosely(QStringView visibleText, const QStringList& signatures);

// The first signature the page text or the final address holds; -1 for none.
qsizetype FindSignature(QStringView pageText, const QString& finalUrl,
                        const QStringList& signatures);

// The reason sentence of a fetch that gave no page ("雅虎无法连接", "必应超时").
QString FailureReason(const FetchResult& fetch, const QString& serviceName);

// The reason of a slot retired by probes.ini rather than by the service's end.
QString RetiredByUserReason();

// The reason of an ok verdict, and of a page without the markers.
QString FoundReason(const QString& serviceName);
QString NotFoundReason(const QString& serviceName);
// "搜狗页面上有标记，但标记之间不是数值"
QString NotANumberReason(const QString& serviceName);

}  // namespace orvex
