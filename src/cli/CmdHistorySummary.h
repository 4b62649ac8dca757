#pragma once
// orvex-cli history summary [--falls PERCENT]: every domain at a glance (the table of the
// 全部域名 window). orvex-cli history export --all FILE: the whole history in one
// workbook. Words of the history command; CmdHistory.cpp hands them over.

#include "cli/Cli.h"

namespace orvex::cli {

QString FallsOption();  // "--falls"
int RunHistorySummary(Invocation& inv);
// FILE has passed the checks of every export (CmdHistory.cpp).
int RunHistoryExportAll(Invocation& inv, const QString& file);

}  // namespace orvex::cli
