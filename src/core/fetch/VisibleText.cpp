#include "core/fetch/VisibleText.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/fetch/MarkerSearch.h"

namespace orvex {
namespace {

bool IsAsciiSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsNameChar(char16_t c) { return IsAsciiLetter(c) || (c >= u'0' && c <= u'9'); }
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// The space characters beyond ASCII (QChar::isSpace, without a table lookup per
// Chinese character).
bool IsWideSpace(char16_t u) {
    return u == 0x00A0 || u == 0x0085 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) ||
           u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

QChar FoldChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return IsAsciiSpace(u) ? QChar(u' ') : QChar(Lower(u));
    if (IsWideSpace(u)) return QChar(u' ');
    if (u < 0x250) return c.toLower();  // Latin letters with marks: É, Ä, ß stays
    return c;
}

// Tags after which a reader sees a new line or a new cell.
constexpr std::array<std::string_view, 44> kBreakingTags = {
    "address", "article", "aside",   "blockquote", "body",     "br",         "caption", "center",
    "dd",      "div",     "dl",      "dt",         "fieldset", "figcaption", "figure",  "footer",
    "form",    "h1",      "h2",      "h3",         "h4",       "h5",         "h6",      "head",
    "header",  "hr",      "html",    "li",         "main",     "nav",        "ol",      "option",
    "p",       "pre",     "section", "select",     "table",    "tbody",      "td",      "tfoot",
    "th",      "thead",   "title",   "tr",
};

bool NameIs(QStringView name, const char* lower) {
    qsizetype i = 0;
    for (; lower[i]; ++i)
        if (i >= name.size() || Lower(name[i].unicode()) != char16_t(lower[i])) return false;
    return i == name.size();
}

bool IsBreaking(QStringView name) {
    if (name.isEmpty() || name.size() > 10) return false;
    char lower[11];
    for (qsizetype i = 0; i < name.size(); ++i) lower[i] = char(Lower(name[i].unicode()));
    const std::string_view n(lower, std::size_t(name.size()));
    if (n == "ul") return true;
    // kBreakingTags is sorted.
    return std::binary_search(kBreakingTags.begin(), kBreakingTags.end(), n);
}

struct Entity {
    const char* name;
    char16_t code;
};
constexpr Entity kEntities[] = {
    {"amp", u'&'},      {"lt", u'<'},       {"gt", u'>'},       {"quot", u'"'},
    {"apos", u'\''},    {"nbsp", 0x00A0},   {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"middot", 0x00B7}, {"copy", 0x00A9},   {"reg", 0x00AE},
    {"trade", 0x2122},  {"laquo", 0x00AB},  {"raquo", 0x00BB},  {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"hellip", 0x2026}, {"mdash", 0x2014},  {"ndash", 0x2013},
    {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"ldquo", 0x201C},  {"rdquo", 0x201D},
    {"bull", 0x2022},   {"yen", 0x00A5},    {"times", 0x00D7},  {"uuml", 0x00FC},
    {"auml", 0x00E4},   {"ouml", 0x00F6},   {"eacute", 0x00E9}, {"egrave", 0x00E8},
    {"agrave", 0x00E0}, {"ccedil", 0x00E7}, {"szlig", 0x00DF},  {"Uuml", 0x00DC},
    {"Auml", 0x00C4},   {"Ouml", 0x00D6},   {"Eacute", 0x00C9}, {"zwnj", 0x200C},
    {"zwj", 0x200D},    {"shy", 0x00AD},
};

// Writes both texts through raw pointers: the output is never longer than the page
// (a tag, a reference or a run of blanks only ever shrinks), so one allocation holds it.
class Builder {
public:
    Builder(qsizetype size, bool keepEdges) : m_keepEdges(keepEdges) {
        m_out.text.resize(size + 2);
        m_out.folded.resize(size + 2);
        m_text = m_out.text.data();
        m_folded = m_out.folded.data();
    }
    void put(QChar c) {
        m_text[m_n] = c;
        m_folded[m_n] = FoldChar(c);
        ++m_n;
        m_blank = false;
    }
    void put(char32_t code) {
        if (code > 0xFFFF) {
            put(QChar(char16_t(0xD7C0 + (code >> 10))));
            put(QChar(char16_t(0xDC00 | (code & 0x3FF))));
        } else {
            put(QChar(char16_t(code)));
        }
    }
    // fromTag: the blank a breaking tag stands for, which a cut does not keep at its ends.
    void blank(bool fromTag = false) {
        if (m_blank || (m_n == 0 && (!m_keepEdges || fromTag))) return;
        m_text[m_n] = u' ';
        m_folded[m_n] = u' ';
        ++m_n;
        m_blank = true;
        m_blankFromTag = fromTag;
    }
    VisibleText done() {
        if (m_blank && (!m_keepEdges || m_blankFromTag)) --m_n;
        m_out.text.truncate(m_n);
        m_out.folded.truncate(m_n);
        return std::move(m_out);
    }

private:
    VisibleText m_out;
    QChar* m_text = nullptr;
    QChar* m_folded = nullptr;
    qsizetype m_n = 0;
    bool m_keepEdges;
    bool m_blank = false;
    bool m_blankFromTag = false;
};

// The end of the tag that opens at i ('<'): one past its '>', quotes respected; the
// page's end when it never closes.
qsizetype TagEnd(QStringView h, qsizetype i) {
    char16_t quote = 0;
    for (qsizetype j = i + 1; j < h.size(); ++j) {
        const char16_t c = h[j].unicode();
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            // Only a quote that opens an attribute value counts; a stray one does not.
            if (j > 0 && (h[j - 1] == u'=' || IsAsciiSpace(h[j - 1].unicode()))) quote = c;
        } else if (c == u'>') {
            return j + 1;
        }
    }
    return h.size();
}

