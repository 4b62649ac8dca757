// The doctor's proposals: numbers of a page next to the words with which result pages
// count their results, each with the shortest pattern that reads it first.

#include <algorithm>

#include "core/base/WholeNumber.h"
#include "core/fetch/CountPattern.h"
#include "core/fetch/MarkerSearch.h"

namespace orvex {
namespace {

struct Word {
    const char16_t* text;  // folded
    int score;
};

// Right after the number: what counts results. The longer wordings first.
constexpr Word kAfter[] = {
    {u"条相关结果", 12},
    {u"个相关结果", 12},
    {u"篇相关网页", 12},
    {u"个相关网页", 12},
    {u"条结果", 12},
    {u"个结果", 12},
    {u"项结果", 11},
    {u"个网页", 11},
    {u"篇网页", 10},
    {u"条网页", 10},
    {u"search results", 12},
    {u"results", 12},
    {u"result", 8},
    {u"ergebnisse", 12},
    {u"treffer", 10},
    {u"résultats", 12},
    {u"resultados", 12},
    {u"risultati", 12},
    {u"resultaten", 12},
    {u"результатов", 12},
    {u"件の検索結果", 12},
    {u"hits", 8},
    // One character alone counts many things besides results ("14条回复").
    {u"条", 5},
    {u"个", 5},
    {u"篇", 5},
    {u"件", 5},
    {u"项", 4},
};

// Right after the number: what makes it no count.
constexpr const char16_t* kNotCount[] = {
    u"年",      u"月",       u"日",       u"秒",       u"分钟", u"小时", u"天", u"%",
    u"％",      u"号",       u"次",       u"元",       u"岁",   u"kb",   u"mb", u"px",
    u"seconds", u"sekunden", u"secondes", u"segundos", u":",    u"：",
};

// Right before it (blanks skipped).
constexpr Word kBefore[] = {
    {u"约", 4},
    {u"共", 4},
    {u"找到", 4},
    {u"约有", 4},
    {u"共有", 4},
    {u"获得", 3},
    {u"收录", 3},
    {u"about", 4},
    {u"ungefähr", 4},
    {u"environ", 4},
    {u"aproximadamente", 4},
    {u"circa", 4},
    {u"около", 4},
    {u"約", 4},
    {u"of", 2},
};

// Within a few characters before it.
constexpr const char16_t* kNear[] = {u"结果", u"网页", u"收录", u"找到"};

bool IsDigit(QChar c) { return DigitValue(c) >= 0; }

bool StartsAt(QStringView f, qsizetype p, const char16_t* w) {
    const QStringView word(w);
    return p + word.size() <= f.size() && f.sliced(p, word.size()) == word;
}

bool EndsAt(QStringView f, qsizetype q, const char16_t* w) {
    const QStringView word(w);
    return q - word.size() >= 0 && f.sliced(q - word.size(), word.size()) == word;
}

bool IsLatinLetter(QChar c) { return c.unicode() < 0x250 && c.isLetter(); }

// Characters a literal of a proposal stops at.
bool IsStop(QChar c) {
    if (c == u' ' || IsDigit(c)) return true;
    switch (c.unicode()) {
        case u',':
        case u'.':
        case u';':
        case u':':
        case u'|':
        case u'(':
        case u')':
        case u'[':
        case u']':
        case u'"':
        case u'\'':
        case u'<':
        case u'>':
        case u'/':
        case u'=':
        case u'!':
        case u'?':
        case 0xFF0C:
        case 0x3002:
        case 0x3001:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF08:
        case 0xFF09:
        case 0x300A:
        case 0x300B:
        case 0x201C:
        case 0x201D:
        case 0x00B7:
        case 0x203A:
        case 0x2039:
        case 0x00BB:
        case 0x00AB:
        case 0xFF01:
        case 0xFF1F:
            return true;
        default:
            return c.isSpace();
    }
}

QString PatternText(QString text) {
    for (QChar& c : text)
        if (c.isSpace()) c = u' ';
    text = text.simplified();
    if (text.startsWith(u' ') || text.endsWith(u' ')) text = u'"' + text + u'"';
    return text;
}

struct Candidate {
    PrintedNumber number;
    int score = 0;
    qsizetype afterEnd = -1;  // the end of the count word after it, when there is one
    bool strongAfter = false;
};

// The literal texts before the number a proposal may use, shortest first: the word or
// run of characters right before it, then longer.
std::vector<QString> BeforeTexts(const QString& v, qsizetype begin) {
    std::vector<QString> out;
    qsizetype q = begin;
    while (q > 0 && v[q - 1].isSpace()) --q;
    const bool blank = q < begin;
    qsizetype r = q;
    if (r > 0 && IsLatinLetter(v[r - 1])) {
        while (r > 0 && IsLatinLetter(v[r - 1])) --r;
        if (r < q) out.push_back(v.sliced(r, q - r) + (blank ? QStringLiteral(" ") : QString()));
        // and the word before it
        qsizetype s = r;
        while (s > 0 && v[s - 1] == u' ') --s;
        qsizetype t = s;
        while (t > 0 && IsLatinLetter(v[t - 1])) --t;
        if (t < s && s < r)
            out.push_back(v.sliced(t, q - t) + (blank ? QStringLiteral(" ") : QString()));
        return out;
    }
    for (const qsizetype len : {1, 3, 6, 10}) {
        qsizetype s = q;
        while (s > 0 && q - s < len && !IsStop(v[s - 1])) --s;
        if (s < q) {
            QString text = v.sliced(s, q - s) + (blank ? QStringLiteral(" ") : QString());
            if (out.empty() || out.back() != text) out.push_back(text);
        }
    }
    return out;
}

std::optional<QString> ReadingPattern(const VisibleText& page, const Candidate& c) {
    const QString& v = page.text;
    QString after;
    if (c.afterEnd > c.number.end) after = v.sliced(c.number.end, c.afterEnd - c.number.end);
    std::vector<QString> befores;
    if (c.strongAfter) befores.push_back(QString());
    for (const QString& b : BeforeTexts(v, c.number.begin)) befores.push_back(b);
    for (const QString& before : befores) {
        const QString text = PatternText(before + QStringLiteral("{n}") + after);
        const std::optional<CountPattern> p =
            ParseCountPattern(text.startsWith(u'"') ? text.mid(1, text.size() - 2) : text);
        if (!p) continue;
        const std::optional<NumberMatch> m = MatchCountPattern(page, *p);
        if (m && m->begin == c.number.begin) return text;
    }
    return std::nullopt;
}

}  // namespace

QString CountWordContext(const VisibleText& page) {
    static const char16_t* const kWords[] = {u"结果",       u"网页",      u"收录",      u"results",
                                             u"ergebnisse", u"résultats", u"resultados"};
    qsizetype best = -1;
    qsizetype length = 0;
    for (const char16_t* w : kWords) {
        const QStringView word(w);
        const qsizetype at = FindMarker(page.folded, word);
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            length = word.size();
        }
    }
    return best < 0 ? QString() : ContextAround(page, best, best + length);
}

