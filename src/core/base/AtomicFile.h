#pragma once
// Every rewrite of a file of the system goes through here: the bytes go into a new
// file in the same directory, which is flushed to disk and renamed over the old one.
// A crash, a kill or a full disk leaves the old file or the new one, never a third.

#include <QByteArray>
#include <QString>
#include <functional>

#include "core/base/FileError.h"

namespace orvex {

// The error naming path and the system's reason on any failure; the old file then
// stays untouched. Permissions of an existing file are kept. A FIFO, a device or a
// directory in path's place is refused, never replaced.
FileResult WriteFileAtomically(const QString& path, const QByteArray& bytes);

// The same with the bytes made as they are written: produce hands them to the sink a
// piece at a time, so a file of any size is rewritten through a small buffer. The sink
// returns false when a write failed; produce returns false when it, or the sink, failed
// (errno then says why), and the old file stays. produce may run twice (when the old
// file vanished under the first try) and must give the same bytes each time.
using AtomicFileSink = std::function<bool(const char* data, qsizetype size)>;
using AtomicFileProducer = std::function<bool(const AtomicFileSink& sink)>;
FileResult WriteFileAtomically(const QString& path, const AtomicFileProducer& produce);

enum class ReadStatus { Ok, Missing, Unreadable };
struct FileRead {
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes;
    FileError error;  // Unreadable: which file and why
};
// Reads a whole file. Missing: no such file; Unreadable: it exists but cannot be read,
// or it is not a regular file (a FIFO, a device, a directory), which is found at once:
// nothing here waits for a writer at the other end of a FIFO. The bytes are read
// straight into their buffer, which has room for spare more bytes: a caller that adds
// a little to a file of many megabytes does so without a second copy of it.
FileRead ReadWholeFile(const QString& path, qsizetype spare = 0);

// Why a file of this mode (st_mode) is not read or replaced: "is a FIFO (named pipe),
// not a regular file", "Is a directory", ...
QString NotRegularReason(unsigned mode);

}  // namespace orvex
