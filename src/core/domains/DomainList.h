#pragma once
// The saved domain list: key "url" of section "section" of config.ini in the data
// directory, the domains joined by ",".

#include <QString>
#include <QStringList>
#include <optional>

#include "core/base/FileError.h"

namespace orvex {

QString ConfigPath(const QString& dataDir);  // dataDir + "/config.ini"

// The stored value (the whole value; no 254-byte cut), "" when the file, section or key
// is missing; an error when config.ini exists but cannot be read (or is no regular file).
FileValue<QString> ReadDomainListFile(const QString& dataDir);
// The same, "" on an error too.
QString ReadDomainListValue(const QString& dataDir);
// The value split at every ","; pieces unchanged; the empty value gives no entries.
QStringList SplitDomainList(const QString& value);
// SplitDomainList(ReadDomainListValue(dataDir)).
QStringList ReadDomainList(const QString& dataDir);

// The save of the domain list window on editor text. Editor line breaks are CR LF
// (a lone LF counts too). nullopt when the text is exactly empty ("地址不能为空");
// otherwise the joined value: untrimmed non-blank lines joined by ",".
std::optional<QString> JoinEditorText(const QString& editorText);
// The editor text for a stored value: every "," becomes CR LF.
QString EditorTextForValue(const QString& value);
// Writes the value: an atomic rewrite of config.ini under the data directory's lock,
// every other byte of the file unchanged. The error (file and reason) on failure.
FileResult WriteDomainListValue(const QString& dataDir, const QString& value);

}  // namespace orvex
