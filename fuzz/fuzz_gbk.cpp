// The byte-to-text conversions on arbitrary bytes: GBK for pages and config.ini
// (DecodeGbk, EncodeGbk), the files' lossless GBK and GB18030 (DecodeFileBytes,
// EncodeFileText, IsCharBoundary), UTF-8 pages (DecodeUtf8) and the fetcher's
// choice between them (BytesToText).
//
// Invariants: the history file's bytes come back byte for byte; a character begins
// exactly where the decoder starts one; a GBK text encodes and decodes to itself,
// except that what GBK cannot hold (U+FFFD among it) becomes "?"; UTF-8 input decodes
// as Qt's own decoder does (one leading byte-order mark dropped).

#include "FuzzInput.h"
#include "core/base/FileCodec.h"
#include "core/base/TextCodec.h"
#include "core/fetch/Fetch.h"

namespace {

using orvex::fuzz::Check;

QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The history file: lossless.
    const QString history = orvex::DecodeFileBytes(bytes);
    Check(orvex::EncodeFileText(history) == bytes, "history bytes do not come back", {Hex(bytes)});
    // Boundaries: walk the text and count the bytes each character takes (a character
    // beyond the BMP is two units of the text and four bytes).
    qsizetype pos = 0;
    for (qsizetype i = 0; i < history.size(); ++i) {
        Check(orvex::IsCharBoundary(bytes, pos), "no boundary where a character begins",
              {Hex(bytes), QString::number(pos)});
        const bool pair = history[i].isHighSurrogate() && i + 1 < history.size() &&
                          history[i + 1].isLowSurrogate();
        const qsizetype width = orvex::EncodeFileText(history.mid(i, pair ? 2 : 1)).size();
        if (pair) ++i;
        for (qsizetype inside = 1; inside < width; ++inside)
            Check(!orvex::IsCharBoundary(bytes, pos + inside), "a boundary inside a character",
                  {Hex(bytes), QString::number(pos + inside)});
        pos += width;
    }
    Check(pos == bytes.size(), "the characters do not cover the bytes", {Hex(bytes)});
    Check(orvex::IsCharBoundary(bytes, bytes.size()), "no boundary at the end", {Hex(bytes)});

    // GBK pages and settings.
    const QString gbk = orvex::DecodeGbk(bytes);
    const QByteArray encoded = orvex::EncodeGbk(gbk);
    QString expected = orvex::DecodeGbk(encoded);
    QString plain = gbk;
    plain.replace(QChar::ReplacementCharacter, u'?');
    Check(expected == plain || expected.size() == plain.size(),
          "GBK text does not encode and decode to itself", {Hex(bytes), gbk, expected});
    for (qsizetype i = 0; i < plain.size() && i < expected.size(); ++i)
        if (expected[i] != plain[i])
            Check(expected[i] == u'?', "a GBK character changed into another one",
                  {Hex(bytes), QString(plain[i]), QString(expected[i])});

    // UTF-8 pages.
    const QString utf8 = orvex::DecodeUtf8(bytes);
    // QString::fromUtf8 drops one leading byte-order mark too; a second one is text.
    Check(utf8 == QString::fromUtf8(bytes), "DecodeUtf8 differs from Qt's UTF-8 decoder",
          {Hex(bytes), utf8, QString::fromUtf8(bytes)});

    Check(orvex::BytesToText(bytes, QStringLiteral("gb2312")) == gbk,
          "BytesToText gb2312 is not DecodeGbk");
    Check(orvex::BytesToText(bytes, QStringLiteral("UTF-8")) == utf8,
          "BytesToText UTF-8 is not DecodeUtf8");
    Check(!orvex::BytesToText(bytes, QStringLiteral("latin9")).has_value(),
          "BytesToText knows a character set it should not");
    return 0;
}
