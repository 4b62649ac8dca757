#include "core/history/HistoryCodec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <vector>

namespace orvex {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;   // byte b (0x80..0xFF) <-> U+DC00 + b

bool isEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// GBK double-byte characters: lead 0x81..0xFE, trail 0x40..0xFE without 0x7F. Only
// pairs that decode to one character and encode back to the same two bytes are taken,
// so that a decode followed by an encode can never change a byte.
struct GbkTables {
    std::vector<char16_t> decode = std::vector<char16_t>(126 * 256, 0);   // 0: not a character
    std::vector<quint16> encode = std::vector<quint16>(65536, 0);          // 0: not in GBK
    char16_t single80 = 0;                                                 // what 0x80 alone is, if anything

    static int index(uchar lead, uchar trail) { return (lead - 0x81) * 256 + trail; }
};

GbkTables buildTables() {
    GbkTables t;
    QStringDecoder decoder("GBK");
    QStringEncoder encoder("GBK");
    if (!decoder.isValid() || !encoder.isValid()) return t;   // every non-ASCII byte stays an escape

    // One decode and one encode of all candidates, each followed by a line feed: a line
    // feed is never part of a GBK character, so it keeps the candidates apart even
    // where one of them is not a character.
    QByteArray pairs;
    std::vector<quint16> candidates;
    pairs.reserve(126 * 190 * 3 + 2);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            pairs.append(char(lead)).append(char(trail)).append('\n');
            candidates.push_back(quint16(lead << 8 | trail));
        }
    }
    pairs.append("\x80\n");
    candidates.push_back(0x80);

    const QString decoded = decoder.decode(pairs);
    const QList<QStringView> pieces = QStringView(decoded).split(u'\n');
    if (qsizetype(candidates.size()) + 1 != pieces.size()) return t;

    QString chars;
    chars.reserve(qsizetype(candidates.size()) * 2);
    for (qsizetype k = 0; k < qsizetype(candidates.size()); ++k) {
        const QStringView piece = pieces[k];
        const bool one = piece.size() == 1 && piece[0] != QChar::ReplacementCharacter &&
                         !piece[0].isSurrogate() && piece[0].unicode() >= 0x80;
        chars.append(one ? piece[0] : QChar(u'?')).append(u'\n');
    }
    const QByteArray encoded = encoder.encode(chars);
    const QList<QByteArray> back = encoded.split('\n');
    if (qsizetype(candidates.size()) + 1 != back.size()) return t;

    for (qsizetype k = 0; k < qsizetype(candidates.size()); ++k) {
        const char16_t c = chars[2 * k].unicode();
        if (c == u'?') continue;
        const quint16 code = candidates[size_t(k)];
        const QByteArray& bytes = back[k];
        if (code == 0x80) {
            if (bytes.size() == 1 && uchar(bytes[0]) == 0x80 && t.encode[c] == 0) t.single80 = c;
            continue;
        }
        if (bytes.size() != 2 || uchar(bytes[0]) != (code >> 8) || uchar(bytes[1]) != (code & 0xFF))
            continue;
        t.decode[size_t(GbkTables::index(uchar(code >> 8), uchar(code & 0xFF)))] = c;
        t.encode[c] = code;
    }
    if (t.single80 && t.encode[t.single80]) t.single80 = 0;
    return t;
}

const GbkTables& tables() {
    static const GbkTables t = buildTables();
    return t;
}

// Eight bytes (or four characters) at a time: the history is mostly ASCII and many
// megabytes long.
bool allAscii(const char* data, qsizetype size) {
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < size; ++i)
        if (uchar(data[i]) >= 0x80) return false;
    return true;
}

bool allAscii(const char16_t* data, qsizetype size) {
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        if (word & 0xFF80FF80FF80FF80ULL) return false;
    }
    for (; i < size; ++i)
        if (data[i] >= 0x80) return false;
    return true;
}

}  // namespace

bool IsCharBoundary(QByteArrayView bytes, qsizetype pos) {
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    if (pos <= 0 || pos >= size) return pos == 0 || pos == size;
    // An ASCII byte is never the first byte of a pair, so a character always begins
    // right after one; from there the decoder's own steps lead to pos or past it.
    qsizetype i = pos;
    while (i > 0 && uchar(data[i - 1]) >= 0x80) --i;
    const GbkTables& t = tables();
    while (i < pos) {
        const uchar b = uchar(data[i]);
        const bool pair = b >= 0x81 && b <= 0xFE && i + 1 < size &&
                          t.decode[size_t(GbkTables::index(b, uchar(data[i + 1])))] != 0;
        i += pair ? 2 : 1;
    }
    return i == pos;
}

QString DecodeHistoryBytes(const QByteArray& bytes) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    if (allAscii(data, size)) return QString::fromLatin1(bytes);

    const GbkTables& t = tables();
    QString text(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size;) {
        const uchar b = uchar(data[i]);
        if (b < 0x80) {
            out[n++] = b;
            ++i;
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && i + 1 < size) {
            const char16_t c = t.decode[size_t(GbkTables::index(b, uchar(data[i + 1])))];
            if (c) {
                out[n++] = c;
                i += 2;
                continue;
            }
        }
        out[n++] = (b == 0x80 && t.single80) ? t.single80 : char16_t(kEscapeBase + b);
        ++i;
    }
    text.truncate(n);
    return text;
}

QByteArray EncodeHistoryText(const QString& text) {
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    if (allAscii(data, size)) return text.toLatin1();

    const GbkTables& t = tables();
    QByteArray bytes(size * 2, Qt::Uninitialized);
    char* out = bytes.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c < 0x80) {
            out[n++] = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            // A character beyond the BMP: GBK has none of them.
            out[n++] = '?';
            ++i;
        } else if (isEscape(c)) {
            out[n++] = char(c - kEscapeBase);
        } else if (const quint16 code = t.encode[c]) {
            out[n++] = char(code >> 8);
            out[n++] = char(code & 0xFF);
        } else if (c == t.single80 && c) {
            out[n++] = char(0x80);
        } else {
            out[n++] = '?';
        }
    }
    bytes.truncate(n);
    return bytes;
}

}  // namespace orvex
