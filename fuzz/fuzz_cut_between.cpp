// CutBetween (the cut of the detail query and the weight tool) on arbitrary texts,
// markers and occurrence numbers, compared with the same rule written as a split; and
// the number reading (PlainNumber) with the multiplication on its digits
// (MultiplyPlainNumber), compared with a multiplication done on a digit vector.
//
// Input: text \0 start \0 end \0 k (first byte, -2 .. 253) \0 factor (first byte % 16).

#include <optional>
#include <vector>

#include "FuzzInput.h"
#include "core/fetch/BoundedValue.h"
#include "core/probes/CutBetween.h"

namespace {

using orvex::fuzz::Check;

std::optional<QString> SplitCut(const QString& text, const QString& start, const QString& end,
                                int k) {
    if (k < 0) return std::nullopt;
    // An empty start occurs nowhere: the whole text is piece 0.
    const QStringList pieces = start.isEmpty() ? QStringList{text} : text.split(start);
    if (k >= pieces.size()) return std::nullopt;
    QString piece = pieces[k];
    if (piece.isEmpty()) return std::nullopt;
    if (!end.isEmpty()) {
        const qsizetype e = piece.indexOf(end);
        if (e >= 0) piece.truncate(e);
    }
    return orvex::BoundValue(piece);  // a value is bounded before anything shows it
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// sign, integer digits, fraction digits of a plain number; false when it is not one.
bool Parts(const QString& plain, bool& negative, QString& whole, QString& fraction) {
    QString s = plain;
    negative = s.startsWith(u'-');
    if (negative) s.remove(0, 1);
    const qsizetype dot = s.indexOf(u'.');
    whole = dot < 0 ? s : s.left(dot);
    fraction = dot < 0 ? QString() : s.mid(dot + 1);
    const QString digits = whole + fraction;
    for (QChar c : digits)
        if (!IsDigit(c)) return false;
    return !digits.isEmpty();
}

QString Multiplied(const QString& plain, int factor) {
    bool negative = false;
    QString whole, fraction;
    if (!Parts(plain, negative, whole, fraction)) return QStringLiteral("<not plain>");
    std::vector<int> digits;  // least significant first
    const QString all = whole + fraction;
    for (qsizetype i = all.size() - 1; i >= 0; --i) digits.push_back(all[i].unicode() - u'0');
    int carry = 0;
    for (int& d : digits) {
        const int v = d * factor + carry;
        d = v % 10;
        carry = v / 10;
    }
    while (carry) {
        digits.push_back(carry % 10);
        carry /= 10;
    }
    while (digits.size() <= std::size_t(fraction.size())) digits.push_back(0);
    QString w, f;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const QChar c(u'0' + char16_t(digits[i]));
        if (i < std::size_t(fraction.size()))
            f.prepend(c);
        else
            w.prepend(c);
    }
    while (w.size() > 1 && w.startsWith(u'0')) w.remove(0, 1);
    while (f.endsWith(u'0')) f.chop(1);
    QString out = f.isEmpty() ? w : w + u'.' + f;
    const bool zero = out == QStringLiteral("0");
    return negative && !zero ? u'-' + out : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString text = in.text(0);
    const QString start = in.text(1);
    const QString end = in.text(2);
    const int k = in.number(3) - 2;
    const int factor = in.number(4) % 16;

    const std::optional<QString> cut = orvex::CutBetween(text, start, end, k);
    const std::optional<QString> plain = SplitCut(text, start, end, k);
    Check(cut == plain, "CutBetween differs from the split rule",
          {text, start, end, QString::number(k), cut.value_or(QStringLiteral("<none>")),
           plain.value_or(QStringLiteral("<none>"))});

    for (const QString& candidate : {text, start, end}) {
        const std::optional<QString> number = orvex::PlainNumber(candidate);
        if (!number) continue;
        bool negative = false;
        QString whole, fraction;
        Check(Parts(*number, negative, whole, fraction),
              "PlainNumber gives a text that is no plain number", {candidate, *number});
        // Only the blanks, the commas and a "+" go; the digits stay as they were.
        QString digits;
        for (QChar c : candidate)
            if (IsDigit(c)) digits += c;
        Check(digits == QString(whole + fraction), "PlainNumber changes the digits",
              {candidate, *number});
        const QString product = orvex::MultiplyPlainNumber(*number, factor);
        const QString expected = Multiplied(*number, factor);
        Check(product == expected ||
                  (expected == QStringLiteral("0") && product == QStringLiteral("-0")),
              "MultiplyPlainNumber differs from the digit multiplication",
              {candidate, *number, QString::number(factor), product, expected});
    }
    return 0;
}
