// history.txt's operations on arbitrary history texts, on the program's bytes and on the
// text reference of the suite: the daily save, the blank-line collapse, the rows of a
// domain, the section delete and the domain list.
//
// Input: history text \0 domain \0 values (split at "|" over the 18 slots) \0 date.
// Invariants:
//  - the program's save, delete, list and rows of a text that the file's encoding holds
//    are the reference's, byte for byte;
//  - the collapse is the repeated whole-text replacement of CR LF CR LF, and idempotent;
//  - a saved text holds no CR LF CR LF, so the file (text + CR LF) has one at most at
//    its end; the saved text is its own collapse;
//  - the first row of the domain with today's key is the saved line, field by field;
//  - saving one domain leaves the rows of every other domain as they read once the
//    blank lines are collapsed (which every save does to the whole file);
//  - after the delete the domain has no rows.

#include <algorithm>

#include "FuzzInput.h"
#include "core/base/FileCodec.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistoryFile.h"
#include "core/history/HistorySaves.h"
#include "support/HistoryTextReference.h"

namespace {

using orvex::fuzz::Check;

const QString kCrLf = QStringLiteral("\r\n");
const QString kBlank = QStringLiteral("\r\n\r\n");

QString PlainCollapse(QString text) {
    while (text.contains(kBlank)) text.replace(kBlank, kCrLf);
    return text;
}

bool OneLine(const QString& s) { return !s.contains(u'\r') && !s.contains(u'\n'); }

bool SameRows(const std::vector<orvex::HistoryRow>& a, const std::vector<orvex::HistoryRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.key == y.key && x.fields == y.fields;
    });
}

// True when the first occurrence of the header begins a line.
bool HeaderStartsALine(const QString& text, const QString& header) {
    const qsizetype at = text.indexOf(header);
    return at >= 0 && (at == 0 || (at >= 2 && text.mid(at - 2, 2) == kCrLf));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString text = in.text(0);
    const QString domain = in.text(1);
    const QStringList values = in.text(2).split(u'|');
    orvex::SiteMetrics metrics;
    for (std::size_t k = 0; k < orvex::kSlotCount; ++k)
        metrics[k] = qsizetype(k) < values.size() ? values[qsizetype(k)] : QStringLiteral("X");
    // A date form contains no "=", no line break and does not begin with "[".
    QString date = in.text(3);
    if (date.isEmpty() || date.contains(u'=') || !OneLine(date) || date.startsWith(u'['))
        date = QStringLiteral("2011-2-25");
    const QString line = orvex::DayLine(date, metrics);

    // The collapse.
    const QString collapsed = orvex::reference::CollapseBlankLines(text);
    Check(collapsed == PlainCollapse(text),
          "CollapseBlankLines differs from the repeated replacement", {text, collapsed});
    Check(orvex::reference::CollapseBlankLines(collapsed) == collapsed,
          "CollapseBlankLines is not idempotent", {text});

    // The save.
    const QString saved = orvex::reference::SaveHistoryText(text, domain, line);
    Check(!saved.contains(kBlank), "a saved text holds CR LF CR LF", {text, domain, line, saved});
    const QString file = saved + kCrLf;

    // The program, on the bytes of a text the file's encoding holds as it is.
    const auto holds = [](const QString& t) {
        return orvex::DecodeFileBytes(orvex::EncodeFileText(t)) == t;
    };
    if (holds(text) && holds(line) && holds(u'[' + domain + u']')) {
        const QByteArray bytes = orvex::EncodeFileText(text);
        Check(orvex::SaveDayLineBytes(bytes, domain, line) == orvex::EncodeFileText(file),
              "the program's save differs from the reference", {text, domain, line});
        QByteArray deleted = bytes;
        orvex::DeleteDomainSectionInBytes(deleted, domain);
        Check(deleted ==
                  orvex::EncodeFileText(orvex::reference::DeleteDomainText(text, domain) + kCrLf),
              "the program's delete differs from the reference", {text, domain});
        Check(orvex::ListHistoryDomainsInBytes(bytes) == orvex::reference::ListHistoryDomains(text),
              "the program's domain list differs from the reference", {text});
        Check(SameRows(orvex::DomainHistoryRowsInBytes(bytes, domain),
                       orvex::reference::DomainHistoryRows(text, domain)),
              "the program's rows differ from the reference", {text, domain});
    }
    Check(file.indexOf(kBlank) < 0 || file.indexOf(kBlank) == file.size() - 4,
          "the saved file holds CR LF CR LF before its end", {text, domain, line});
    Check(orvex::reference::CollapseBlankLines(saved) == saved,
          "a saved text is not its own collapse", {text, domain});

    // The rows of a section begin after the CR LF that ends its header line: text after
    // the "]" of a header (a hand edit) is read together with the first day line.
    const QString header = u'[' + domain + u']';
    const qsizetype at = saved.indexOf(header);
    const bool plainHeaderLine = at >= 0 && (at + header.size() == saved.size() ||
                                             saved.mid(at + header.size(), 2) == kCrLf);
    if (OneLine(domain) && plainHeaderLine) {
        const std::vector<orvex::HistoryRow> rows =
            orvex::reference::DomainHistoryRows(saved, domain);
        const auto today = std::find_if(rows.begin(), rows.end(),
                                        [&](const orvex::HistoryRow& r) { return r.key == date; });
        Check(today != rows.end(), "the saved line is not among the domain's rows",
              {text, domain, line, saved});
        bool plainValues = true;
        for (const QString& v : metrics)
            plainValues = plainValues && !v.contains(u'|') && !v.contains(u'=');
        if (plainValues && today != rows.end()) {
            const QStringList fields = line.mid(date.size() + 1).split(u'|');
            Check(today->fields == fields, "the saved line reads back with other fields",
                  {text, domain, line, saved, today->fields.join(u'|')});
        }

        // Every other domain keeps its rows.
        const QString h = u'[' + domain + u']';
        for (const QString& other : orvex::reference::ListHistoryDomains(text)) {
            if (other == domain || !OneLine(other)) continue;
            const QString oh = u'[' + other + u']';
            // Headers found inside another header or a value read other sections by
            // design (the first occurrence is the section); compare only clean ones.
            if (oh.contains(h) || h.contains(oh) || line.contains(oh) || domain.contains(u'[') ||
                domain.contains(u']'))
                continue;
            if (!HeaderStartsALine(text, oh) || !HeaderStartsALine(saved, oh)) continue;
            if (text.indexOf(h) >= 0 && !HeaderStartsALine(text, h)) continue;
            // Every save collapses the blank lines of the whole file, and the rows of a
            // header line with text after its "]" read differently with and without a
            // blank line after it; so the rows compare with those of the collapsed text.
            Check(SameRows(orvex::reference::DomainHistoryRows(collapsed, other),
                           orvex::reference::DomainHistoryRows(saved, other)),
                  "saving one domain changed another domain's rows", {text, domain, other, saved});
        }

        // The delete.
        const QString removed = orvex::reference::CollapseBlankLines(
            orvex::reference::RemoveDomainSection(saved, domain));
        Check(orvex::reference::DomainHistoryRows(removed, domain).empty() || removed.contains(h),
              "the domain still has rows after its section was deleted", {saved, domain, removed});
    }
    (void)orvex::reference::DomainHistoryRows(text, std::nullopt);
    for (const QString& d : orvex::reference::ListHistoryDomains(saved))
        (void)orvex::reference::DomainHistoryRows(saved, d);
    return 0;
}
