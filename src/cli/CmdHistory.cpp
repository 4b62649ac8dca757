// orvex-cli history: the domains of history.txt.
// orvex-cli history show DOMAIN: the table rows of one domain.
// orvex-cli history delete DOMAIN: the history window's delete, answered OK.
// orvex-cli history export DOMAIN FILE: the export workbook of DOMAIN's table to FILE.
// orvex-cli history chart DOMAIN FILE: the trend chart (CmdHistoryChart.cpp).

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

#include "cli/Cli.h"
#include "cli/CmdHistoryChart.h"
#include "cli/CmdHistorySummary.h"
#include "core/base/DataFiles.h"
#include "core/base/MessageLanguage.h"
#include "core/history/Export.h"
#include "core/history/HistoryFile.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage =
    "history [show DOMAIN | delete DOMAIN | export DOMAIN FILE | export --all FILE | summary "
    "[--falls PERCENT] |\n"
    "          chart DOMAIN FILE [--width W] [--height H] [--backlinks]]";

void Complain(const FileError& error) {
    PrintError(Message("orvex-cli: %1").arg(error.localMessage()));
}

// A domain the history holds no section of: nothing to show, export or delete. False,
// said on stderr, when it has none (or the file cannot be read).
bool HasHistory(const Invocation& inv, const QString& domain) {
    const FileValue<QStringList> domains = ReadHistoryDomains(inv.dataDir);
    if (!domains) {
        Complain(domains.error());
        return false;
    }
    if (domains->contains(domain)) return true;
    PrintError(Message("orvex-cli: no history for %1 in %2").arg(domain, HistoryPath(inv.dataDir)));
    return false;
}

// The words history takes after it.
const QStringList kHistoryWords = {QStringLiteral("show"), QStringLiteral("delete"),
                                   QStringLiteral("export"), QStringLiteral("chart")};

// The file is read as bytes: finding a section and listing the domains decode nothing
// but the names and the one section shown.
template <typename T>
std::optional<T> OrComplain(FileValue<T> value) {
    if (!value) {
        Complain(value.error());
        return std::nullopt;
    }
    return *std::move(value);
}

void PrintDomains(const Invocation& inv, const QStringList& domains) {
    if (inv.json()) {
        PrintJson(QJsonArray::fromStringList(domains));
    } else {
        for (const QString& d : domains) PrintText(d);
    }
}

int ListDomains(Invocation& inv) {
    const std::optional<QStringList> domains = OrComplain(ReadHistoryDomains(inv.dataDir));
    if (!domains) return kFileError;
    PrintDomains(inv, *domains);
    return kOk;
}

int ShowDomain(Invocation& inv, const QString& domain) {
    if (!HasHistory(inv, domain)) return kFileError;
    const std::optional<std::vector<HistoryRow>> rows =
        OrComplain(ReadDomainHistoryRows(inv.dataDir, domain));
    if (!rows) return kFileError;
    if (inv.json()) {
        QJsonArray array;
        for (const HistoryRow& row : *rows) {
            array.append(
                QJsonObject{{QStringLiteral("key"), row.key},
                            {QStringLiteral("fields"), QJsonArray::fromStringList(row.fields)}});
        }
        PrintJson(array);
    } else {
        for (const HistoryRow& row : *rows)
            PrintText(row.key + QLatin1Char('\t') + row.fields.join(u'\t'));
    }
    return kOk;
}

int DeleteDomain(Invocation& inv, const QString& domain) {
    if (!HasHistory(inv, domain)) return kFileError;
    // The delete reads the file itself, under the data directory's lock.
    if (const FileResult deleted = DeleteHistoryDomain(inv.dataDir, domain); !deleted) {
        Complain(deleted.error());
        return kFileError;
    }
    const std::optional<QStringList> domains = OrComplain(ReadHistoryDomains(inv.dataDir));
    if (!domains) return kFileError;
    if (inv.json()) {
        PrintJson(QJsonObject{{QStringLiteral("domains"), QJsonArray::fromStringList(*domains)}});
    } else {
        PrintDomains(inv, *domains);
    }
    return kOk;
}

