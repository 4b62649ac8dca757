// Counts read from arbitrary pages: the visible text (ExtractVisibleText), a count
// pattern's match (MatchCountPattern), the figure of a marker cut (ReadCutFigure) and
// the doctor's proposals (ProposeCountPatterns). Input: page \0 pattern \0 repeat; the
// page is the first piece repeated (1 + repeat % 64) times.
//
// What must hold whatever the page: the two texts of the visible text have one length
// and no run of blanks; a match is a whole number of the visible text whose digits
// read again the same; a cut's figure never holds what would break a history line;
// every proposal's pattern reads the number it was proposed for.

#include "FuzzInput.h"
#include "core/base/WholeNumber.h"
#include "core/fetch/CountPattern.h"
#include "core/fetch/VisibleText.h"

namespace {

using orvex::fuzz::Check;

bool AsciiDigits(const QString& digits) {
    if (digits.isEmpty() || (digits.size() > 1 && digits[0] == u'0')) return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString piece = in.text(0);
    const int repeat = 1 + in.number(2) % 64;
    QString page;
    for (int i = 0; i < repeat && page.size() < 65536; ++i) page += piece;

    const orvex::VisibleText v = orvex::ExtractVisibleText(page);
    Check(v.text.size() == v.folded.size(), "the folded text has another length", {page});
    Check(!v.text.contains(QStringLiteral("  ")) && !v.text.contains(u'\n') &&
              !v.text.contains(u'\t'),
          "a run of white space is left", {page, v.text});

    if (const std::optional<orvex::CountPattern> pattern = orvex::ParseCountPattern(in.text(1))) {
        if (const std::optional<orvex::NumberMatch> m = orvex::MatchCountPattern(v, *pattern)) {
            Check(m->begin >= 0 && m->end <= v.text.size() &&
                      m->printed == v.text.sliced(m->begin, m->end - m->begin),
                  "a match is not where it says", {page, pattern->text});
            const std::optional<orvex::PrintedNumber> again =
                orvex::ReadPrintedNumber(v.text, m->begin);
            Check(again && again->whole && again->end == m->end && again->digits == m->digits,
                  "a match does not read again as the same whole number",
                  {page, pattern->text, m->printed});
            Check(AsciiDigits(m->digits), "a match's digits are no number", {page, m->digits});
        }
    }

    if (const std::optional<orvex::CutFigure> figure = orvex::ReadCutFigure(page)) {
        for (QChar c : {QChar(u'='), QChar(u'|'), QChar(u'/'), QChar(u'\r'), QChar(u'\n')})
            Check(!figure->shown.contains(c), "a figure holds what breaks a history line",
                  {page, figure->shown});
        Check(AsciiDigits(figure->digits), "a figure's digits are no number",
              {page, figure->digits});
    }

    for (const orvex::PatternProposal& p : orvex::ProposeCountPatterns(v)) {
        QString text = p.pattern;
        if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
            text = text.mid(1, text.size() - 2);
        const std::optional<orvex::CountPattern> pattern = orvex::ParseCountPattern(text);
        Check(bool(pattern), "a proposal is no pattern", {page, p.pattern});
        const std::optional<orvex::NumberMatch> m = orvex::MatchCountPattern(v, *pattern);
        Check(m && m->digits == p.digits, "a proposal does not read its number",
              {page, p.pattern, p.digits});
    }
    return 0;
}
