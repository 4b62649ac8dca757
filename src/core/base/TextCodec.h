#pragma once
// Bytes to text and back for the files and pages of this system. GBK (code page 936)
// is the system's 8-bit code page: config.ini and history.txt are GBK on disk.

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

}  // namespace orvex
