#pragma once
// Our profile-file (INI) layer: "[section]" lines and "key=value" lines. Blanks around
// "=" and at both ends of a line are ignored; lines starting with ";" or "#" are
// comments; section and key names compare case-insensitively; the first matching key
// of the first matching section wins.
//
// Files are GBK, with GB18030 for what GBK cannot hold (FileCodec); a file that begins
// with a UTF-8 byte-order mark is UTF-8 and stays so. A rewrite changes the one key
// line (or adds it) and keeps every other byte: other lines, their line breaks (a lone
// LF stays LF) and the byte-order mark. New lines take the break of the line they
// follow; a new file gets CR LF.

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/base/FileError.h"

namespace orvex {

// The value of key in section of the profile text, or std::nullopt when absent.
std::optional<QString> ProfileValue(const QString& text, const QString& section,
                                    const QString& key);

// The profile text with key in section set to value: the first such key line is
// replaced, a missing key is added at the end of its section, a missing section at
// the end of the text. Every other line stays as it was, with its line break. A name
// or value that cannot be written (a line break, "]" in the section, "=" in the key, a
// key that would read as a comment or header) leaves the text as it is.
QString WithProfileValue(const QString& text, const QString& section, const QString& key,
                         const QString& value);

// The same two on a file's bytes (byte-order mark included).
std::optional<QString> ProfileBytesValue(const QByteArray& bytes, const QString& section,
                                         const QString& key);
// std::nullopt for a name or value that cannot be written.
std::optional<QByteArray> WithProfileBytesValue(const QByteArray& bytes, const QString& section,
                                                const QString& key, const QString& value);

// Reads path: the value, or std::nullopt inside when the file, the section or the key
// is missing. An error (naming path and the reason) when the file exists but cannot
// be read, or is not a regular file.
FileValue<std::optional<QString>> ReadProfileString(const QString& path, const QString& section,
                                                    const QString& key);

// Sets the key in the file, creating file, section or key as needed, with an atomic
// rewrite, holding the lock of the file's directory (DataDirLock) from the read to the
// rename. A file that exists but cannot be read is not rewritten. On any failure the
// old file stays as it was and the error says why.
FileResult WriteProfileString(const QString& path, const QString& section, const QString& key,
                              const QString& value);

}  // namespace orvex
