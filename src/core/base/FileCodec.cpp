#include "core/base/FileCodec.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <vector>

namespace orvex {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // byte b (0x80..0xFF) <-> U+DC00 + b

bool isEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// GB18030 four-byte sequences: [81..FE] [30..39] [81..FE] [30..39], counted in order.
// The first 39420 of them (81 30 81 30 .. 84 31 A4 39) hold the characters of the
// Basic Multilingual Plane that two bytes do not, by a table; from 90 30 81 30 on they
// hold U+10000 .. U+10FFFF one after the other.
constexpr int kBmpFourByteCount = 39420;
constexpr int kSupplementaryIndex = 189000;  // the index of 90 30 81 30

bool isLead(uchar b) { return b >= 0x81 && b <= 0xFE; }
bool isDigit(uchar b) { return b >= 0x30 && b <= 0x39; }

int fourByteIndex(const uchar* d) {
    return (((d[0] - 0x81) * 10 + (d[1] - 0x30)) * 126 + (d[2] - 0x81)) * 10 + (d[3] - 0x30);
}

quint32 fourByteCode(int index) {
    const quint32 b4 = 0x30 + index % 10;
    index /= 10;
    const quint32 b3 = 0x81 + index % 126;
    index /= 126;
    const quint32 b2 = 0x30 + index % 10;
    index /= 10;
    const quint32 b1 = 0x81 + quint32(index);
    return b1 << 24 | b2 << 16 | b3 << 8 | b4;
}

// Only characters that decode from their bytes and encode back to the same bytes are
// taken, so that a decode followed by an encode can never change a byte. Two-byte
// characters are GBK's (so a GBK file reads exactly as GBK), four-byte ones GB18030's.
struct Tables {
    std::vector<char16_t> decode2 = std::vector<char16_t>(126 * 256, 0);  // 0: not a character
    std::vector<char16_t> decode4 =
        std::vector<char16_t>(kBmpFourByteCount, 0);  // 0: not a character
    std::vector<quint32> encode =
        std::vector<quint32>(65536, 0);  // 0: none; <= 0xFFFF two bytes, else four
    char16_t single80 = 0;               // what 0x80 alone is, if anything

    static int index2(uchar lead, uchar trail) { return (lead - 0x81) * 256 + trail; }
    bool claimed(char16_t c) const { return encode[c] != 0 || (single80 && c == single80); }
};

void addGbk(Tables& t) {
    QStringDecoder decoder("GBK");
    QStringEncoder encoder("GBK");
    if (!decoder.isValid() || !encoder.isValid()) return;  // every non-ASCII byte stays an escape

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
    if (qsizetype(candidates.size()) + 1 != pieces.size()) return;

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
    if (qsizetype(candidates.size()) + 1 != back.size()) return;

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
        t.decode2[size_t(Tables::index2(uchar(code >> 8), uchar(code & 0xFF)))] = c;
        t.encode[c] = code;
    }
    if (t.single80 && t.encode[t.single80]) t.single80 = 0;
}

// Every character of the Basic Multilingual Plane that GBK left out, in GB18030's
// four bytes (ICU's table). A character whose GB18030 form is two bytes that GBK reads
// as another character (a few radicals GBK has only in its private-use area) gets none.
void addGb18030(Tables& t) {
    QStringEncoder encoder("GB18030");
    QStringDecoder decoder("GB18030");
    if (!encoder.isValid() || !decoder.isValid()) return;

    QString chars;
    std::vector<char16_t> candidates;
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c) || t.claimed(char16_t(c))) continue;
        chars.append(QChar(char16_t(c))).append(u'\n');
        candidates.push_back(char16_t(c));
    }
    const QByteArray encodedAll = encoder.encode(chars);
    const QList<QByteArray> encoded = encodedAll.split('\n');
    if (qsizetype(candidates.size()) + 1 != encoded.size()) return;

    QByteArray codes;
    std::vector<std::pair<char16_t, int>> found;  // character, four-byte index
    for (qsizetype k = 0; k < qsizetype(candidates.size()); ++k) {
        const QByteArray& b = encoded[k];
        const uchar* d = reinterpret_cast<const uchar*>(b.constData());
        if (b.size() != 4 || !isLead(d[0]) || !isDigit(d[1]) || !isLead(d[2]) || !isDigit(d[3]))
            continue;
        const int index = fourByteIndex(d);
        if (index >= kBmpFourByteCount) continue;
        codes.append(b).append('\n');
        found.emplace_back(candidates[size_t(k)], index);
    }
    const QString decoded = decoder.decode(codes);
    const QList<QStringView> back = QStringView(decoded).split(u'\n');
    if (qsizetype(found.size()) + 1 != back.size()) return;
    for (qsizetype k = 0; k < qsizetype(found.size()); ++k) {
        const auto [c, index] = found[size_t(k)];
        if (back[k].size() != 1 || back[k][0].unicode() != c || t.decode4[size_t(index)]) continue;
        t.decode4[size_t(index)] = c;
        t.encode[c] = fourByteCode(index);
    }
}

