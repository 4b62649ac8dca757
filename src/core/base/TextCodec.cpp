#include "core/base/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "core/base/FileCodec.h"

namespace orvex {
namespace {

// Qt's decoders keep an incomplete sequence at the end of the input as state for a
// next call that never comes, so a page cut off in the middle of a character would
// silently lose it. A line feed after the body is never part of a multi-byte
// sequence in GBK or UTF-8: it forces the pending bytes out as U+FFFD, and is then
// taken off again.
QString decodeWhole(QStringDecoder& decoder, const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QString text = decoder.decode(bytes);
    text += decoder.decode(QByteArrayView("\n", 1));
    text.chop(1);
    return text;
}

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

QString DecodeGbk(const QByteArray& bytes) {
    // Most files of the system are plain ASCII; skip ICU for them.
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    // ICU's GB2312 table lacks the GBK-only characters (镕, for one); the GBK table
    // is a superset, so pages that declare gb2312 decode with it too.
    QStringDecoder decoder("GBK");
    if (!decoder.isValid()) return QString::fromLatin1(bytes);
    return decodeWhole(decoder, bytes);
}

QByteArray EncodeGbk(const QString& text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return text.toLatin1();
    QStringEncoder encoder("GBK");
    if (!encoder.isValid()) return text.toLatin1();
    // ICU substitutes "?" (0x3F) for a character the table cannot hold.
    return encoder.encode(text);
}

QString DecodeUtf8(const QByteArray& bytes) {
    // Stateless: a sequence cut off by the end of the body comes out as U+FFFD at once
    // (the stateful decoder would hold it back and the line feed would not flush it).
    // A leading byte-order mark is dropped, invalid sequences become U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    return decodeWhole(decoder, bytes);
}

bool IsValidUtf8(const QByteArray& bytes) {
    // The rules of RFC 3629: no overlong forms, no surrogates, nothing beyond U+10FFFF,
    // no sequence cut off by the end.
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = d[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > n) return false;
        if (d[i + 1] < low || d[i + 1] > high) return false;
        for (int k = 2; k < length; ++k)
            if (d[i + k] < 0x80 || d[i + k] > 0xBF) return false;
        i += length;
    }
    return true;
}

QString DecodeUtf8OrGbk(const QByteArray& bytes) {
    if (IsValidUtf8(bytes)) return DecodeUtf8(bytes);
    return DecodeFileText(bytes);
}

}  // namespace orvex
