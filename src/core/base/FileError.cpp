#include "core/base/FileError.h"

#include <string.h>

#include "core/base/MessageLanguage.h"

namespace orvex {

QString FileError::message() const {
    switch (action) {
        case Action::Read:
            return QStringLiteral("cannot read %1: %2").arg(path, reason);
        case Action::Write:
            return QStringLiteral("cannot write %1: %2").arg(path, reason);
        case Action::Lock:
            return QStringLiteral("cannot lock the data directory (%1): %2").arg(path, reason);
    }
    return reason;
}

QString FileError::localMessage() const {
    switch (action) {
        case Action::Read:
            return Message("cannot read %1: %2").arg(path, reason);
        case Action::Write:
            return Message("cannot write %1: %2").arg(path, reason);
        case Action::Lock:
            return Message("cannot lock the data directory (%1): %2").arg(path, reason);
    }
    return reason;
}

FileError FileError::FromErrno(Action action, const QString& path, int err) {
    // The C library's text, in the process's locale (English by default). The GNU
    // strerror_r, which is safe on any thread, returns its text (in buffer or not).
    char buffer[256];
    const char* text = ::strerror_r(err, buffer, sizeof buffer);
    return FileError{action, path, QString::fromLocal8Bit(text), err};
}

}  // namespace orvex
