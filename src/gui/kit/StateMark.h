#pragma once
// The look of a value by why it shows what it shows. A value that did not come from a
// page (the engine refused, or there was no page) keeps its text but shows in a
// quieter colour, grey for no page at all and a muted amber for a refusal, with a
// small mark in its corner, and its tooltip says why. Every window that shows values
// read from pages uses this one look: the main window's slots, the detail panel, the
// weight window.

#include <QColor>
#include <QLabel>
#include <optional>

#include "core/fetch/ProbeState.h"

class QPainter;

namespace orvex {

// The quiet colours: grey for no page at all, a muted amber for an engine that refused.
inline const QColor kFailedMarkColour(0x8C, 0x96, 0xA5);
inline const QColor kBlockedMarkColour(0xB0, 0x6A, 0x12);

// The colour of the mark of status; invalid when the value came as it is (ok,
// not_found, retired, or never asked). A pending value whose reason is not the
// pending one was never reached (its query ended first): marked as failed.
QColor StateMarkColour(const SlotStatus& status);

// Whether status explains a value that came as it is: ok, or pending and never asked.
// Everything else carries its reason in the tooltip.
bool StateIsPlain(const SlotStatus& status);

// The small triangle at the upper right of the label's text, as a spreadsheet marks a
// cell that carries a note. Nothing for an invalid colour.
void PaintStateMark(QPainter& painter, const QLabel& label, const QColor& mark);

// A label that takes a status: its text colour, its mark and its tooltip follow it.
// The property "troubled" is true while it carries a mark (for style sheets and tests).
class StateLabel : public QLabel {
public:
    explicit StateLabel(const QString& text, QWidget* parent = nullptr);

    void setStatus(const SlotStatus& status);
    const SlotStatus& status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SlotStatus m_status;
    QColor m_mark;                      // invalid: the value as it came
    std::optional<QColor> m_ownColour;  // the text colour before the first mark
};

}  // namespace orvex
