#pragma once
// The count probe: prefix + domain + suffix fetched once, the bytes read in the
// character set the page declares, the value between a start and an end marker, every
// "," removed, bounded (BoundedValue.h); "X" when nothing is found. Beside the value,
// the probe's state and reason (ProbeState.h). Keeps no state; safe on any background
// thread at once.
//
// One request per page: the page is decoded as gb2312 first to read the declaration
// ("charset=" up to a double quote), then the same bytes are decoded again in the
// declared character set (gb2312 exactly: the GBK table; any other name: UTF-8). That
// gives the text a second request would have given, without asking the engine twice.

#include <QString>
#include <functional>
#include <optional>

#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"

namespace orvex {

// How a probe gets its page: FetchPage, or a query's budget (QueryBudget::fetch).
using PageFetcher = std::function<FetchResult(const QString& url)>;

// A page as the count probe reads it.
struct ProbePage {
    QString url;
    FetchResult fetch;                       // what the request gave (the body is not kept)
    QString text;                            // the decoded page; "" when no page came
    std::optional<QString> declaredCharset;  // the name after "charset=", when declared
    QString charset;                         // the character set the text was read in
};

// One request of url through fetch (empty: FetchPage) and the decoding above. Blocks:
// background threads only.
ProbePage ReadProbePage(const QString& url, const PageFetcher& fetch = {});

// The decoding above on bytes already fetched; declared receives the declaration.
QString DecodeProbePage(const QByteArray& body, std::optional<QString>* declared = nullptr);

// A result page of the overview query, read in the character set that fits it: the
// one the page names ("charset=" with or without quotes: UTF-8, gb2312, GBK,
// GB18030); when it names none (or none this system knows), UTF-8 when the bytes are
// valid UTF-8, else the charset of the HTTP header, else GBK. used receives the name
// the text was read in, as the page or the header wrote it ("UTF-8", "GBK" otherwise).
QString DecodeResultPage(const QByteArray& body, const QString& headerCharset,
                         std::optional<QString>* declared = nullptr, QString* used = nullptr);
ProbePage ReadResultPage(const QString& url, const PageFetcher& fetch = {});

// The segment between a start and an end marker as the count probe cuts it (after the
// first start marker, up to a second one, cut at the end marker), unchanged.
struct MarkerCut {
    std::optional<QStringView> segment;  // nullopt: no start marker, or nothing after it
    bool startFound = false;
    bool endFound = false;  // the end marker is empty or stands in the segment
};
MarkerCut CutBetweenMarkers(QStringView page, QStringView startMarker, QStringView endMarker);

struct ProbeOutcome {
    QString value;            // "X" or the cut value, commas removed, bounded
    SlotStatus status;        // the verdict on the page (JudgePage)
    bool startFound = false;  // the start marker is on the page
    bool endFound = false;    // the end marker is empty or stands in the value's segment
};

// The cut of one marker pair out of a page already read, with its verdict. The Baidu
// fallback cuts its second pair out of the same page.
ProbeOutcome CutProbe(const ProbePage& page, const QString& startMarker, const QString& endMarker,
                      const PageService& service);

// Runs on a background thread (it fetches). domain is the query's copy of the
// address text, used unchanged and unencoded. The value alone, no verification signatures.
QString ProbeCount(const QString& prefix, const QString& startMarker, const QString& endMarker,
                   const QString& suffix, const QString& domain);

// The pure parts, for tests, benchmarks and fuzzing:
// the declared name after the first "charset=" (empty optional: keep the first decoding).
std::optional<QString> DeclaredCharset(const QString& page);
// the cut on a page already decoded: "X" or the value (commas removed, bounded).
QString CutProbeValue(const QString& page, const QString& startMarker, const QString& endMarker);

}  // namespace orvex
