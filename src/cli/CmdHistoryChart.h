#pragma once
// orvex-cli history chart DOMAIN FILE [--width W] [--height H] [--backlinks]: the
// history window's trend chart of DOMAIN, drawn into FILE (.png or .svg) without a
// display. A word of the history command; CmdHistory.cpp hands it over.

#include "cli/Cli.h"

namespace orvex::cli {

// The options of the chart: "--backlinks" (a flag) and "--width", "--height" (values).
QStringList HistoryChartFlags();
QStringList HistoryChartOptions();
// The call is history chart ..., or uses an option that only the chart has.
bool IsHistoryChart(const Invocation& inv);
// Runs history chart (inv.arguments: "chart", DOMAIN, FILE); a usage error for a chart
// option given to another history word.
int RunHistoryChart(Invocation& inv);

}  // namespace orvex::cli
