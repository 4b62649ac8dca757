#pragma once
// Our profile-file (INI) layer: "[section]" lines and "key=value" lines. Blanks around
// "=" and at both ends of a line are ignored; lines starting with ";" or "#" are
// comments; section and key names compare case-insensitively; the first matching key
// of the first matching section wins. Files are GBK; written files use CR LF.

#include <QString>
#include <optional>

namespace orvex {

// The value of key in section of the profile text, or std::nullopt when absent.
std::optional<QString> ProfileValue(const QString& text, const QString& section,
                                    const QString& key);

// The profile text with key in section set to value: the first such key line is
// replaced, a missing key is added at the end of its section, a missing section at
// the end of the text. Every other line stays as it was. Line breaks become CR LF.
QString WithProfileValue(const QString& text, const QString& section, const QString& key,
                         const QString& value);

// Reads path (GBK). std::nullopt when the file is missing, unreadable or has no such
// key/section.
std::optional<QString> ReadProfileString(const QString& path, const QString& section,
                                         const QString& key);

// Sets the key in the file, creating file, section or key as needed, with an atomic
// rewrite. A file that exists but cannot be read is not rewritten. Returns false on
// any failure; the old file then stays as it was.
bool WriteProfileString(const QString& path, const QString& section, const QString& key,
                        const QString& value);

}  // namespace orvex
