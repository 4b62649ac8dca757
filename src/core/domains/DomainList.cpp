#include "core/domains/DomainList.h"

#include "core/base/ProfileFile.h"

namespace orvex {
namespace {

const QString kSection = QStringLiteral("section");
const QString kKey = QStringLiteral("url");

bool onlySpaces(QStringView line) {
    for (QChar c : line)
        if (c != u' ') return false;
    return true;
}

}  // namespace

QString ConfigPath(const QString& dataDir) { return dataDir + QStringLiteral("/config.ini"); }

FileValue<QString> ReadDomainListFile(const QString& dataDir) {
    // The whole value: a list longer than 254 bytes read with a cut would lose its last
    // domains at the next save from the domain list window.
    FileValue<std::optional<QString>> value =
        ReadProfileString(ConfigPath(dataDir), kSection, kKey);
    if (!value) return value.error();
    return value->value_or(QString());
}

QString ReadDomainListValue(const QString& dataDir) {
    return ReadDomainListFile(dataDir).value_or(QString());
}

QStringList SplitDomainList(const QString& value) {
    if (value.isEmpty()) return {};
    return value.split(u',', Qt::KeepEmptyParts);
}

QStringList ReadDomainList(const QString& dataDir) {
    return SplitDomainList(ReadDomainListValue(dataDir));
}

std::optional<QString> JoinEditorText(const QString& editorText) {
    // Only the exactly empty text is refused; blanks and line breaks alone pass and
    // save the empty list.
    if (editorText.isEmpty()) return std::nullopt;
    QStringList kept;
    const QStringView text(editorText);
    qsizetype begin = 0;
    auto take = [&](qsizetype end) {
        const QStringView line = text.sliced(begin, end - begin);
        if (!onlySpaces(line)) kept.append(line.toString());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n') continue;
        // CR LF is the editor's break; a lone LF (text pasted from elsewhere) counts too.
        take(i > begin && text[i - 1] == u'\r' ? i - 1 : i);
        begin = i + 1;
    }
    take(text.size());
    return kept.join(u',');
}

QString EditorTextForValue(const QString& value) {
    QString text = value;
    text.replace(u',', QStringLiteral("\r\n"));
    return text;
}

FileResult WriteDomainListValue(const QString& dataDir, const QString& value) {
    return WriteProfileString(ConfigPath(dataDir), kSection, kKey, value);
}

}  // namespace orvex
