#include "core/probes/CutBetween.h"

#include <QChar>

namespace orvex {

std::optional<QString> CutBetween(QStringView text, QStringView start, QStringView end, int k,
                                  qsizetype maxLength) {
    if (k < 0) return std::nullopt;
    // Piece k starts after the k-th occurrence; piece 0 at the beginning of the text.
    qsizetype pieceStart = 0;
    if (k > 0) {
        if (start.isEmpty()) return std::nullopt;
        qsizetype from = 0;
        for (int i = 0; i < k; ++i) {
            const qsizetype at = text.indexOf(start, from);
            if (at < 0) return std::nullopt;
            from = at + start.size();
        }
        pieceStart = from;
    }
    qsizetype pieceEnd = start.isEmpty() ? -1 : text.indexOf(start, pieceStart);
    if (pieceEnd < 0) pieceEnd = text.size();
    if (pieceEnd == pieceStart) return std::nullopt;

    const QStringView piece = text.sliced(pieceStart, pieceEnd - pieceStart);
    if (end.isEmpty()) return BoundText(piece, maxLength);
    const qsizetype cut = piece.indexOf(end);
    return BoundText(cut < 0 ? piece : piece.first(cut), maxLength);
}

std::optional<QString> PlainNumber(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    QString out;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        if (t[i] == u'-') out += u'-';
        ++i;
    }
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    bool intDigits = false;
    // Integer part: a comma only between two digits.
    while (i < t.size()) {
        const QChar c = t[i];
        if (isDigit(c)) {
            out += c;
            intDigits = true;
        } else if (c == u',' && intDigits && i + 1 < t.size() && isDigit(t[i + 1])) {
            // a digit-group comma
        } else {
            break;
        }
        ++i;
    }
    bool fracDigits = false;
    if (i < t.size() && t[i] == u'.') {
        out += u'.';
        ++i;
        while (i < t.size() && isDigit(t[i])) {
            out += t[i];
            fracDigits = true;
            ++i;
        }
    }
    if (i != t.size() || (!intDigits && !fracDigits)) return std::nullopt;
    return out;
}

QString MultiplyPlainNumber(const QString& plain, int factor) {
    QString digits = plain;
    bool negative = false;
    if (digits.startsWith(u'-')) {
        negative = true;
        digits.remove(0, 1);
    }
    if (factor < 0) {
        negative = !negative;
        factor = -factor;
    }
    qsizetype fractionDigits = 0;
    if (const qsizetype dot = digits.indexOf(u'.'); dot >= 0) {
        fractionDigits = digits.size() - dot - 1;
        digits.remove(dot, 1);
    }
    // Schoolbook multiplication from the last digit.
    QString product;
    long long carry = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const long long v = (digits[i].unicode() - u'0') * static_cast<long long>(factor) + carry;
        product.prepend(QChar(u'0' + char16_t(v % 10)));
        carry = v / 10;
    }
    while (carry > 0) {
        product.prepend(QChar(u'0' + char16_t(carry % 10)));
        carry /= 10;
    }
    while (product.size() <= fractionDigits) product.prepend(u'0');
    if (fractionDigits > 0) {
        product.insert(product.size() - fractionDigits, u'.');
        while (product.endsWith(u'0')) product.chop(1);
        if (product.endsWith(u'.')) product.chop(1);
    }
    while (product.size() > 1 && product.startsWith(u'0') && product[1] != u'.')
        product.remove(0, 1);
    const bool zero = product.count(u'0') + product.count(u'.') == product.size();
    return (negative && !zero) ? u'-' + product : product;
}

}  // namespace orvex
