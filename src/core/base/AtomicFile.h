#pragma once
// Every rewrite of a file of the system goes through here: the bytes go into a new
// file in the same directory, which is flushed to disk and renamed over the old one.
// A crash, a kill or a full disk leaves the old file or the new one, never a third.

#include "core/base/FileError.h"

#include <QByteArray>
#include <QString>

namespace orvex {

// The error naming path and the system's reason on any failure; the old file then
// stays untouched. Permissions of an existing file are kept. A FIFO, a device or a
// directory in path's place is refused, never replaced.
FileResult WriteFileAtomically(const QString& path, const QByteArray& bytes);

enum class ReadStatus { Ok, Missing, Unreadable };
struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    FileError error;   // Unreadable: which file and why
};
// Reads a whole file. Missing: no such file; Unreadable: it exists but cannot be read,
// or it is not a regular file (a FIFO, a device, a directory), which is found at once:
// nothing here waits for a writer at the other end of a FIFO.
FileRead ReadWholeFile(const QString& path);

// Why a file of this mode (st_mode) is not read or replaced: "is a FIFO (named pipe),
// not a regular file", "Is a directory", ...
QString NotRegularReason(unsigned mode);

}  // namespace orvex
