#include "core/base/WholeNumber.h"

#include <algorithm>

namespace orvex {
namespace {

constexpr qint64 kLargest = qint64(1) << 53;

bool IsGroupSeparator(QChar c) {
    switch (c.unicode()) {
        case u',':
        case 0xFF0C:  // comma, full-width comma
        case u'.':
        case u'\'':
        case 0x2019:  // point, apostrophe, right single quote
        case u' ':
        case 0x00A0:  // blank, no-break space
        case 0x2009:
        case 0x202F:  // thin space, narrow no-break space
            return true;
        default:
            return false;
    }
}

bool IsBlankLike(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == 0x00A0 || u == 0x2009 || u == 0x202F;
}

bool IsDecimalPoint(QChar c) { return c == u'.' || c.unicode() == 0xFF0E; }

// 万 (and its traditional form) is 10^4, 亿 10^8.
int UnitPower(QChar c) {
    switch (c.unicode()) {
        case 0x4E07:
        case 0x842C:
            return 4;  // 万 萬
        case 0x4EBF:
        case 0x5104:
            return 8;  // 亿 億
        default:
            return 0;
    }
}

bool DigitAt(QStringView t, qsizetype i) { return i >= 0 && i < t.size() && DigitValue(t[i]) >= 0; }

// The run of digits at i: its end.
qsizetype RunEnd(QStringView t, qsizetype i) {
    while (DigitAt(t, i)) ++i;
    return i;
}

QString Ascii(QStringView t, qsizetype from, qsizetype to) {
    QString s;
    s.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) s += QChar(u'0' + DigitValue(t[i]));
    return s;
}

QString WithoutLeadingZeros(QString s) {
    qsizetype z = 0;
    while (z + 1 < s.size() && s[z] == u'0') ++z;
    return s.mid(z);
}

// whole + fraction (in ASCII digits) times 10^power, when that is a whole number.
std::optional<QString> Scaled(const QString& whole, QString fraction, int power) {
    if (fraction.size() > power) {
        for (qsizetype i = power; i < fraction.size(); ++i)
            if (fraction[i] != u'0') return std::nullopt;
        fraction.truncate(power);
    }
    return WithoutLeadingZeros(whole + fraction + QString(power - fraction.size(), u'0'));
}

// Two numbers in ASCII digits added.
QString Add(const QString& a, const QString& b) {
    QString out;
    int carry = 0;
    for (qsizetype i = a.size() - 1, j = b.size() - 1; i >= 0 || j >= 0 || carry; --i, --j) {
        const int d =
            (i >= 0 ? a[i].unicode() - u'0' : 0) + (j >= 0 ? b[j].unicode() - u'0' : 0) + carry;
        out.prepend(QChar(u'0' + d % 10));
        carry = d / 10;
    }
    return WithoutLeadingZeros(out);
}

// Digits and groups at pos, without units: the end, the ASCII digits, and whether a
// separator or point followed by a digit stands right after (the number is not whole).
struct Plain {
    qsizetype end;
    QString digits;
    QChar separator;  // null: no groups
};

Plain ReadPlain(QStringView t, qsizetype pos) {
    const qsizetype first = RunEnd(t, pos);
    Plain p{first, Ascii(t, pos, first), QChar()};
    // Groups: a first group of one to three digits, not "0", then one separator kind.
    if (first - pos > 3 || DigitValue(t[pos]) == 0) return p;
    qsizetype i = first;
    QChar separator;
    while (i < t.size() && IsGroupSeparator(t[i]) && (separator.isNull() || t[i] == separator)) {
        const qsizetype groupEnd = RunEnd(t, i + 1);
        if (groupEnd - (i + 1) != 3) break;
        separator = t[i];
        p.digits += Ascii(t, i + 1, groupEnd);
        i = groupEnd;
    }
    p.separator = separator;
    p.end = i;
    return p;
}

// After a number whose unit (10^power) ends before n.end: when the unit is 亿, a number
// of 万 right after it (at most four digits and 万, as in "1亿2345万") added to n. Only
// 亿 takes one.
void TakeWanAfterYi(QStringView t, int power, PrintedNumber& n) {
    if (power != 8 || !DigitAt(t, n.end)) return;
    const qsizetype wanEnd = RunEnd(t, n.end);
    if (wanEnd < t.size() && UnitPower(t[wanEnd]) == 4 && wanEnd - n.end <= 4) {
        n.digits = Add(n.digits, *Scaled(Ascii(t, n.end, wanEnd), QString(), 4));
        n.end = wanEnd + 1;
    }
}

}  // namespace

int DigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= 0xFF10 && u <= 0xFF19) return u - 0xFF10;
    return -1;
}

std::optional<PrintedNumber> ReadPrintedNumber(QStringView t, qsizetype pos) {
    if (!DigitAt(t, pos)) return std::nullopt;
    PrintedNumber n;
    n.begin = pos;
    const qsizetype run = RunEnd(t, pos);

    // A decimal part counts only before a unit: "1.2万", "3.5亿".
    if (run < t.size() && IsDecimalPoint(t[run]) && DigitAt(t, run + 1)) {
        const qsizetype fracEnd = RunEnd(t, run + 1);
        const int power = fracEnd < t.size() ? UnitPower(t[fracEnd]) : 0;
        if (power > 0) {
            const std::optional<QString> v =
                Scaled(WithoutLeadingZeros(Ascii(t, pos, run)), Ascii(t, run + 1, fracEnd), power);
            if (!v) return std::nullopt;
            n.digits = *v;
            n.end = fracEnd + 1;
            TakeWanAfterYi(t, power, n);
            n.whole = !DigitAt(t, n.end);
            return n;
        }
    }

    const Plain p = ReadPlain(t, pos);
    n.end = p.end;
    n.digits = WithoutLeadingZeros(p.digits);
    if (n.end < t.size()) {
        if (const int power = UnitPower(t[n.end])) {
            n.digits = *Scaled(n.digits, QString(), power);
            ++n.end;
            TakeWanAfterYi(t, power, n);
            n.whole = !DigitAt(t, n.end);
            return n;
        }
    }
    // What would make it a longer number: its own separator, or (ungrouped) a mark that
    // groups or points, before a digit. A blank before a digit only parts two numbers.
    bool continues = false;
    if (n.end + 1 < t.size() && DigitAt(t, n.end + 1)) {
        const QChar c = t[n.end];
        if (!p.separator.isNull())
            continues =
                c == p.separator || IsDecimalPoint(c) || (IsGroupSeparator(c) && !IsBlankLike(c));
        else
            continues = IsDecimalPoint(c) || (IsGroupSeparator(c) && !IsBlankLike(c));
    }
    n.whole = !DigitAt(t, n.end) && !continues;
    return n;
}

std::optional<qint64> DigitsValue(const QString& digits) {
    if (digits.isEmpty() || digits.size() > 16) return std::nullopt;
    const qint64 value = digits.toLongLong();
    if (value > kLargest) return std::nullopt;
    return value;
}

std::optional<QString> WholeNumberDigits(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (DigitValue(text[i]) >= 0) {
            if (const std::optional<PrintedNumber> n = ReadPrintedNumber(text, i)) return n->digits;
            // A decimal part that makes no whole number: its whole part.
            return WithoutLeadingZeros(Ascii(text, i, RunEnd(text, i)));
        }
    return std::nullopt;
}

std::optional<qint64> WholeNumber(QStringView text) {
    const std::optional<QString> digits = WholeNumberDigits(text);
    if (!digits) return std::nullopt;
    return DigitsValue(*digits);
}

}  // namespace orvex