std::vector<PatternProposal> ProposeCountPatterns(const VisibleText& page, std::size_t limit) {
    const QString& v = page.text;
    const QStringView f = page.folded;
    std::vector<Candidate> candidates;
    for (qsizetype i = 0; i < v.size(); ++i) {
        if (!IsDigit(v[i])) continue;
        // Only where a number begins: not inside one, not after "1-" or "10:".
        if (i > 0 && (IsDigit(v[i - 1]) || v[i - 1] == u'-' || v[i - 1] == u':' ||
                      v[i - 1] == u'.' || v[i - 1] == u',')) {
            while (i < v.size() && IsDigit(v[i])) ++i;
            continue;
        }
        const std::optional<PrintedNumber> n = ReadPrintedNumber(v, i);
        if (!n) continue;
        const qsizetype next = n->end;
        if (!n->whole) {
            i = next;
            continue;
        }
        Candidate c;
        c.number = *n;
        qsizetype p = next;
        while (p < f.size() && f[p] == u' ') ++p;
        bool no = false;
        for (const char16_t* w : kNotCount) no = no || StartsAt(f, p, w);
        if (no || (p < f.size() && p == next && f[p] == u'-')) {
            i = next - 1;
            continue;
        }
        for (const Word& w : kAfter) {
            if (StartsAt(f, p, w.text)) {
                c.score += w.score;
                c.afterEnd = p + QStringView(w.text).size();
                c.strongAfter = w.score >= 8;
                break;
            }
        }
        qsizetype q = n->begin;
        while (q > 0 && f[q - 1] == u' ') --q;
        for (const Word& w : kBefore) {
            if (EndsAt(f, q, w.text)) {
                c.score += w.score;
                break;
            }
        }
        const qsizetype from = std::max<qsizetype>(0, q - 10);
        for (const char16_t* w : kNear)
            if (f.sliced(from, q - from).contains(QStringView(w))) {
                c.score += 3;
                break;
            }
        if (c.afterEnd >= 0 && c.score >= 8) candidates.push_back(c);
        i = next - 1;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.score != b.score) return a.score > b.score;
                         if (a.number.digits.size() != b.number.digits.size())
                             return a.number.digits.size() > b.number.digits.size();
                         return a.number.digits > b.number.digits;
                     });
    std::vector<PatternProposal> out;
    // Each try matches patterns over the whole page: a page of thousands of numbers
    // beside count words gets a few dozen tries, not thousands.
    std::size_t tries = 0;
    for (const Candidate& c : candidates) {
        if (out.size() >= limit || ++tries > 4 * limit + 20) break;
        const std::optional<QString> pattern = ReadingPattern(page, c);
        if (!pattern) continue;
        if (std::any_of(out.begin(), out.end(),
                        [&](const PatternProposal& p) { return p.pattern == *pattern; }))
            continue;
        PatternProposal p;
        p.pattern = *pattern;
        p.printed = v.sliced(c.number.begin, c.number.end - c.number.begin);
        p.digits = c.number.digits;
        p.context = ContextAround(page, c.number.begin, c.number.end);
        p.score = c.score;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace orvex
