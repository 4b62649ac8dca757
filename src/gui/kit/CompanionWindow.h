#pragma once
// What every companion window of the main window is, and the keys that close one.
//
// A companion window (report, domain list, history) is a dialog of the main window:
// transient for it, so the desktop keeps it above the main window, gives it no task
// list entry of its own and moves it with the main window between workspaces;
// application-modal without a nested event loop; discarded when closed; of a fixed
// size; with the program's icon; closed by Esc, Ctrl+W and the desktop's own close keys.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <functional>

class QShortcut;
class QWidget;

namespace orvex {

// Makes window (made with new, its parent the main window, shown with show()) a
// companion window named name of width x height.
void SetUpCompanionWindow(QWidget* window, const QString& name, int width, int height);

// The keys that close a window: Esc, Ctrl+W and whatever else the desktop binds to
// "close" (Ctrl+F4 on some), each once.
QList<QKeySequence> CloseKeys();

// Makes the close keys run close (by default window->close()) while the focus is
// anywhere in window. A window of its own takes them window-wide; a window shown
// inside another (the weight window) only while the focus is inside it.
QShortcut* AddCloseKeys(QWidget* window, std::function<void()> close = {});

// Centres a window on the screen it opens on (its parent's, else the primary one),
// within the area the desktop's panels leave free; a window larger than that area
// lies at its top or left edge instead of beyond it.
void CentreOnScreen(QWidget* window);

}  // namespace orvex
