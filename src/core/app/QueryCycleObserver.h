#pragma once
// What the query cycle tells its front end (the main window, orvex-cli, tests), and the
// values it tells it with. Every call comes on the cycle's own thread, from inside one
// of the cycle's operations or its queued reports; none of them may block.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"
#include "core/fetch/ProbeState.h"

namespace orvex {

// Why each slot shows what it shows, in SiteMetrics order.
using SlotStates = std::array<SlotStatus, kSlotCount>;

// The address box as the cycle keeps it: the saved domain list, the selected entry
// (-1: none) and the address text (the domain of the next query).
struct AddressBox {
    QStringList entries;
    int current = -1;
    QString text;
};

// What a query runs for, fixed when it starts: later clicks, a batch switch or a
// reload of the list never move its result to another domain or list position.
struct QueryTarget {
    QString domain;         // the address text at the start, unchanged
    int entry = -1;         // the list position of a batch run's query; -1 outside a run
    QString entryText;      // that entry's text at the start
    QString pastedAddress;  // the web address typed or pasted, when domain is its host; else ""
    std::uint64_t generation = 0;
    // A query of the retry round at the end of a batch run: it asks again only the
    // slots that were blocked or failed, and its outcome holds the entry's whole
    // record, the first answers where nothing was asked again.
    bool retry = false;
};

struct QueryOutcome {
    QueryTarget target;
    bool complete = false;  // all groups counted; false for a skipped entry
    SiteMetrics metrics;    // the figures the query itself produced ("..." where none came)
    SlotStates states;      // why each figure is what it is (pending where nothing came)
};

// What became of the auto-save of a completed query.
struct SaveOutcome {
    enum class Kind {
        Saved,           // the day line is written
        NothingLearned,  // no figure the day line stores was ok or not_found: nothing written, the
                         // file is as it was
        Failed,          // the file could not be read or written: as it was
    };
    QString domain;
    Kind kind = Kind::Saved;
    std::optional<FileError> error;  // Failed: which file, and the system's reason
};

class QueryCycleObserver {
public:
    virtual ~QueryCycleObserver() = default;

    // Slot `slot` now shows `text`.
    virtual void showSlot(Slot slot, const QString& text) {
        (void)slot;
        (void)text;
    }
    // Why slot `slot` shows its text: comes after its last showSlot of a query, when the
    // query start resets it (pending), and when a batch record is shown again.
    virtual void showSlotState(Slot slot, const SlotStatus& status) {
        (void)slot;
        (void)status;
    }
    // The address box changed: show box. listReplaced: the entries are new (a refill);
    // otherwise only the selection and text moved.
    virtual void showAddressBox(const AddressBox& box, bool listReplaced) {
        (void)box;
        (void)listReplaced;
    }
    virtual void setAddressBoxEnabled(bool enabled) { (void)enabled; }
    // Give the address box the focus; selectAll: select its whole text as well.
    virtual void focusAddressBox(bool selectAll) { (void)selectAll; }
    // The batch arrows: the previous-entry and the next-entry arrow shown or hidden.
    virtual void showArrows(bool previous, bool next) {
        (void)previous;
        (void)next;
    }
    // Which entry of how many a batch run is querying; entry < 0: nothing to show.
    virtual void showBatchProgress(int entry, int count) {
        (void)entry;
        (void)count;
    }
    // How far a batch run is: done of total queries (the retry round's ones added to the
    // total when it begins); running false once the run has ended or was stopped.
    virtual void showRunProgress(int done, int total, bool running) {
        (void)done;
        (void)total;
        (void)running;
    }
    // A query ended by stop(): nothing of it is saved or stored.
    virtual void queryStopped(const QueryOutcome& outcome) { (void)outcome; }
    // A query began: the query button is locked until queryCompleted.
    virtual void queryStarted(const QueryTarget& target) { (void)target; }
    virtual void queryCompleted(const QueryOutcome& outcome) { (void)outcome; }
    // The query start refused address: it cannot be a domain (AddressRefusalMessage
    // says why). entry: the list position a batch run passes over for it, -1 for a
    // query of its own, which asks nothing and changes nothing else.
    virtual void addressRefused(const QString& address, int entry) {
        (void)address;
        (void)entry;
    }
    // A batch run passed over an empty entry of the list, or one that cannot be a
    // domain; the run goes on.
    virtual void entrySkipped(const QueryOutcome& outcome) { (void)outcome; }
    // The auto-save of a completed query has been written, left out (nothing was
    // learned) or could not be written.
    virtual void historySaved(const SaveOutcome& outcome) { (void)outcome; }
    // Nothing of the cycle is under way any more: no query or batch run, no engine
    // thread, no save. May come more than once.
    virtual void settled() {}
};

}  // namespace orvex
