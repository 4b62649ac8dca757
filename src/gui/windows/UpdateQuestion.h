#pragma once
// The update check of the running window (CheckForUpdate): fetches the update file on
// a background thread, then, when it names another version, asks on the window thread
// whether to open the download page, and opens it on OK.

#include "core/base/Endpoints.h"

class QWidget;

namespace orvex {

// Returns at once. parent: the main window (owner of the question).
void RunUpdateCheck(QWidget* parent, const Endpoints& endpoints);

}  // namespace orvex
