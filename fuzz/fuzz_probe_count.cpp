// The count probe's pure parts on arbitrary pages and markers: the declared character
// set (DeclaredCharset), the cut of the value (CutProbeValue, bounded) and the search
// for verification signatures (FindSignature).
//
// All search with a SIMD scan that falls back to another method when a page defeats
// its filter, so each result is compared with the same steps written plainly over
// QString::indexOf. Input: page \0 start marker \0 end marker \0 repeat \0 signatures
// separated by "|"; the page is the first piece repeated (1 + repeat % 64) times, so
// that long pages full of near-matches (where the scan changes method) come up often.

#include <optional>

#include "FuzzInput.h"
#include "core/fetch/BoundedValue.h"
#include "core/fetch/ProbeCount.h"
#include "core/fetch/ProbeState.h"

namespace {

using orvex::fuzz::Check;

std::optional<QString> PlainDeclaredCharset(const QString& page) {
    const QString marker = QStringLiteral("charset=");
    const qsizetype first = page.indexOf(marker);
    if (first < 0) return std::nullopt;
    const qsizetype nameStart = first + marker.size();
    qsizetype bound = page.indexOf(marker, nameStart);
    if (bound < 0) bound = page.size();
    if (bound == nameStart) return std::nullopt;
    const QString region = page.mid(nameStart, bound - nameStart);
    const qsizetype quote = region.indexOf(u'"');
    return quote < 0 ? region : region.left(quote);
}

QString PlainCut(const QString& page, const QString& start, const QString& end) {
    const qsizetype at = page.indexOf(start);
    if (at < 0) return QStringLiteral("X");
    const qsizetype segmentStart = at + start.size();
    qsizetype segmentEnd = page.indexOf(start, segmentStart);
    if (segmentEnd < 0) segmentEnd = page.size();
    if (segmentEnd == segmentStart) return QStringLiteral("X");
    QString segment = page.mid(segmentStart, segmentEnd - segmentStart);
    if (!end.isEmpty()) {
        const qsizetype e = segment.indexOf(end);
        if (e >= 0) segment.truncate(e);
    }
    segment.remove(u',');
    return orvex::BoundValue(segment);
}

qsizetype PlainSignature(const QString& page, const QStringList& signatures) {
    for (qsizetype i = 0; i < signatures.size(); ++i)
        if (!signatures[i].isEmpty() && page.contains(signatures[i])) return i;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString piece = in.text(0);
    const QString start = in.text(1);
    const QString end = in.text(2);
    const int repeat = 1 + in.number(3) % 64;
    QString page;
    for (int i = 0; i < repeat && page.size() < 65536; ++i) page += piece;

    const std::optional<QString> declared = orvex::DeclaredCharset(page);
    const std::optional<QString> plainDeclared = PlainDeclaredCharset(page);
    Check(declared == plainDeclared, "DeclaredCharset differs from the plain steps",
          {page, declared.value_or(QStringLiteral("<none>")),
           plainDeclared.value_or(QStringLiteral("<none>"))});

    const QString value = orvex::CutProbeValue(page, start, end);
    const QString plain = PlainCut(page, start, end);
    Check(value == plain, "CutProbeValue differs from the plain steps",
          {page, start, end, value, plain});
    Check(!value.contains(u','), "a value keeps a comma", {page, start, end, value});
    Check(value.size() <= orvex::kMaxValueLength + 1, "a value is not bounded", {page, start, end});

    const QStringList signatures = in.text(4).split(u'|');
    Check(orvex::FindSignature(page, QString(), signatures) == PlainSignature(page, signatures),
          "FindSignature differs from the plain search", QStringList{page} + signatures);
    return 0;
}
