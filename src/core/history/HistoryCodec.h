#pragma once
// The bytes of history.txt and its text. The file is GBK (code page 936), but it is a
// plain text file that users open in an editor; a hand edit in another encoding, or a
// damaged file, must still come back byte for byte when the program rewrites the file
// around one changed line. So every byte that is not part of a GBK character decodes to
// a character of its own (U+DC00 + the byte, a lone low surrogate that no real text
// holds) and encodes back to that same byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace orvex {

// GBK bytes to text; never fails. Bytes outside GBK become their escape characters.
QString DecodeHistoryBytes(const QByteArray& bytes);
// True when a character of the decoded text begins at byte pos (pos == size included).
// Line breaks are single bytes, never parts of a character, so the text's operations on
// lines, keys and headers can run on the bytes where this holds.
bool IsCharBoundary(QByteArrayView bytes, qsizetype pos);
// Text to GBK bytes; escape characters become their bytes again, a character that GBK
// cannot hold becomes "?". Never fails.
QByteArray EncodeHistoryText(const QString& text);

}  // namespace orvex
