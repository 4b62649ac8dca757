#pragma once
// The alerts of the daily run: which rules of notify.ini fired for the domains a batch
// run saved, the digest that tells them, and the small state that keeps the same fall
// from being told twice.
//
// A fall: an engine's indexed pages or backlinks, read from a page in this run (slot
// state ok) and saved today, fell by at least drop_percent from the last figure saved
// before today that held a number (HistorySummary.h: the change against the previous
// saved day), from a figure of at least min_count. A refusal: an engine refused (slot
// state blocked, either figure) on blocked_days saved days in a row. A run in which
// engines only failed saves nothing and fires nothing.
//
// The state (notify-state.txt in the data directory, rewritten atomically under the
// data directory's lock) holds the alerts told (by what makes them the same alert: the
// domain, the engine, the figure and the day the fall is measured from, or the first
// day of the refusals) for kAlertMemoryDays, and the refusals counted so far.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "core/base/FileError.h"
#include "core/fetch/ProbeState.h"
#include "core/history/HistorySummary.h"
#include "core/notify/NotifyIni.h"

namespace orvex {

enum class AlertKind { Indexed, Backlinks, Blocked };

struct Alert {
    QString domain;
    std::size_t engine = 0;
    AlertKind kind = AlertKind::Indexed;
    std::optional<qint64> from;  // falls: the figures and the per cent
    std::optional<qint64> to;
    std::optional<double> percent;
    QString date;   // the day of the run
    QString since;  // falls: the day measured from; refusals: their first day
    int days = 0;   // refusals: how many saved days in a row
    // What makes two alerts the same one.
    QString identity() const;
};

// A domain of the run: its slots' states, and whether today's line was saved.
struct RunDomain {
    QString domain;
    std::array<ProbeState, kSlotCount> states{};
    bool saved = false;
};

inline constexpr int kAlertMemoryDays = 60;

struct AlertState {
    std::map<QString, QString> told;  // identity -> the day it was told
    struct Refusals {
        QString first;  // the first and the last saved day of the run of refusals
        QString last;
        int days = 0;
    };
    std::map<QString, Refusals> refusals;  // "domain\tengine" -> the refusals so far
};

QString AlertStatePath(const QString& dataDir);  // dataDir + "/notify-state.txt"
AlertState ParseAlertState(const QByteArray& bytes);
QByteArray AlertStateBytes(const AlertState& state);

// The alerts that fire for the run, refusals counted into state (a domain saved twice
// on one day counts that day once; a saved day without a refusal ends the run of
// them). summaries: the history's summary after the run's saves; today: the day key
// of the saves.
std::vector<Alert> EvaluateRun(const std::vector<RunDomain>& run,
                               const std::vector<DomainSummary>& summaries,
                               const NotifyRules& rules, const QString& today, AlertState& state);

// The alerts of alerts not told yet, marked told on today; told entries older than
// kAlertMemoryDays before today are forgotten.
std::vector<Alert> TakeNewAlerts(const std::vector<Alert>& alerts, const QString& today,
                                 AlertState& state);
// Unmarks alerts (none of the channels took them: the next run tells them again).
void ForgetAlerts(const std::vector<Alert>& alerts, AlertState& state);

// Reads the state, lets change alter it and writes it back, holding the data
// directory's lock from the read to the rename. An unreadable state is an error and
// is not rewritten; a missing one is empty.
FileResult UpdateAlertState(const QString& dataDir, const std::function<void(AlertState&)>& change);

// The digest: a title line and one line per alert, for people.
QString DigestText(const std::vector<Alert>& alerts, const QString& today);
// The [webhook] body: {"text": T, "alerts": [{"domain", "engine", "kind", "from",
// "to", "percent", "date"}, ...]}, UTF-8.
QByteArray WebhookBody(const QString& text, const std::vector<Alert>& alerts);

}  // namespace orvex