// Past "</name ...>" from i on, name compared in any case; the page's end when absent.
qsizetype PastClosing(QStringView h, qsizetype i, QStringView name) {
    for (qsizetype at = FindMarker(h, u"</", i); at >= 0; at = FindMarker(h, u"</", at + 2)) {
        const QStringView rest = h.sliced(at + 2);
        if (rest.size() >= name.size() &&
            rest.first(name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
            (rest.size() == name.size() || !IsNameChar(rest[name.size()].unicode())))
            return TagEnd(h, at);
    }
    return h.size();
}

// A character reference at i ('&'): its length, and what it stands for; 0 for none.
qsizetype ReadEntity(QStringView h, qsizetype i, char32_t* code) {
    const qsizetype limit = std::min(h.size(), i + 12);
    qsizetype j = i + 1;
    if (j < limit && h[j] == u'#') {
        ++j;
        const bool hex = j < limit && (h[j] == u'x' || h[j] == u'X');
        if (hex) ++j;
        char32_t v = 0;
        const qsizetype digits = j;
        for (; j < limit; ++j) {
            const char16_t c = h[j].unicode();
            int d = -1;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            if (d < 0) break;
            v = v * (hex ? 16 : 10) + char32_t(d);
            if (v > 0x10FFFF) return 0;
        }
        if (j == digits) return 0;
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
        *code = v;
        return (j < h.size() && h[j] == u';') ? j + 1 - i : j - i;
    }
    const qsizetype name = j;
    while (j < limit && IsNameChar(h[j].unicode())) ++j;
    if (j == name || j >= h.size() || h[j] != u';') return 0;
    const QStringView n = h.sliced(name, j - name);
    for (const Entity& e : kEntities) {
        if (n == QLatin1String(e.name)) {
            *code = e.code;
            return j + 1 - i;
        }
    }
    return 0;
}

}  // namespace

VisibleText ExtractVisibleText(QStringView h, bool keepEdgeBlanks) {
    Builder out(h.size(), keepEdgeBlanks);
    const qsizetype n = h.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = h[i].unicode();
        if (c == u'<' && i + 1 < n) {
            const char16_t next = h[i + 1].unicode();
            if (next == u'!' && h.sliced(i).startsWith(u"<!--")) {
                const qsizetype close = FindMarker(h, u"-->", i + 4);
                i = close < 0 ? n : close + 3;
                continue;
            }
            if (IsAsciiLetter(next) || next == u'/' || next == u'!' || next == u'?') {
                const bool closing = next == u'/';
                qsizetype s = i + (closing ? 2 : 1);
                qsizetype e = s;
                while (e < n && IsNameChar(h[e].unicode())) ++e;
                const QStringView name = h.sliced(s, e - s);
                const qsizetype end = TagEnd(h, i);
                if (!closing && (NameIs(name, "script") || NameIs(name, "style"))) {
                    // An empty element written as "<script ... />" has nothing to skip.
                    const bool selfClosed = end >= 2 && h[end - 1] == u'>' && h[end - 2] == u'/';
                    i = selfClosed ? end : PastClosing(h, end, name);
                    out.blank(true);
                    continue;
                }
                if (IsBreaking(name)) out.blank(true);
                i = end;
                continue;
            }
        }
        if (c == u'&') {
            char32_t code = 0;
            if (const qsizetype len = ReadEntity(h, i, &code)) {
                if (code < 0x80 && IsAsciiSpace(char16_t(code)))
                    out.blank();
                else if (code != 0x00AD && code != 0x200C && code != 0x200D)
                    out.put(code);
                i += len;
                continue;
            }
        }
        if (IsAsciiSpace(c))
            out.blank();
        else
            out.put(h[i]);
        ++i;
    }
    return out.done();
}

QString FoldForMatch(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const QChar f = FoldChar(c);
        if (f == u' ' && (out.isEmpty() || out.endsWith(u' '))) continue;
        out += f;
    }
    if (out.endsWith(u' ')) out.chop(1);
    return out;
}

}  // namespace orvex
