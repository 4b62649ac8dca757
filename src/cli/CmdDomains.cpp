// orvex-cli domains: the saved domain list.
// orvex-cli domains save FILE: the domain list window's save with the editor text
// read from FILE ("-": standard input): UTF-8 when its bytes are valid UTF-8, otherwise
// GBK, as a file saved by an editor on either kind of system comes.

#include <QJsonArray>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "cli/Cli.h"
#include "core/base/AtomicFile.h"
#include "core/base/MessageLanguage.h"
#include "core/base/TextCodec.h"
#include "core/domains/DomainList.h"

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

void Complain(const FileError& error) {
    PrintError(Message("orvex-cli: %1").arg(error.localMessage()));
}

int ListDomains(Invocation& inv) {
    const FileValue<QString> value = ReadDomainListFile(inv.dataDir);
    if (!value) {
        Complain(value.error());
        return kFileError;
    }
    const QStringList domains = SplitDomainList(*value);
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
        if (!bytes) {
            PrintError(Message("orvex-cli: cannot read the standard input"));
            return kFileError;
        }
    } else {
        FileRead read = ReadWholeFile(file);
        if (read.status == ReadStatus::Missing)
            read.error = FileError::FromErrno(FileError::Action::Read, file, ENOENT);
        if (read.status != ReadStatus::Ok) {
            Complain(read.error);
            return kFileError;
        }
        bytes = std::move(read.bytes);
    }
    // The editor's line breaks are CR LF; JoinEditorText takes a lone LF as one as well,
    // so a file with either kind of line break saves the same value.
    const std::optional<QString> joined = JoinEditorText(DecodeUtf8OrGbk(*bytes));
    if (!joined) {
        // The document keeps the window's own text; people read it in their language.
        if (inv.json()) {
            PrintJson(QJsonObject{{QStringLiteral("saved"), false},
                                  {QStringLiteral("value"), QString()},
                                  {QStringLiteral("message"), QStringLiteral("地址不能为空")}});
        } else {
            PrintText(Message("地址不能为空"));
        }
        return kOk;
    }
    const FileResult saved = WriteDomainListValue(inv.dataDir, *joined);
    if (inv.json()) {
        PrintJson(
            QJsonObject{{QStringLiteral("saved"), saved.ok()}, {QStringLiteral("value"), *joined}});
    } else if (saved) {
        PrintText(Message("saved: %1").arg(*joined));
    }
    if (!saved) {
        Complain(saved.error());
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
