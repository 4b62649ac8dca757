#pragma once
// The text of a page as a reader sees it, which count patterns are matched on: scripts,
// styles and comments dropped, tags removed (a tag that breaks a line or a cell stands
// as a blank, so "<td>12</td><td>34</td>" is "12 34", never "1234"), character
// references decoded, every run of ASCII white space one blank. No-break and thin
// spaces stay as the page has them: they group digits ("3 600 000").
//
// Beside it, the same text folded for matching, character for character: Latin
// letters in lower case, every space character (no-break, thin, ideographic) a blank.
//
// One pass, linear in the page whatever it holds (an unclosed tag or script runs to the
// end of the page). Pure; any thread.

#include <QString>
#include <QStringView>

namespace orvex {

struct VisibleText {
    QString text;    // as printed
    QString folded;  // text.size() characters, for matching
};

// keepEdgeBlanks: a blank at either end stays (a cut out of a page keeps the blanks
// around its figure, as the slot shows them).
VisibleText ExtractVisibleText(QStringView html, bool keepEdgeBlanks = false);

// A text folded as VisibleText::folded is, then every run of blanks one blank and no
// blank at either end: how a pattern's literal text is compared.
QString FoldForMatch(QStringView text);

}  // namespace orvex