// The exit status of an export refused for its workbook's file name (the reason said);
// nothing when the export may write the file.
std::optional<int> RefusedWorkbookFile(const Invocation& inv, const QString& file) {
    if (file.isEmpty())
        return UsageError(QString::fromUtf8(kUsage), Message("export needs a file name"));
    // A workbook in the place of history.txt or config.ini would be the end of them.
    if (IsDataDirectoryFile(inv.dataDir, file)) {
        PrintError(
            Message("orvex-cli: cannot write %1: it is one of the data directory's own files; "
                    "choose another file for the workbook")
                .arg(file));
        return kFileError;
    }
    // A workbook under another name (x.csv) would be opened as what it is not.
    if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return UsageError(QString::fromUtf8(kUsage),
                          Message("the workbook's file name must end in .xlsx: \"%1\"").arg(file));
    return std::nullopt;
}

int ExportDomain(Invocation& inv, const QString& domain, const QString& file) {
    if (!HasHistory(inv, domain)) return kFileError;
    const std::optional<std::vector<HistoryRow>> table =
        OrComplain(ReadDomainHistoryRows(inv.dataDir, domain));
    if (!table) return kFileError;
    // The table as the window shows it after choosing DOMAIN: title row and row numbers.
    const TextGrid grid = HistoryGrid(*table);
    QString error;
    if (!WriteExportWorkbook(file, grid, &error)) {
        PrintError(Message("orvex-cli: cannot write %1: %2").arg(file, error));
        return kFileError;
    }
    const int rows = int(grid.size());
    const int columns = grid.empty() ? 0 : int(grid.front().size());
    if (inv.json()) {
        PrintJson(QJsonObject{{QStringLiteral("file"), file},
                              {QStringLiteral("rows"), rows},
                              {QStringLiteral("columns"), columns}});
    } else {
        PrintText(Message("%1: %2 rows, %3 columns").arg(file).arg(rows).arg(columns));
    }
    return kOk;
}

int RunHistory(Invocation& inv) {
    const QStringList& a = inv.arguments;
    const QString usage = QString::fromUtf8(kUsage);
    if (IsHistoryChart(inv)) return RunHistoryChart(inv);
    const bool all = inv.has("--all");
    const bool falls = inv.values.contains(FallsOption());
    if (a.value(0) == QLatin1String("summary") && a.size() == 1 && !all)
        return RunHistorySummary(inv);
    if (a.value(0) == QLatin1String("export") && a.size() == 2 && all && !falls) {
        if (const std::optional<int> refused = RefusedWorkbookFile(inv, a[1])) return *refused;
        return RunHistoryExportAll(inv, a[1]);
    }
    if (all || falls) return UsageError(usage);
    if (a.isEmpty()) return ListDomains(inv);
    if (a[0] == QLatin1String("show") && a.size() == 2) return ShowDomain(inv, a[1]);
    if (a[0] == QLatin1String("delete") && a.size() == 2) return DeleteDomain(inv, a[1]);
    if (a[0] == QLatin1String("export") && a.size() == 3) {
        if (const std::optional<int> refused = RefusedWorkbookFile(inv, a[2])) return *refused;
        return ExportDomain(inv, a[1], a[2]);
    }
    if (!kHistoryWords.contains(a[0]))
        return UsageError(
            usage,
            Message("unknown word \"%1\" after history (show, delete, export or chart)").arg(a[0]));
    return UsageError(usage, Message("wrong number of arguments for history %1").arg(a[0]));
}

const CliCommand registration({"history", kUsage, HistoryChartFlags() << QStringLiteral("--all"),
                               HistoryChartOptions() << FallsOption(), RunHistory, IsHistoryChart});

}  // namespace
}  // namespace orvex::cli
