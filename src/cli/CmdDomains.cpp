// orvex-cli domains: the saved domain list.
// orvex-cli domains save FILE: the domain list window's save with the editor text
// read from FILE ("-": standard input).

#include "cli/Cli.h"
#include "core/base/TextCodec.h"
#include "core/base/AtomicFile.h"
#include "core/windows/DomainList.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "domains [save FILE|-]";

std::optional<QByteArray> ReadStdin() {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
        bytes.append(buffer, qsizetype(n));
        if (n < sizeof buffer) break;
    }
    if (std::ferror(stdin)) return std::nullopt;
    return bytes;
}

int ListDomains(Invocation& inv) {
    const QString path = ConfigPath(inv.dataDir);
    if (ReadWholeFile(path).status == ReadStatus::Unreadable) {
        PrintError(QStringLiteral("orvex-cli: cannot read %1").arg(path));
        return kFileError;
    }
    const QStringList domains = ReadDomainList(inv.dataDir);
    if (inv.json()) {
        PrintJson(QJsonArray::fromStringList(domains));
    } else {
        for (const QString& d : domains) PrintText(d);
    }
    return kOk;
}

int SaveDomains(Invocation& inv, const QString& file) {
    std::optional<QByteArray> bytes;
    if (file == QLatin1String("-")) {
        bytes = ReadStdin();
    } else {
        FileRead read = ReadWholeFile(file);
        if (read.status == ReadStatus::Ok) bytes = std::move(read.bytes);
    }
    if (!bytes) {
        PrintError(QStringLiteral("orvex-cli: cannot read %1").arg(file));
        return kFileError;
    }
    // The editor's line breaks are CR LF; JoinEditorText takes a lone LF as one as well,
    // so a file with either kind of line break saves the same value.
    const std::optional<QString> joined = JoinEditorText(DecodeUtf8(*bytes));
    if (!joined) {
        const QString message = QStringLiteral("地址不能为空");
        if (inv.json()) {
            PrintJson(QJsonObject{{QStringLiteral("saved"), false},
                                  {QStringLiteral("value"), QString()},
                                  {QStringLiteral("message"), message}});
        } else {
            PrintText(message);
        }
        return kOk;
    }
    const bool saved = WriteDomainListValue(inv.dataDir, *joined);
    if (inv.json()) {
        PrintJson(QJsonObject{{QStringLiteral("saved"), saved},
                              {QStringLiteral("value"), *joined}});
    } else if (saved) {
        PrintText(QStringLiteral("saved: ") + *joined);
    }
    if (!saved) {
        PrintError(QStringLiteral("orvex-cli: cannot write %1").arg(ConfigPath(inv.dataDir)));
        return kFileError;
    }
    return kOk;
}

int RunDomains(Invocation& inv) {
    const QStringList& a = inv.arguments;
    if (a.isEmpty()) return ListDomains(inv);
    if (a.size() == 2 && a[0] == QLatin1String("save")) return SaveDomains(inv, a[1]);
    return UsageError(QString::fromUtf8(kUsage));
}

const CliCommand registration({"domains", kUsage, {}, {}, RunDomains});

}  // namespace
}  // namespace orvex::cli
