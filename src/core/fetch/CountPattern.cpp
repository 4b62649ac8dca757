#include "core/fetch/CountPattern.h"

#include <algorithm>

#include "core/base/MessageLanguage.h"
#include "core/base/WholeNumber.h"
#include "core/fetch/MarkerSearch.h"

namespace orvex {
namespace {

bool IsDigit(QChar c) { return DigitValue(c) >= 0; }

// What a printed number is made of: digits, group separators, points, 万 and 亿.
bool IsNumberChar(QChar c) {
    if (IsDigit(c)) return true;
    switch (c.unicode()) {
        case u',':
        case 0xFF0C:
        case u'.':
        case 0xFF0E:
        case u'\'':
        case 0x2019:
        case u' ':
        case 0x00A0:
        case 0x2009:
        case 0x202F:
        case 0x4E07:
        case 0x842C:
        case 0x4EBF:
        case 0x5104:
            return true;
        default:
            return false;
    }
}

// lit (folded, single blanks) at p of f: its end, or -1. A blank of lit matches any
// run of blanks or none.
qsizetype MatchForward(QStringView f, qsizetype p, QStringView lit) {
    for (QChar c : lit) {
        if (c == u' ') {
            while (p < f.size() && f[p] == u' ') ++p;
        } else if (p < f.size() && f[p] == c) {
            ++p;
        } else {
            return -1;
        }
    }
    return p;
}

qsizetype SkipBlanks(QStringView f, qsizetype p) {
    while (p < f.size() && f[p] == u' ') ++p;
    return p;
}

qsizetype SkipBlanksBack(QStringView f, qsizetype q) {
    while (q > 0 && f[q - 1] == u' ') --q;
    return q;
}

// The occurrences of lit in f, in order: the first piece is found fast, the rest checked.
template <typename F>
void ForEachOccurrence(QStringView f, QStringView lit, F&& found) {
    const qsizetype blank = lit.indexOf(u' ');
    const QStringView anchor = blank < 0 ? lit : lit.first(blank);
    for (qsizetype at = FindMarker(f, anchor, 0); at >= 0; at = FindMarker(f, anchor, at + 1)) {
        const qsizetype end = MatchForward(f, at, lit);
        if (end >= 0 && found(at, end)) return;
    }
}

// The whole number that ends exactly at q (blanks before q already skipped), starting
// at the first digit after a character that is no part of a number.
std::optional<PrintedNumber> NumberEndingAt(QStringView v, qsizetype q) {
    if (q <= 0 || !IsNumberChar(v[q - 1]) || v[q - 1] == u' ') return std::nullopt;
    qsizetype r = q;
    while (r > 0 && q - r < 64 && IsNumberChar(v[r - 1])) --r;
    while (r < q && !IsDigit(v[r])) ++r;
    if (r >= q) return std::nullopt;
    std::optional<PrintedNumber> n = ReadPrintedNumber(v, r);
    if (!n || !n->whole || n->end != q) return std::nullopt;
    return n;
}

NumberMatch MakeMatch(const VisibleText& page, const PrintedNumber& n) {
    NumberMatch m;
    m.begin = n.begin;
    m.end = n.end;
    m.printed = page.text.sliced(n.begin, n.end - n.begin);
    m.digits = n.digits;
    m.context = ContextAround(page, n.begin, n.end);
    return m;
}

}  // namespace

std::optional<CountPattern> ParseCountPattern(const QString& text, QString* problem) {
    auto fail = [problem](const QString& why) -> std::optional<CountPattern> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    const qsizetype at = text.indexOf(kNumberPlaceholder);
    if (at < 0) return fail(Message("pattern 中没有 {n}（{n} 表示要读取的数值）"));
    if (text.indexOf(kNumberPlaceholder, at + kNumberPlaceholder.size()) >= 0)
        return fail(Message("pattern 中只能有一个 {n}"));
    CountPattern p;
    p.text = text;
    p.before = FoldForMatch(QStringView(text).first(at));
    p.after = FoldForMatch(QStringView(text).sliced(at + kNumberPlaceholder.size()));
    if (p.before.isEmpty() && p.after.isEmpty())
        return fail(Message("pattern 中 {n} 的前后至少要有一段文字"));
    return p;
}

std::optional<NumberMatch> MatchCountPattern(const VisibleText& page, const CountPattern& pattern) {
    const QStringView f = page.folded;
    const QStringView v = page.text;
    std::optional<NumberMatch> match;
    if (!pattern.before.isEmpty()) {
        ForEachOccurrence(f, pattern.before, [&](qsizetype, qsizetype end) {
            const qsizetype p = SkipBlanks(f, end);
            if (p >= v.size() || !IsDigit(v[p])) return false;
            // The number must begin here, not inside a longer one the literal ends in.
            if (p == end && p > 0 && IsDigit(v[p - 1])) return false;
            const std::optional<PrintedNumber> n = ReadPrintedNumber(v, p);
            if (!n || !n->whole) return false;
            if (!pattern.after.isEmpty() &&
                MatchForward(f, SkipBlanks(f, n->end), pattern.after) < 0)
                return false;
            match = MakeMatch(page, *n);
            return true;
        });
        return match;
    }
    ForEachOccurrence(f, pattern.after, [&](qsizetype at, qsizetype) {
        const std::optional<PrintedNumber> n = NumberEndingAt(v, SkipBlanksBack(f, at));
        if (!n) return false;
        match = MakeMatch(page, *n);
        return true;
    });
    return match;
}

QString ContextAround(const VisibleText& page, qsizetype begin, qsizetype end) {
    const qsizetype from = std::max<qsizetype>(0, begin - 40);
    qsizetype to = std::min(page.text.size(), end + 40);
    QString c = page.text.sliced(from, to - from);
    // No half of a surrogate pair at either end.
    if (!c.isEmpty() && c.front().isLowSurrogate()) c.remove(0, 1);
    if (!c.isEmpty() && c.back().isHighSurrogate()) c.chop(1);
    return c.trimmed();
}

std::optional<CutFigure> ReadCutFigure(QStringView cut) {
    // A figure with its markup is a few hundred characters at most; a cut that ran on
    // into the page is no figure, whatever digits it holds.
    if (cut.size() > 4096) return std::nullopt;
    const VisibleText v = ExtractVisibleText(cut, true);
    const QString& t = v.text;
    std::optional<PrintedNumber> number;
    qsizetype words = 0;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t[i];
        if (IsDigit(c)) {
            if (number) return std::nullopt;  // a second number
            number = ReadPrintedNumber(t, i);
            if (!number || !number->whole) return std::nullopt;
            i = number->end;
            continue;
        }
        if (c == u'=' || c == u'|' || c == u'/' || c == u'<' || c == u'>' || c == u'\r' ||
            c == u'\n')
            return std::nullopt;
        if (c != u' ') ++words;
        ++i;
    }
    if (!number || words > 16) return std::nullopt;
    CutFigure figure;
    figure.shown = t;
    figure.shown.remove(u',');
    figure.printed = t.sliced(number->begin, number->end - number->begin);
    figure.digits = number->digits;
    return figure;
}

}  // namespace orvex
