// The PageRank lookup's cuts on arbitrary pages: the frame address of the first page
// (CutFrameAddress) and the rank of the second (CutPageRank), each compared with its
// rule written plainly; then the whole lookup (LookupPageRank) over the two pages as
// the fetcher would hand them over.
//
// Input: first page \0 second page \0 domain.

#include <mutex>
#include <optional>

#include "FuzzInput.h"
#include "core/base/Endpoints.h"
#include "core/base/TextCodec.h"
#include "core/fetch/BoundedValue.h"
#include "core/probes/PageRank.h"

namespace {

using orvex::fuzz::Check;

// The text after the first marker, up to its second occurrence or the end.
std::optional<QString> AfterFirst(const QString& page, const QString& marker) {
    const qsizetype at = page.indexOf(marker);
    if (at < 0) return std::nullopt;
    const qsizetype begin = at + marker.size();
    const qsizetype next = page.indexOf(marker, begin);
    return page.mid(begin, next < 0 ? -1 : next - begin);
}

std::optional<QString> PlainFrame(const QString& page) {
    std::optional<QString> rest = AfterFirst(page, QStringLiteral("<iframe src=\"http://"));
    if (!rest) return std::nullopt;
    const qsizetype cut = rest->indexOf(QStringLiteral("http://"));
    return cut < 0 ? *rest : rest->left(cut);
}

std::optional<QString> PlainRank(const QString& page) {
    std::optional<QString> rest = AfterFirst(page, QStringLiteral("Rank_"));
    if (!rest) return std::nullopt;
    rest->replace(QStringLiteral("1:1:"), QString());
    if (rest->contains(u':')) return QStringLiteral("0");
    return orvex::BoundValue(*rest);
}

// The first request gets the first page, every later one the second.
class TwoPages final : public orvex::PageSource {
public:
    orvex::FetchResult get(const QString&) override {
        std::lock_guard lock(mutex);
        orvex::FetchResult r;
        r.ok = true;
        r.body = calls++ == 0 ? first : second;
        return r;
    }
    std::mutex mutex;
    int calls = 0;
    QByteArray first, second;
};

TwoPages& Source() {
    static const std::shared_ptr<TwoPages> s = [] {
        auto p = std::make_shared<TwoPages>();
        orvex::SetPageSource(p);
        return p;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const orvex::fuzz::Input in(data, size);
    const QString first = in.text(0);
    const QString second = in.text(1);
    const QString domain = in.text(2);

    const std::optional<QString> frame = orvex::CutFrameAddress(first);
    Check(frame == PlainFrame(first), "CutFrameAddress differs from its rule",
          {first, frame.value_or(QStringLiteral("<none>"))});
    if (frame) {
        Check(!frame->contains(QStringLiteral("http://")), "a frame address keeps http://",
              {first, *frame});
        (void)orvex::FrameUrl(*frame, domain);
    }

    const std::optional<QString> rank = orvex::CutPageRank(second);
    Check(rank == PlainRank(second), "CutPageRank differs from its rule",
          {second, rank.value_or(QStringLiteral("<none>"))});
    if (rank)
        Check(*rank == QStringLiteral("0") || !rank->contains(u':'), "a rank keeps a colon",
              {second, *rank});
    if (rank) Check(rank->size() <= orvex::kMaxValueLength + 1, "a rank is not bounded", {second});

    TwoPages& source = Source();
    {
        std::lock_guard lock(source.mutex);
        source.calls = 0;
        source.first = in.bytes(0);
        source.second = in.bytes(1);
    }
    const std::optional<QString> looked =
        orvex::LookupPageRank(domain, orvex::Endpoints::Defaults());
    // The lookup reads both pages as the fetcher decodes them (UTF-8).
    const std::optional<QString> fetchedFrame =
        orvex::CutFrameAddress(orvex::DecodeUtf8(in.bytes(0)));
    const std::optional<QString> expected =
        fetchedFrame ? orvex::CutPageRank(orvex::DecodeUtf8(in.bytes(1))) : std::nullopt;
    Check(looked == expected, "LookupPageRank differs from its two cuts",
          {first, second, looked.value_or(QStringLiteral("<none>")),
           expected.value_or(QStringLiteral("<none>"))});
    return 0;
}
