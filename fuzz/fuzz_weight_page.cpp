// The Baidu weight query over one arbitrary Aizhan page: the summary cuts
// (SummaryTexts), the fifteen keyword passes (KeywordPass), and the whole query
// (FillWeightSummary, which sets up the list from the count the page gave and fills
// it) with the fuzzed bytes as the page the fetcher returns.
//
// Input: page \0 the keyword count as a query left it before \0 flags.

#include <set>

#include "FuzzInput.h"
#include "core/base/Endpoints.h"
#include "core/base/TextCodec.h"
#include "core/weight/WeightQuery.h"

namespace {

using orvex::fuzz::Check;
using W = orvex::WeightLabel;

void CheckCells(const QString& page, int i) {
    const std::vector<orvex::KeywordCell> cells = orvex::KeywordPass(page, i);
    // Columns 2, 4, 5, 6, 3 in this order, each at most once.
    const int order[] = {2, 4, 5, 6, 3};
    std::size_t next = 0;
    for (const orvex::KeywordCell& cell : cells) {
        while (next < 5 && order[next] != cell.column) ++next;
        Check(next < 5, "a keyword pass writes a column out of order or twice",
              {page, QString::number(i), QString::number(cell.column)});
        ++next;
        if (cell.column == 4)
            Check(cell.text.endsWith(QStringLiteral("次/日")), "a search volume without 次/日",
                  {page, cell.text});
        if (cell.column == 3)
            Check(cell.text.startsWith(u'第') && cell.text.endsWith(u'位') &&
                      !cell.text.contains(u' '),
                  "a rank that is not 第…位 without blanks", {page, cell.text});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString page = orvex::DecodeGbk(in.bytes(0));

    std::set<W> seen;
    for (const auto& [label, text] : orvex::SummaryTexts(page)) {
        Check(seen.insert(label).second, "a summary text set twice",
              {page, orvex::WeightKey(label)});
        (void)text;
    }
    Check(seen.count(W::CountLine) == seen.count(W::KeywordCount),
          "the count line and the keyword count not set together", {page});
    for (int i = 1; i <= orvex::kMaxKeywordRows; ++i) CheckCells(page, i);

    orvex::fuzz::InstallFixedPageSource().set(in.bytes(0), in.number(2) % 8 != 7);
    orvex::WeightSummaryState summary = orvex::WeightSummaryState::Initial();
    summary[W::KeywordCount] = in.text(1);
    orvex::KeywordTable table;
    int setUps = 0;
    orvex::WeightSink sink;
    sink.summaryText = [](W, const QString&) {};
    sink.keywordListSetUp = [&](int rows) {
        Check(rows >= 0 && rows <= orvex::kMaxKeywordRows, "a list of more than 15 rows", {page});
        table.setUp(rows);
        ++setUps;
    };
    sink.keywordCell = [&](int row, int column, const QString& text) {
        Check(column >= 1 && column <= orvex::kKeywordColumnCount, "a cell outside the columns",
              {page});
        Check(table.write(row, column, text), "a cell written into a row the list does not have",
              {page, QString::number(row)});
    };
    orvex::WeightQuery query(in.text(1), summary, 0, orvex::Endpoints::Defaults(), sink);
    query.FillWeightSummary();
    Check(setUps == 1, "the summary did not set up the list once", {page});
    Check(query.listRows() == int(table.rows.size()), "the query and its list disagree on the rows",
          {page});
    Check(query.listRows() == orvex::KeywordRowCount(query.summary()[W::KeywordCount]),
          "the list does not have the rows the keyword count asks for",
          {page, query.summary()[W::KeywordCount]});
    return 0;
}
