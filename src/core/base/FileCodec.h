#pragma once
// The bytes of the files the system writes (history.txt, config.ini) and their text.
//
// The files are GBK (code page 936). A character that GBK cannot hold (Hangul, emoji,
// most scripts beyond Chinese) is written in GB18030, the standard that extends GBK to
// all of Unicode with four-byte sequences; every GBK file therefore reads the same as
// before, and every domain keeps its own section ("한국.kr" is no longer "??.kr").
//
// These are plain text files that users open in an editor; a hand edit in another
// encoding, or a damaged file, must still come back byte for byte when the program
// rewrites the file around one changed line. So the lossless decode turns every byte
// that is not part of a character into a character of its own (U+DC00 + the byte, a
// lone low surrogate that no real text holds), which encodes back to that same byte.
//
// Line breaks, "=", "[" and blanks are single bytes that are never part of a character
// (the second and fourth bytes of a four-byte sequence are digits, the trail of a
// two-byte character is 0x40 or above), so the operations on lines, keys and headers
// can run on the bytes where a character begins.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace orvex {

// File bytes to text, losslessly; never fails. Bytes outside GBK and GB18030 become
// their escape characters.
QString DecodeFileBytes(const QByteArray& bytes);
// File bytes to text for reading values: as DecodeFileBytes, but a byte that is not
// part of a character becomes U+FFFD. Never fails.
QString DecodeFileText(const QByteArray& bytes);
// True when a character of the decoded text begins at byte pos (pos == size included).
bool IsCharBoundary(QByteArrayView bytes, qsizetype pos);
// Text to file bytes: GBK, GB18030 for what GBK cannot hold, escape characters back to
// their bytes. Only what neither can hold (a lone surrogate, a few characters whose
// GB18030 bytes GBK reads as another character) becomes "?". Never fails.
QByteArray EncodeFileText(const QString& text);

}  // namespace orvex
