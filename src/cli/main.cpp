// orvex-cli [--home DIR] COMMAND [--json] [OPTIONS] [ARGUMENTS]

#include "cli/Cli.h"
#include "core/fetch/Fetch.h"
#include "core/probes/ProbesIniBlocked.h"
#include "core/base/Background.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <map>

namespace orvex::cli {
namespace {

std::map<QString, CommandSpec>& registry() {
    static std::map<QString, CommandSpec> r;
    return r;
}

QString generalUsage() {
    QString text = QStringLiteral("usage: orvex-cli [--home DIR] COMMAND [--json] [OPTIONS] [ARGUMENTS]\ncommands:");
    for (const CommandSpec* c : AllCommands())
        text += QStringLiteral("\n  ") + QString::fromUtf8(c->usage);
    return text;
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
    QJsonDocument doc = value.isArray() ? QJsonDocument(value.toArray())
                                        : QJsonDocument(value.toObject());
    QByteArray bytes = doc.toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintText(const QString& text) {
    QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString& text) {
    QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

int UsageError(const QString& usage, const QString& why) {
    if (!why.isEmpty()) PrintError(QStringLiteral("orvex-cli: ") + why);
    PrintError(QStringLiteral("usage: orvex-cli [--home DIR] ") + usage);
    return kUsage;
}

}  // namespace orvex::cli

int main(int argc, char** argv) {
    using namespace orvex;
    using namespace orvex::cli;
    QCoreApplication app(argc, argv);
    QStringList words = app.arguments().mid(1);

    Invocation inv;
    inv.dataDir = QCoreApplication::applicationDirPath();

    // --home DIR may stand before the command.
    int i = 0;
    bool homeGiven = false;
    while (i < words.size() && words[i] == QLatin1String("--home")) {
        if (i + 1 >= words.size()) return UsageError(QStringLiteral("COMMAND ..."), QStringLiteral("--home needs a directory"));
        inv.dataDir = words[i + 1];
        homeGiven = true;
        i += 2;
    }
    if (i >= words.size()) {
        PrintError(generalUsage());
        return kUsage;
    }
    inv.command = words[i++];
    const CommandSpec* definition = FindCommand(inv.command);
    if (!definition) {
        PrintError(QStringLiteral("orvex-cli: unknown command \"%1\"").arg(inv.command));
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
        } else if (w == QLatin1String("--home")) {
            if (i + 1 >= words.size()) return UsageError(usage, QStringLiteral("--home needs a directory"));
            inv.dataDir = words[++i];
            homeGiven = true;
        } else if (definition->valuedOptions.contains(w)) {
            if (i + 1 >= words.size()) return UsageError(usage, w + QStringLiteral(" needs a value"));
            inv.values.insert(w, words[++i]);
        } else if (w == QLatin1String("--json") || definition->allowedFlags.contains(w)) {
            inv.flags.insert(w);
        } else {
            return UsageError(usage, QStringLiteral("unknown option ") + w);
        }
    }
    if (homeGiven && !QFileInfo(inv.dataDir).isDir()) {
        PrintError(QStringLiteral("orvex-cli: the data directory \"%1\" does not exist").arg(inv.dataDir));
        return kFileError;
    }
    inv.dataDir = QDir(inv.dataDir).absolutePath();
    inv.endpoints = Endpoints::Load(inv.dataDir);
    SetFetchTimeoutMs(inv.endpoints.timeoutMs);
    SetFetchUserAgent(inv.endpoints.userAgent);
    LoadBlockedSignatures(inv.dataDir);

    const int code = definition->run(inv);
    ShutdownBackground();
    return code;
}
