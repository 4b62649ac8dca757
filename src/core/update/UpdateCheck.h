#pragma once
// The update check: the first line of the update file on the update server names the
// newest version; a version newer than the program's own, compared as numbers, is
// offered. Only a version is offered: an answer that is not HTTP 200, or whose first
// line is empty, longer than kMaxVersionLength characters, holds markup or is no version
// number, is no offer but a failure (an error page, a portal's login page, a server that
// sends megabytes). Nothing is downloaded or installed: OK only opens the download page
// in the browser.

#include <QString>
#include <QStringView>
#include <optional>

#include "core/base/Endpoints.h"
#include "core/fetch/Fetch.h"

namespace orvex {

// The program's own version text: the version of the build, the one the window's
// caption and --version show.
QString OwnVersionText();

// Two version texts compared as numbers, part by part ("8.10" is newer than "8.9"; a
// missing part counts as 0, so "8.8" and "8.8.0" are the same): below 0 when a is older,
// 0 when equal, above 0 when a is newer. A version text is whole numbers joined by ".",
// perhaps after a "V" or "v", blanks at both ends aside, perhaps followed by a blank and a
// note ("9.0 (2026-12)"); nothing when either is not one.
std::optional<int> CompareVersions(QStringView a, QStringView b);

// "http://" + update host + "/tamsel/shenji.txt" and "http://" + update host + "/tamsel/".
QString UpdateFileUrl(const Endpoints& endpoints);
QString DownloadPageUrl(const Endpoints& endpoints);

// The longest first line that can be a version text.
inline constexpr qsizetype kMaxVersionLength = 32;

enum class UpdateState {
    Offer,    // a version newer than ours: ask the user
    Current,  // our own version, or an older one: nothing to ask
    Failed,   // no version came: no answer, not HTTP 200, or a first line that is no version
};
// "offer", "current", "failed": the "state" of orvex-cli update-check.
QString UpdateStateName(UpdateState state);

struct UpdateOffer {
    bool offer = false;  // state == Offer: ask the user whether to update
    QString version;     // the first CR LF piece; "" when the check failed
    UpdateState state = UpdateState::Failed;
    QString reason;  // why it failed, for the log; "" otherwise
};

// The decision on the update file's text as an HTTP 200 answer. The first piece
// before a CR LF is the newest version (shown as it is); newer than the own version:
// offered; the same or older: current; empty, over kMaxVersionLength characters,
// holding "<" or ">", or no version number: failed.
UpdateOffer CheckForUpdate(const QString& updateFileText);

// The decision on a fetched answer: a fetch that gave no page or a status other than
// 200 fails; otherwise the body (read as gb2312) is decided as above.
UpdateOffer CheckUpdateAnswer(const FetchResult& answer);

// Fetches the update file and decides. Blocks: background threads only.
UpdateOffer FetchUpdateOffer(const Endpoints& endpoints);

// The question shown for an offered version, and its caption.
QString UpdateQuestionText(const QString& version);
QString UpdateQuestionCaption();

}  // namespace orvex
