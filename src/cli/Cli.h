#pragma once
// orvex-cli: the command registry and what every command gets.
//
// Each command lives in its own file (Cmd*.cpp) and registers itself with a static
// CliCommand object. main() parses the words, finds the command and runs it.

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/base/Endpoints.h"

namespace orvex::cli {

// 3 (a query learned nothing) is kNothingLearned of CycleRun.h.
enum ExitCode { kOk = 0, kFileError = 1, kUsage = 2, kAlertFailed = 4 };

struct Invocation {
    QString dataDir;  // --home DIR, or the program directory
    QString command;
    QStringList arguments;           // words that are not options (after a lone "--": all)
    QSet<QString> flags;             // options without a value: "--json", "--save", ...
    QHash<QString, QString> values;  // options with a value: "--charset" -> "utf-8"
    Endpoints endpoints;             // endpoints.ini of the data directory

    bool json() const { return flags.contains(QStringLiteral("--json")); }
    bool has(const char* flag) const { return flags.contains(QString::fromLatin1(flag)); }
};

// Output helpers. stdout carries exactly one JSON document with --json.
void PrintJson(const QJsonValue& value);
// The readable output and the messages go to a terminal, which acts on the control
// characters a page or an update file may hold (ESC ] 0 ; … BEL sets its title, ESC [2J
// clears it): both show every control character as a visible escape (TerminalText).
void PrintText(const QString& text);   // stdout, UTF-8, a line break added
void PrintError(const QString& text);  // stderr, a line break added
// text with every control character but LF, TAB and the CR of a CR LF pair written
// visibly: ESC as "\e", the other C0 characters and DEL as "\x07", C1 ones as "\u009b".
QString TerminalText(const QString& text);
// Input quoted in a message (a domain of the list, a command word): up to 200
// characters as they are, a longer one cut there with "… (N characters)", so that a
// hand-edited list entry of megabytes does not make megabytes of warnings.
QString QuotedInput(const QString& text);
// Prints "usage: orvex-cli <usage>" to stderr and returns kUsage.
int UsageError(const QString& usage, const QString& why = {});

struct CommandSpec {
    const char* name;
    const char* usage;          // shown on a usage error
    QStringList allowedFlags;   // beside "--json"
    QStringList valuedOptions;  // options that take the next word
    std::function<int(Invocation&)> run;
    // Whether this call paints a picture: main then makes a QGuiApplication on the
    // offscreen platform (Qt's fonts need one) instead of a QCoreApplication.
    std::function<bool(const Invocation&)> paints = {};
};

class CliCommand {
public:
    explicit CliCommand(CommandSpec definition);
};

const CommandSpec* FindCommand(const QString& name);
QList<const CommandSpec*> AllCommands();

}  // namespace orvex::cli
