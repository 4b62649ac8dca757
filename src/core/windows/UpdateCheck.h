#pragma once
// The update check: the first line of the update file on the update server names the
// newest version; any line other than the program's own version text is offered.
// Nothing is downloaded or installed: OK only opens the download page in the browser.

#include "core/base/Endpoints.h"

#include <QString>

namespace orvex {

// The program's own version text, compared as text, never as a number.
QString OwnVersionText();

// "http://" + update host + "/tamsel/shenji.txt" and "http://" + update host + "/tamsel/".
QString UpdateFileUrl(const Endpoints& endpoints);
QString DownloadPageUrl(const Endpoints& endpoints);

struct UpdateOffer {
    bool offer = false;   // true: ask the user whether to update
    QString version;      // the first CR LF piece of the update file ("" when empty)
};

// The decision on the fetched update file. The first piece before a CR LF is the newest
// version; an empty piece or one equal to the own version (exactly, nothing trimmed)
// offers nothing; any other text, an older version included, is offered.
UpdateOffer CheckForUpdate(const QString& updateFileText);

// Fetches the update file (gb2312) and decides. Blocks: background threads only.
// An unreachable server is the empty text, so no offer.
UpdateOffer FetchUpdateOffer(const Endpoints& endpoints);

// The question shown for an offered version, and its caption.
QString UpdateQuestionText(const QString& version);
QString UpdateQuestionCaption();

}  // namespace orvex
