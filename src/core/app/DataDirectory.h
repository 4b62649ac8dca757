#pragma once
// Where both programs keep config.ini, history.txt and endpoints.ini.
//
// A copy of the program in a directory of its own (a build tree, an unpacked portable
// folder) keeps its files beside its executable, as long as it may write there. An
// installed program keeps them in the user's XDG data directory, $XDG_DATA_HOME/orvex
// (by default ~/.local/share/orvex): so does every program under /usr, even one run by
// root, who may write there but must not leave a config.ini among the system's
// programs, and every program installed under another prefix (PREFIX/bin beside the
// installed PREFIX/share), even one the user may write: the window, orvex-cli and the
// daily timer then share one directory. --home DIR overrides both. Whichever is chosen
// is made when it is missing.

#include <QString>
#include <optional>

namespace orvex {

struct DataDirectoryRequest {
    QString programDir;           // the directory of the running executable
    std::optional<QString> home;  // --home DIR, when given
    QString xdgDataHome;          // $XDG_DATA_HOME; ignored when empty or relative
    QString userHome;             // $HOME
};

struct DataDirectoryChoice {
    QString path;             // absolute and existing; empty when none could be had
    QString error;            // why not: names the directory and the system's reason
    bool usageError = false;  // --home was given the empty text
    bool ok() const { return !path.isEmpty(); }
};

// The directory of the running executable, read from /proc/self/exe (argv0 when that
// cannot be read). Needs no Qt application object.
QString ProgramDirectory(const char* argv0);

// True when a program in dir keeps its files there: dir is writable by this process and
// not part of the system's own tree (/usr, and /bin and /sbin, which lead into it).
bool IsPortableProgramDirectory(const QString& dir);

// True when dir is the bin directory of an installed tree: its parent holds the
// desktop entry that an installation puts into PREFIX/share/applications.
bool IsInstalledProgramDirectory(const QString& dir);

// $XDG_DATA_HOME/orvex, or userHome/.local/share/orvex when XDG_DATA_HOME is unset,
// empty or relative (a relative value is ignored, as every desktop program ignores it).
QString XdgDataDirectory(const QString& xdgDataHome, const QString& userHome);

// Picks the data directory as above and makes it (with its missing parents) when it
// does not exist. The XDG directory is made private to the user (mode 0700); a --home
// directory gets the usual mode of a new directory.
DataDirectoryChoice ChooseDataDirectory(const DataDirectoryRequest& request);

// The same with XDG_DATA_HOME and HOME of this process.
DataDirectoryChoice ChooseDataDirectory(const QString& programDir,
                                        const std::optional<QString>& home);

}  // namespace orvex
