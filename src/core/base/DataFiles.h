#pragma once
// The files a data directory holds for the program: what no export or other output
// of a user's choosing may overwrite.

#include <QString>
#include <QStringList>

namespace orvex {

// "config.ini", "history.txt", "endpoints.ini", "probes.ini" and the two lock files.
QStringList DataFileNames();

// The single-instance lock of the window inside a data directory.
QString WindowLockFileName();  // ".orvex-window.lock"

// True when path names one of dataDir's own files, however it is spelt: a relative
// path, "..", a symbolic link or a hard link to one of them, or the place of one that
// does not exist yet.
bool IsDataDirectoryFile(const QString& dataDir, const QString& path);

}  // namespace orvex
