#include "core/probes/ProbesIniBlocked.h"

#include "core/base/AtomicFile.h"
#include "core/base/TextCodec.h"

#include <QStringDecoder>

namespace orvex {
namespace {

std::optional<Endpoint> EndpointOfKey(QStringView key) {
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        if (key.compare(QLatin1String(EndpointKey(Endpoint(i))), Qt::CaseInsensitive) == 0) return Endpoint(i);
    return std::nullopt;
}

QString SignatureText(QStringView piece) {
    const QStringView t = piece.trimmed();
    if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"')) return t.sliced(1, t.size() - 2).toString();
    return t.toString();
}

}  // namespace

SignatureTable ParseBlockedSection(const QString& text) {
    SignatureTable table;
    bool inBlocked = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();   // CR of CR LF included
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            inBlocked = close > 0 &&
                        line.sliced(1, close - 1).trimmed().compare(QLatin1String("blocked"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inBlocked) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const std::optional<Endpoint> endpoint = EndpointOfKey(line.first(eq).trimmed());
        if (!endpoint) continue;
        for (QStringView piece : line.sliced(eq + 1).split(u'|')) {
            const QString signature = SignatureText(piece);
            QStringList& list = table[std::size_t(*endpoint)];
            if (!signature.isEmpty() && !list.contains(signature)) list.append(signature);
        }
    }
    return table;
}

SignatureTable ReadBlockedSignatures(const QString& dataDir) {
    const FileRead file = ReadWholeFile(dataDir + QStringLiteral("/probes.ini"));
    if (file.status != ReadStatus::Ok) return {};
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(file.bytes);
    if (utf8.hasError()) text = DecodeGbk(file.bytes);
    return ParseBlockedSection(text);
}

void LoadBlockedSignatures(const QString& dataDir) {
    SetExtraSignatures(ReadBlockedSignatures(dataDir));
}

}  // namespace orvex
