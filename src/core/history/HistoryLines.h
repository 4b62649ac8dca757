#pragma once
// The lines of history.txt's text or of its bytes, for the code of this folder: one
// template for both, so the save and the table read lines, keys and blank lines the
// same way whether they work on the decoded text or on the bytes themselves. CR, LF,
// "=" and blanks are never part of a character of the file (FileCodec.h), and every line
// begins where a character begins, so both see the same lines.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

namespace orvex::lines {

template <typename S>
struct Chars;
template <>
struct Chars<QString> {
    using View = QStringView;
    using Char = QChar;
    static QString crLf() { return QStringLiteral("\r\n"); }
};
template <>
struct Chars<QByteArray> {
    using View = QByteArrayView;
    using Char = char;
    static QByteArray crLf() { return QByteArrayLiteral("\r\n"); }
};

// The key of a line: the text before its first "=", the whole line without one.
template <typename View>
View keyOf(View line) {
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.first(eq);
}

// One line of a text split at CR LF: [begin, end) and where the next line starts
// (-1 after the last line).
struct Piece {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

template <typename View>
Piece pieceAt(View text, qsizetype begin) {
    // The line feed that follows the carriage return: a fast single-character scan.
    for (qsizetype from = begin;;) {
        const qsizetype cr = text.indexOf(u'\r', from);
        if (cr < 0 || cr + 1 >= text.size()) return {begin, text.size(), -1};
        if (text[cr + 1] == u'\n') return {begin, cr, cr + 2};
        from = cr + 1;
    }
}

template <typename View>
View lineOf(View text, const Piece& p) {
    return text.sliced(p.begin, p.end - p.begin);
}

// The section after a header that ends at headerEnd: where its pieces end (the start of
// the CR LF in front of the next header, or the text's end) and where the next header
// line begins (-1 when there is none).
struct SectionBounds {
    qsizetype bodyEnd;
    qsizetype nextHeader;
};

template <typename View>
SectionBounds sectionAfter(View text, qsizetype headerEnd) {
    for (qsizetype pos = headerEnd;;) {
        const Piece p = pieceAt(text, pos);
        if (lineOf(text, p).startsWith(u'[')) {
            // No piece before it: the section has no pieces at all.
            return {p.begin == headerEnd ? headerEnd : p.begin - 2, p.begin};
        }
        if (p.next < 0) return {text.size(), -1};
        pos = p.next;
    }
}

// The first CR LF CR LF at or after from, -1 when there is none.
template <typename View>
qsizetype findBlankLine(View text, qsizetype from) {
    const qsizetype size = text.size();
    while (from + 3 < size) {
        const qsizetype p = text.indexOf(u'\r', from);
        if (p < 0 || p + 3 >= size) return -1;
        if (text[p + 1] == u'\n' && text[p + 2] == u'\r' && text[p + 3] == u'\n') return p;
        from = p + 1;
    }
    return -1;
}

// Repeated whole-text replacement of CR LF CR LF by CR LF ends with every run of line
// breaks reduced to one, so one pass over the runs gives the same text. The pass moves
// the text down inside its own buffer: a history of many megabytes is not copied again.
template <typename S, typename FindBlank>
void collapseInPlace(S& text, FindBlank findBlank) {
    using View = typename Chars<S>::View;
    using Char = typename Chars<S>::Char;
    const qsizetype size = text.size();
    qsizetype hit = findBlank(View(text), 0);
    if (hit < 0) return;
    Char* d = text.data();
    const View all(d, size);
    qsizetype write = hit + 2;
    qsizetype read = hit + 2;
    for (;;) {
        while (read + 1 < size && d[read] == u'\r' && d[read + 1] == u'\n') read += 2;
        // Everything from read on is still the original text: writing stays behind it.
        hit = findBlank(all, read);
        const qsizetype end = hit < 0 ? size : hit + 2;
        std::memmove(d + write, d + read, size_t(end - read) * sizeof(Char));
        write += end - read;
        read = end;
        if (hit < 0) break;
    }
    text.truncate(write);
}

template <typename S>
void collapseInPlace(S& text) {
    collapseInPlace(text, [](auto view, qsizetype from) { return findBlankLine(view, from); });
}

template <typename S>
bool onlySpaces(const S& text) {
    return std::all_of(text.cbegin(), text.cend(), [](auto c) { return c == u' '; });
}

}  // namespace orvex::lines
