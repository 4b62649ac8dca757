#pragma once
// Bytes to text in the character sets that pages and hand-written files name or use:
// gb2312 (decoded with the GBK table, its superset) and UTF-8. The fetcher's
// BytesToText picks one of these by a page's declared name. The encoding of the files
// the program itself writes (GBK, GB18030 beyond it) is FileCodec's.

#include <QByteArray>
#include <QString>

namespace orvex {

// GBK bytes to text; invalid sequences become U+FFFD. Never fails.
QString DecodeGbk(const QByteArray& bytes);
// Text to GBK bytes; a character GBK cannot hold becomes "?". Never fails.
QByteArray EncodeGbk(const QString& text);
// UTF-8 bytes to text; a leading byte-order mark is dropped, invalid sequences
// become U+FFFD. Never fails.
QString DecodeUtf8(const QByteArray& bytes);
// True when bytes are valid UTF-8 (the empty text and plain ASCII included).
bool IsValidUtf8(const QByteArray& bytes);
// A file that people write (endpoints.ini, probes.ini, the editor text of "domains
// save FILE"): UTF-8 when its bytes are valid UTF-8, otherwise GBK (read as GB18030,
// which decodes every GBK byte the same). A leading UTF-8 byte-order mark is dropped.
QString DecodeUtf8OrGbk(const QByteArray& bytes);

}  // namespace orvex
