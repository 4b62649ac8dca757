#include "windows/DomainList.h"

#include "windows/ProfileFile.h"

namespace orvex {
namespace {

const QString kSection = QStringLiteral("section");
const QString kKey = QStringLiteral("url");

bool IsBlankLine(QStringView line) {
    for (QChar c : line)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

}  // namespace

QString ConfigPath(const QString& dataDir) {
    return dataDir + QStringLiteral("/config.ini");
}

QString ReadDomainListValue(const QString& dataDir) {
    // The whole value: a 254-byte read would hand the domain list window a cut list,
    // and its next save would then drop the last domains from the file for good.
    return ReadProfileString(ConfigPath(dataDir), kSection, kKey).value_or(QString());
}

QStringList SplitDomainList(const QString& value) {
    if (value.isEmpty()) return {};
    return value.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

QStringList ReadDomainList(const QString& dataDir) {
    return SplitDomainList(ReadDomainListValue(dataDir));
}

std::optional<QString> JoinEditorText(const QString& editorText) {
    if (editorText.isEmpty()) return std::nullopt;
    QString joined;
    bool first = true;
    qsizetype start = 0;
    const qsizetype n = editorText.size();
    for (;;) {
        const qsizetype lf = editorText.indexOf(QLatin1Char('\n'), start);
        qsizetype end = lf < 0 ? n : lf;
        // CR LF is the editor's line break; a lone LF counts as one too.
        if (lf >= 0 && end > start && editorText[end - 1] == QLatin1Char('\r')) --end;
        const QStringView line = QStringView(editorText).sliced(start, end - start);
        if (!IsBlankLine(line)) {
            if (!first) joined += QLatin1Char(',');
            joined += line;
            first = false;
        }
        if (lf < 0) break;
        start = lf + 1;
    }
    return joined;
}

QString EditorTextForValue(const QString& value) {
    QString text = value;
    text.replace(QLatin1Char(','), QLatin1String("\r\n"));
    return text;
}

bool WriteDomainListValue(const QString& dataDir, const QString& value) {
    return WriteProfileString(ConfigPath(dataDir), kSection, kKey, value);
}

}  // namespace orvex
