#pragma once
// Count patterns: literal text around "{n}", matched on a page's visible text
// (VisibleText.h), "{n}" standing for one printed number (WholeNumber.h). Latin letters
// match in any case; a blank of the pattern matches any run of blanks of the page or
// none, and blanks may stand between the number and the text around it. A number is
// read only whole: "4,5" and the "10" of "1-10" are no counts. "找到约 {n} 条结果"
// reads "找到约 5,004 条结果" and "找到约5,004条结果" alike.
//
// Pure; any thread.

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "core/fetch/VisibleText.h"

namespace orvex {

inline constexpr QStringView kNumberPlaceholder = u"{n}";

struct CountPattern {
    QString text;    // as written
    QString before;  // folded literal before "{n}" (FoldForMatch)
    QString after;   // folded literal after it
};

// A pattern line's value read: exactly one "{n}", and literal text (not only blanks)
// on at least one side. std::nullopt otherwise, with *problem saying why (Chinese).
std::optional<CountPattern> ParseCountPattern(const QString& text, QString* problem = nullptr);

// Where a number was read on a page's visible text.
struct NumberMatch {
    qsizetype begin = 0;  // the number in VisibleText::text
    qsizetype end = 0;
    QString printed;  // the number as the page prints it
    QString digits;   // its value (ASCII digits)
    QString context;  // about 80 characters of visible text around it
};

// The first place of the page where the pattern reads a whole number.
std::optional<NumberMatch> MatchCountPattern(const VisibleText& page, const CountPattern& pattern);

// About 80 characters of the visible text around [begin, end).
QString ContextAround(const VisibleText& page, qsizetype begin, qsizetype end);

// The figure a marker cut holds: its markup removed, it must be one whole number with
// at most a few words around it (no digit, no "=", "|", "/" among them, as a cut that
// ran into the page's markup would have). shown: the cut as the slot shows it (tags
// removed, entities decoded, blank runs one blank, "," removed as the markers always
// did); digits: the number. std::nullopt when the cut is no figure.
struct CutFigure {
    QString shown;
    QString printed;  // the number as the cut prints it
    QString digits;
};
std::optional<CutFigure> ReadCutFigure(QStringView cut);

// A proposal for a slot whose rules miss: a number of the page next to words that
// count results, with a pattern that reads it (its first match on the page).
struct PatternProposal {
    QString pattern;  // as a "pattern =" line takes it (quoted when it begins or ends with a blank)
    QString printed;
    QString digits;
    QString context;
    int score = 0;
};

// About 80 characters around the first word of the page that counts results ("结果",
// "results", ...); "" when it has none.
QString CountWordContext(const VisibleText& page);

// The best proposals first, at most limit.
std::vector<PatternProposal> ProposeCountPatterns(const VisibleText& page, std::size_t limit = 5);

}  // namespace orvex
