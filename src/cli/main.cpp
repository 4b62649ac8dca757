// orvex-cli [--home DIR] COMMAND [--json] [OPTIONS] [ARGUMENTS]

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "cli/Cli.h"
#include "core/app/DataDirectory.h"
#include "core/app/OrderlyStop.h"
#include "core/base/BackgroundThreads.h"
#include "core/base/MessageLanguage.h"
#include "core/base/StopSignals.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/HostPace.h"
#include "core/probes/ProbesIni.h"

namespace orvex::cli {
namespace {

std::map<QString, CommandSpec>& registry() {
    static std::map<QString, CommandSpec> r;
    return r;
}

QString generalUsage() {
    QString text =
        Message("usage: %1")
            .arg(QStringLiteral(
                "orvex-cli [--home DIR] [--json] COMMAND [--json] [OPTIONS] [ARGUMENTS]")) +
        u'\n' + Message("commands:");
    for (const CommandSpec* c : AllCommands())
        text += QStringLiteral("\n  ") + QString::fromUtf8(c->usage);
    return text;
}

QString help() {
    return Message(
               "orvex-cli: %1 without a window. Runs the operations of the windows\n"
               "(the overview query, batch runs, the detail and weight queries, the history,\n"
               "the domain list) and prints what they show.")
               .arg(QStringLiteral("Orvex站长工具箱")) +
           QStringLiteral("\n\n") + generalUsage() + u'\n' +
           Message(
               "options:\n"
               "  --home DIR   the data directory (config.ini, history.txt, endpoints.ini), made\n"
               "               when missing; by default the program's own directory when it may\n"
               "               write there and is not installed (a build tree, an unpacked\n"
               "               copy), else $XDG_DATA_HOME/orvex (~/.local/share/orvex)\n"
               "  --json       print exactly one JSON document (UTF-8) on stdout\n"
               "  --           end of options: every later word is an argument\n"
               "  --help       this help; after a command, that command's usage\n"
               "  --version    the name and version\n"
               "exit status: 0 the command ran, 1 a file operation failed (or batch found an\n"
               "empty domain list), 2 a usage error,\n"
               "3 a query learned nothing (query, batch), 4 a channel of notify.ini did not take\n"
               "an alert (batch --save, notify test; the saves are done all the same)");
}

}  // namespace

CliCommand::CliCommand(CommandSpec definition) {
    const QString name = QString::fromLatin1(definition.name);
    registry().emplace(name, std::move(definition));
}

const CommandSpec* FindCommand(const QString& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : &it->second;
}

QList<const CommandSpec*> AllCommands() {
    QList<const CommandSpec*> list;
    for (auto& [name, definition] : registry()) list.append(&definition);
    return list;
}

void PrintJson(const QJsonValue& value) {
    QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    QByteArray bytes = doc.toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString TerminalText(const QString& text) {
    auto control = [](char16_t c) {
        return (c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7F && c <= 0x9F);
    };
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return control(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A CR LF pair is a line break (the report's text, ready to copy, keeps it).
        if (!control(c) || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            out += QChar(c);
        else if (c == 0x1B)
            out += QStringLiteral("\\e");
        else if (c < 0x80)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString QuotedInput(const QString& text) {
    constexpr qsizetype kShown = 200;
    if (text.size() <= kShown) return text;
    qsizetype keep = kShown;
    if (text[keep - 1].isHighSurrogate()) --keep;
    return text.left(keep) + Message("… (%1 characters)").arg(text.size());
}

void PrintText(const QString& text) {
    QByteArray bytes = TerminalText(text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString& text) {
    QByteArray bytes = TerminalText(text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int UsageError(const QString& usage, const QString& why) {
    if (!why.isEmpty())
        PrintError(Message("orvex-cli: %1").arg(why));  // why is in the messages' language
    PrintError(Message("usage: %1").arg(QStringLiteral("orvex-cli [--home DIR] ") + usage));
    return kUsage;
}

}  // namespace orvex::cli

int main(int argc, char** argv) {
    using namespace orvex;
    using namespace orvex::cli;
    // A stop signal never ends the program inside the rewrite of a file; while a query
    // runs it waits for every finished save (CycleRun).
    InstallStopSignals();
    // What is printed for people follows the locale: Chinese under zh_*, else English,
    // from the first word on (a usage error comes before the application object).
    LoadMessageTranslations();
    // The words are read before the application object exists: which one the command
    // needs depends on them.
    QStringList words;
    for (int k = 1; k < argc; ++k) words.append(QString::fromLocal8Bit(argv[k]));

    Invocation inv;
    std::optional<QString> home;

    // --home DIR and --json may stand before the command.
    int i = 0;
    bool jsonFirst = false;
    while (i < words.size() &&
           (words[i] == QLatin1String("--home") || words[i] == QLatin1String("--json"))) {
        if (words[i] == QLatin1String("--json")) {
            jsonFirst = true;
            ++i;
            continue;
        }
        if (i + 1 >= words.size())
            return UsageError(QStringLiteral("COMMAND ..."), Message("--home needs a directory"));
        home = words[i + 1];
        i += 2;
    }
    if (jsonFirst) inv.flags.insert(QStringLiteral("--json"));
    if (i >= words.size()) {
        PrintError(generalUsage());
        return kUsage;
    }
    inv.command = words[i++];
    if (inv.command == QLatin1String("--help") || inv.command == QLatin1String("-h")) {
        PrintText(help());
        return kOk;
    }
    if (inv.command == QLatin1String("--version")) {
        PrintText(QStringLiteral("orvex-cli " ORVEX_VERSION));
        return kOk;
    }
    const CommandSpec* definition = FindCommand(inv.command);
    if (!definition) {
        PrintError(Message("orvex-cli: unknown command \"%1\"").arg(QuotedInput(inv.command)));
        PrintError(generalUsage());
        return kUsage;
    }
    const QString usage = QString::fromUtf8(definition->usage);
    bool optionsEnded = false;
    for (; i < words.size(); ++i) {
        const QString& w = words[i];
        if (optionsEnded || !w.startsWith(QLatin1String("--"))) {
            inv.arguments.append(w);
        } else if (w == QLatin1String("--")) {
            optionsEnded = true;
        } else if (w == QLatin1String("--help")) {
            PrintText(Message("usage: %1").arg(QStringLiteral("orvex-cli [--home DIR] ") + usage));
            return kOk;
        } else if (w == QLatin1String("--home")) {
            if (i + 1 >= words.size())
                return UsageError(usage, Message("--home needs a directory"));
            home = words[++i];
        } else if (definition->valuedOptions.contains(w)) {
            if (i + 1 >= words.size()) return UsageError(usage, Message("%1 needs a value").arg(w));
            inv.values.insert(w, words[++i]);
        } else if (w == QLatin1String("--json") || definition->allowedFlags.contains(w)) {
            inv.flags.insert(w);
        } else {
            return UsageError(usage, Message("unknown option %1").arg(w));
        }
    }
    // A command that paints needs Qt's fonts, which need a QGuiApplication: on the
    // offscreen platform it asks for no display. It gets only the program's name, so
    // that no argument is taken for one of Qt's own options.
    std::unique_ptr<QCoreApplication> app;
    int programOnly = 1;
    if (definition->paints && definition->paints(inv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(programOnly, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    InstallMessageTranslations(*app);
    const DataDirectoryChoice data = ChooseDataDirectory(ProgramDirectory(argv[0]), home);
    if (!data.ok()) {
        if (data.usageError) return UsageError(usage, data.error);
        PrintError(Message("orvex-cli: %1").arg(data.error));
        return kFileError;
    }
    inv.dataDir = data.path;
    std::optional<FileError> endpointsProblem;
    inv.endpoints = Endpoints::Load(inv.dataDir, &endpointsProblem);
    if (endpointsProblem) {
        // An endpoints.ini that is there but cannot be read would send every request
        // to the real engines instead of the hosts it names.
        PrintError(Message("orvex-cli: %1").arg(endpointsProblem->localMessage()));
        return kFileError;
    }
    SetFetchTimeoutMs(inv.endpoints.timeoutMs);
    SetFetchUserAgent(inv.endpoints.userAgent);
    InstallHostPolicy(inv.endpoints);
    for (const QString& line : inv.endpoints.settingProblems)
        PrintError(Message("orvex-cli: %1: cannot read \"%2\"; the default applies")
                       .arg(QDir::toNativeSeparators(EndpointsPath(inv.dataDir)), line));
    for (const QString& problem : LoadProbesIni(inv.dataDir))
        PrintError(Message("orvex-cli: %1").arg(problem));

    const int code = definition->run(inv);
    // Every save still waiting is written here.
    ShutdownBackground();
    if (const int signal = StopSignalReceived()) {
        PrintError(OrderlyStopReport(QStringLiteral("orvex-cli"), signal));
        EndByStopSignal(signal);
    }
    return code;
}
