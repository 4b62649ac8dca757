#pragma once
// The update check of the running window: fetches the update file on a background
// thread, then (on the window thread) asks whether to open the download page.

#include "core/base/Endpoints.h"

class QWidget;

namespace orvex {

// Returns at once. parent: the main window (owner of the question).
void RunUpdateCheck(QWidget* parent, const Endpoints& endpoints);

}  // namespace orvex
