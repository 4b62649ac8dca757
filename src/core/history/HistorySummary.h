#pragma once
// Every domain of the history at a glance: for each engine the latest indexed pages and
// backlinks, and how they changed against the previous saved day and against 7 and 30
// days before. The 全部域名 window, `orvex-cli history summary`, the summary sheet of
// the whole-history workbook and the alerts of the daily run all read this one table.
//
// A figure is the whole number of a value text (WholeNumber). The latest figure is the
// one of the domain's latest day line (by date); a look-back of N days compares it with
// the figure of the latest day line at least N days earlier that holds a number. So a
// day that holds none ("X", "...", "…", a refused or failed day saved as "X", a text
// without a digit) is a gap: it is never a figure, never a fall, and the comparison
// reaches past it to the last figure saved before it. A latest day without a number
// has no figure and no change. Lines whose key is no date stay out of the summary.
//
// Pure functions on rows, and a read of the file a section at a time (HistoryBytes.h)
// that decodes only the few lines a summary needs. Safe on any thread.

#include <QByteArrayView>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"
#include "core/history/HistoryFile.h"

namespace orvex {

// The look-backs of every figure, in days: the previous saved day, a week, a month.
inline constexpr std::array<int, 3> kLookBackDays = {1, 7, 30};

struct FigureChange {
    qint64 from = 0;
    qint64 to = 0;
    std::optional<double>
        percent;  // (to - from) / from in per cent, one decimal; none when from is 0
};

struct FigureSummary {
    std::optional<qint64> latest;
    std::array<std::optional<FigureChange>, kLookBackDays.size()> change;  // by kLookBackDays
    // The day each change compares with, as its Julian day number (0 for none), and
    // that day in the short date form ("" for none).
    std::array<qint64, kLookBackDays.size()> sinceDay{};
    QString since(std::size_t lookBack) const;
};

enum class FigureKind { Indexed, Backlinks };

struct EngineSummary {
    FigureSummary indexed;
    FigureSummary backlinks;
    const FigureSummary& figure(FigureKind kind) const {
        return kind == FigureKind::Indexed ? indexed : backlinks;
    }
};

struct DomainSummary {
    QString domain;
    QString date;  // the latest day line's key; empty when the domain has no dated line
    std::array<EngineSummary, kEngineCount> engines;
};

// An engine's key outside: "baidu" (its [hosts] key, the stem of its slot keys), the key
// of the summary's JSON document and of the alerts.
QString EngineKey(std::size_t engine);
// "indexed" or "backlinks".
QString FigureKindKey(FigureKind kind);

// The largest fall of any figure over any look-back, as a positive per cent (a fall of
// 25 % is 25); none when nothing fell.
std::optional<double> LargestFall(const DomainSummary& summary);
// Whether some figure fell by at least percent (> 0) over some look-back.
bool FellBy(const DomainSummary& summary, double percent);

// The summary of one domain from its table rows (ReadDomainHistoryRows).
DomainSummary SummariseRows(const QString& domain, const std::vector<HistoryRow>& rows);

// The summary of one section's bytes (its header line first, up to the next section),
// for domain: the same as SummariseRows of DomainHistoryRowsInBytes, reading only the
// lines it needs. Used by the file's read; public for its tests.
DomainSummary SummariseSectionBytes(const QString& domain, QByteArrayView section);

// The summary of every domain of history.txt, one row per domain (its first section, as
// the history window shows it) in file order. The file is read a piece at a time; with
// a piece callback the rows go out in groups of pieceSize as they are made (and the
// result holds none of them), so that a window can show the first ones while the rest
// are read: a group with restart true takes the place of every row given before (the
// first group has it; a later one when the file turned out to need the plain read).
// At least one group is given, empty for an empty history. Errors (and a missing file,
// created empty) as ReadHistoryBytes; rows given before an error stay valid.
using SummaryPiece = std::function<void(std::vector<DomainSummary>&& rows, bool restart)>;
FileValue<std::vector<DomainSummary>> ReadHistorySummary(const QString& dataDir,
                                                         const SummaryPiece& piece = {},
                                                         std::size_t pieceSize = 500,
                                                         qsizetype chunk = kHistoryReadChunk);

// The first section of every domain in file order, read a piece at a time: visit gets
// the domain and its section's bytes (DomainHistoryRowsInBytes of them is its table) and
// returns false to stop. false (after the sections visited so far) when the file holds a
// header text where no line begins, or a header line that is not its header: then the
// tables are those of ForEachDomainTableInBytes on the whole file.
FileValue<bool> ForEachDomainSection(
    const QString& dataDir,
    const std::function<bool(const QString& domain, QByteArrayView section)>& visit,
    qsizetype chunk = kHistoryReadChunk);
// Every domain's table of a whole file in memory, in file order, each domain once.
void ForEachDomainTableInBytes(
    QByteArrayView bytes,
    const std::function<bool(const QString& domain, std::vector<HistoryRow>&& rows)>& visit);

// The summary of a whole file in memory (tests, and files whose "["
// stand where no header does): exactly the table of each domain's first section.
std::vector<DomainSummary> SummariseHistoryBytes(QByteArrayView bytes);

}  // namespace orvex
