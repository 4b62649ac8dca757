#include "core/fetch/ProbeCount.h"

#include <QStringDecoder>
#include <algorithm>

#include "core/base/EngineTable.h"
#include "core/base/TextCodec.h"
#include "core/fetch/BoundedValue.h"
#include "core/fetch/MarkerSearch.h"

namespace orvex {
namespace {

struct Cut {
    std::optional<QString> value;  // nullopt: "X"
    bool startFound = false;
    bool endFound = false;
};

Cut CutMarkers(QStringView page, QStringView startMarker, QStringView endMarker) {
    Cut cut;
    const MarkerCut between = CutBetweenMarkers(page, startMarker, endMarker);
    cut.startFound = between.startFound;
    cut.endFound = between.endFound;
    if (!between.segment) return cut;
    const QStringView segment = *between.segment;
    // Commas go; the rest is bounded as it is copied, so a page with a start marker and
    // no end marker costs the bound, not the page.
    QString value;
    value.reserve(std::min(segment.size(), kMaxValueLength + 1));
    for (QChar c : segment) {
        if (c == QLatin1Char(',')) continue;
        value += c;
        if (value.size() > kMaxValueLength) break;
    }
    cut.value = BoundValue(value);
    return cut;
}

// The name after the first "charset=" as a browser reads it: quotes and blanks
// skipped, then letters, digits, "-" and "_".
QString NamedCharset(QStringView page) {
    const qsizetype at =
        FindMarker(page.first(std::min<qsizetype>(page.size(), 64 * 1024)), u"charset=", 0);
    if (at < 0) return {};
    qsizetype i = at + 8;
    while (i < page.size() && (page[i] == u'"' || page[i] == u'\'' || page[i] == u' ')) ++i;
    const qsizetype from = i;
    while (i < page.size() && i - from < 40 &&
           (page[i].isLetterOrNumber() || page[i] == u'-' || page[i] == u'_'))
        ++i;
    return page.sliced(from, i - from).toString();
}

bool IsUtf8Name(const QString& name) {
    return name.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
}

bool IsGbkName(const QString& name) {
    for (const char* n : {"gb2312", "gbk", "gb18030", "cp936", "x-gbk"})
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

MarkerCut CutBetweenMarkers(QStringView page, QStringView startMarker, QStringView endMarker) {
    MarkerCut cut;
    const qsizetype start = FindMarker(page, startMarker, 0);
    if (start < 0) return cut;
    cut.startFound = true;
    const qsizetype segmentStart = start + startMarker.size();
    qsizetype segmentEnd = FindMarker(page, startMarker, segmentStart);
    if (segmentEnd < 0) segmentEnd = page.size();
    if (segmentEnd == segmentStart) return cut;
    QStringView segment = page.sliced(segmentStart, segmentEnd - segmentStart);
    cut.endFound = endMarker.isEmpty();
    if (!endMarker.isEmpty()) {
        const qsizetype end = FindMarker(segment, endMarker, 0);
        if (end >= 0) {
            segment = segment.first(end);
            cut.endFound = true;
        }
    }
    cut.segment = segment;
    return cut;
}

QString DecodeResultPage(const QByteArray& body, const QString& headerCharset,
                         std::optional<QString>* declared, QString* used) {
    // The declaration is ASCII, and so is every ASCII byte of a GBK page: the head of
    // the bytes read as Latin-1 shows it without decoding the page twice.
    const QString head =
        QString::fromLatin1(body.first(std::min<qsizetype>(body.size(), 64 * 1024)));
    if (declared) *declared = DeclaredCharset(head);
    const QString named = NamedCharset(head);
    QString name;
    QString text;
    if (IsUtf8Name(named)) {
        name = named;
        text = DecodeUtf8(body);
    } else if (IsGbkName(named)) {
        name = named;
        // GB18030's four-byte sequences are beyond the GBK table.
        QStringDecoder gb18030("GB18030");
        text =
            named.compare(QLatin1String("gb18030"), Qt::CaseInsensitive) == 0 && gb18030.isValid()
                ? gb18030.decode(body)
                : DecodeGbk(body);
    } else {
        // One pass decodes and checks: a sequence cut off at the end counts as invalid
        // once a line feed has pushed it out.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(body);
        text += utf8.decode(QByteArrayView("\n", 1));
        text.chop(1);
        if (!utf8.hasError()) {
            name = QStringLiteral("UTF-8");
        } else if (IsUtf8Name(headerCharset)) {
            name = headerCharset;
            text = DecodeUtf8(body);
        } else {
            name = IsGbkName(headerCharset) ? headerCharset : QStringLiteral("GBK");
            text = DecodeGbk(body);
        }
    }
    if (used) *used = name;
    return text;
}

ProbePage ReadResultPage(const QString& url, const PageFetcher& fetch) {
    ProbePage page;
    page.url = RequestUrl(url);
    page.fetch = fetch ? fetch(page.url) : FetchPage(page.url);
    if (page.fetch.ok)
        page.text = DecodeResultPage(page.fetch.body, page.fetch.headerCharset,
                                     &page.declaredCharset, &page.charset);
    page.fetch.body = QByteArray();
    return page;
}

std::optional<QString> DeclaredCharset(const QString& page) {
    const QStringView view(page);
    const QStringView marker = u"charset=";
    const qsizetype first = FindMarker(view, marker, 0);
    if (first < 0) return std::nullopt;
    const qsizetype nameStart = first + marker.size();
    qsizetype bound = FindMarker(view, marker, nameStart);
    if (bound < 0) bound = view.size();
    if (bound == nameStart) return std::nullopt;
    const QStringView region = view.sliced(nameStart, bound - nameStart);
    const qsizetype quote = region.indexOf(QLatin1Char('"'));
    return (quote < 0 ? region : region.first(quote)).toString();
}

QString CutProbeValue(const QString& page, const QString& startMarker, const QString& endMarker) {
    return CutMarkers(page, startMarker, endMarker).value.value_or(kNotFound);
}

QString DecodeProbePage(const QByteArray& body, std::optional<QString>* declared) {
    QString text = DecodeGbk(body);
    const std::optional<QString> charset = DeclaredCharset(text);
    if (declared) *declared = charset;
    // The name is compared exactly: "GB2312", "gbk" and the empty name all read as UTF-8.
    if (charset && *charset != QLatin1String("gb2312")) text = DecodeUtf8(body);
    return text;
}

ProbePage ReadProbePage(const QString& url, const PageFetcher& fetch) {
    ProbePage page;
    // The address as the request line carries it, whoever fetches it.
    page.url = RequestUrl(url);
    page.fetch = fetch ? fetch(page.url) : FetchPage(page.url);
    if (page.fetch.ok) {
        page.text = DecodeProbePage(page.fetch.body, &page.declaredCharset);
        page.charset = page.declaredCharset && *page.declaredCharset != QLatin1String("gb2312")
                           ? QStringLiteral("UTF-8")
                           : QStringLiteral("gb2312");
    }
    page.fetch.body = QByteArray();
    return page;
}

ProbeOutcome CutProbe(const ProbePage& page, const QString& startMarker, const QString& endMarker,
                      const PageService& service) {
    ProbeOutcome outcome;
    const Cut cut = CutMarkers(page.text, startMarker, endMarker);
    outcome.value = cut.value.value_or(kNotFound);
    outcome.startFound = cut.startFound;
    outcome.endFound = cut.endFound;
    outcome.status = JudgePage(page.fetch, page.text, cut.value.has_value(), service);
    return outcome;
}

QString ProbeCount(const QString& prefix, const QString& startMarker, const QString& endMarker,
                   const QString& suffix, const QString& domain) {
    const ProbePage page = ReadProbePage(prefix + domain + suffix);
    return CutProbeValue(page.text, startMarker, endMarker);
}

}  // namespace orvex