const Tables& tables() {
    static const Tables t = [] {
        Tables built;
        addGbk(built);
        addGb18030(built);
        return built;
    }();
    return t;
}

// The character that begins at byte i (a lead byte): its length in bytes (0 when the
// byte begins none) and its UTF-16 units.
struct Char {
    int length = 0;
    char16_t units[2] = {0, 0};
    int count = 0;
};

Char charAt(const uchar* d, qsizetype size, qsizetype i, const Tables& t) {
    Char c;
    const uchar b = d[i];
    if (!isLead(b) || i + 1 >= size) return c;
    const uchar b2 = d[i + 1];
    if (!isDigit(b2)) {
        if (const char16_t u = t.decode2[size_t(Tables::index2(b, b2))]) c = {2, {u, 0}, 1};
        return c;
    }
    if (i + 3 >= size || !isLead(d[i + 2]) || !isDigit(d[i + 3])) return c;
    const int index = fourByteIndex(d + i);
    if (index < kBmpFourByteCount) {
        if (const char16_t u = t.decode4[size_t(index)]) c = {4, {u, 0}, 1};
    } else if (index >= kSupplementaryIndex) {
        const char32_t code = char32_t(index - kSupplementaryIndex) + 0x10000;
        if (code <= 0x10FFFF) c = {4, {QChar::highSurrogate(code), QChar::lowSurrogate(code)}, 2};
    }
    return c;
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

template <bool kLossless>
QString decode(const QByteArray& bytes) {
    const uchar* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (allAscii(bytes.constData(), size)) return QString::fromLatin1(bytes);

    const Tables& t = tables();
    QString text(size, Qt::Uninitialized);  // never more units than bytes
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < size;) {
        const uchar b = data[i];
        if (b < 0x80) {
            out[n++] = b;
            ++i;
            continue;
        }
        const Char c = charAt(data, size, i, t);
        if (c.length) {
            for (int k = 0; k < c.count; ++k) out[n++] = c.units[k];
            i += c.length;
            continue;
        }
        if (b == 0x80 && t.single80)
            out[n++] = t.single80;
        else
            out[n++] =
                kLossless ? char16_t(kEscapeBase + b) : char16_t(QChar::ReplacementCharacter);
        ++i;
    }
    text.truncate(n);
    return text;
}

}  // namespace

bool IsCharBoundary(QByteArrayView bytes, qsizetype pos) {
    const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype size = bytes.size();
    if (pos <= 0 || pos >= size) return pos == 0 || pos == size;
    // A byte below 0x80 that is no digit always ends a character (it is one, or the
    // trail of a two-byte one), so a character begins right after it; from there the
    // decoder's own steps lead to pos or past it.
    qsizetype i = pos;
    while (i > 0 && (data[i - 1] >= 0x80 || isDigit(data[i - 1]))) --i;
    const Tables& t = tables();
    while (i < pos) {
        const Char c = data[i] < 0x80 ? Char{} : charAt(data, size, i, t);
        i += c.length ? c.length : 1;
    }
    return i == pos;
}

int FileCharLength(QByteArrayView bytes, qsizetype pos) {
    const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
    if (data[pos] < 0x80) return 1;
    const Char c = charAt(data, bytes.size(), pos, tables());
    return c.length ? c.length : 1;
}

QString DecodeFileBytes(const QByteArray& bytes) { return decode<true>(bytes); }

QString DecodeFileText(const QByteArray& bytes) { return decode<false>(bytes); }

QByteArray EncodeFileText(const QString& text) {
    const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    if (allAscii(data, size)) return text.toLatin1();

    const Tables& t = tables();
    QByteArray bytes(size * 4, Qt::Uninitialized);
    char* out = bytes.data();
    qsizetype n = 0;
    auto put4 = [&](quint32 code) {
        out[n++] = char(code >> 24);
        out[n++] = char(code >> 16);
        out[n++] = char(code >> 8);
        out[n++] = char(code);
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c < 0x80) {
            out[n++] = char(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size &&
                   QChar::isLowSurrogate(data[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(c, data[i + 1]);
            put4(fourByteCode(int(code - 0x10000) + kSupplementaryIndex));
            ++i;
        } else if (isEscape(c)) {
            out[n++] = char(c - kEscapeBase);
        } else if (const quint32 code = t.encode[c]) {
            if (code > 0xFFFF) {
                put4(code);
            } else {
                out[n++] = char(code >> 8);
                out[n++] = char(code & 0xFF);
            }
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
