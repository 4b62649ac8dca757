// The study set of real result pages (as the engines served them), when the checkout
// has it beside it (ORVEX_REAL_PAGES_DIR, by default ../shared/real-pages of the
// repository): every page through a whole query gives its count, its zero or its
// refusal and never another figure; and when the slot's own rules are made to miss,
// the doctor's first proposal is the page's count. Skipped without the study set.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>

#include "core/base/WholeNumber.h"
#include "core/probes/ProbeDoctor.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"
#include "support/EngineServers.h"

namespace orvex::test {
namespace {

constexpr int kLimitMs = 60000;  // only ends a broken test

struct StudyPage {
    QString file;
    Slot slot;
    QString kind;  // "count", "zero", "nocount", "blocked"
    std::optional<qint64> count;
    QByteArray body;
    std::string contentType;
};

// The slot each engine's pages fill: its indexed-pages slot.
std::optional<Slot> SlotOfEngine(const QString& engine) {
    static const std::pair<const char*, Slot> engines[] = {
        {"baidu", Slot::BaiduIndexed}, {"google", Slot::GoogleIndexed},
        {"yahoo", Slot::YahooIndexed}, {"sogou", Slot::SogouIndexed},
        {"bing", Slot::BingIndexed},   {"soso", Slot::So360Indexed},
    };
    for (const auto& [name, slot] : engines)
        if (engine == QLatin1String(name)) return slot;
    return std::nullopt;
}

std::vector<StudyPage> LoadStudySet() {
    const QDir dir(QStringLiteral(ORVEX_REAL_PAGES_DIR));
    QFile manifest(dir.filePath(QStringLiteral("manifest.json")));
    if (!manifest.open(QIODevice::ReadOnly)) return {};
    std::vector<StudyPage> pages;
    for (const QJsonValue& v : QJsonDocument::fromJson(manifest.readAll()).array()) {
        const QJsonObject o = v.toObject();
        const std::optional<Slot> slot = SlotOfEngine(o.value(QStringLiteral("engine")).toString());
        QFile body(dir.filePath(o.value(QStringLiteral("file")).toString()));
        if (!slot || !body.open(QIODevice::ReadOnly)) continue;
        StudyPage p{o.value(QStringLiteral("file")).toString(),
                    *slot,
                    o.value(QStringLiteral("kind")).toString(),
                    std::nullopt,
                    body.readAll(),
                    "text/html"};
        const QJsonValue count = o.value(QStringLiteral("true_count"));
        if (count.isDouble()) p.count = qint64(count.toDouble());
        const QJsonValue type = o.value(QStringLiteral("orig_content_type"));
        if (type.isString()) p.contentType = type.toString().toStdString();
        pages.push_back(std::move(p));
    }
    return pages;
}

class RealPages : public ::testing::Test {
protected:
    void SetUp() override {
        pages = LoadStudySet();
        if (pages.empty()) GTEST_SKIP() << "no study set at " << ORVEX_REAL_PAGES_DIR;
    }
    // Servers of their own for each page: the one page is all they serve (the loopback
    // server compresses every answer, which costs more than reading it).
    EngineServers& serve(const StudyPage& p) {
        servers = std::make_unique<EngineServers>();
        servers->at(ExpectedProbeFor(p.slot).endpoint)
            .page(Target(ExpectedProbeFor(p.slot)), p.body, 200, p.contentType);
        return *servers;
    }
    EveryServiceAsked everyService;
    std::unique_ptr<EngineServers> servers;
    std::vector<StudyPage> pages;
};

TEST_F(RealPages, EveryPageGivesItsCountItsZeroOrItsRefusalAndNeverAnotherFigure) {
    for (const StudyPage& p : pages) {
        SCOPED_TRACE(p.file.toStdString());
        const Endpoints endpoints = serve(p).endpoints();
        auto sink = std::make_shared<CollectingSink>();
        StartOverviewQuery(kDomain, endpoints, sink->engineHandle());
        ASSERT_TRUE(sink->waitForRelease(kLimitMs));
        const SlotStatus status = sink->state(p.slot);
        const QString text = sink->metrics()[SlotIndex(p.slot)];
        const std::optional<qint64> number = WholeNumber(text);
        if (status.state == ProbeState::Ok) {
            // The one thing that must never happen: a figure the page does not print.
            ASSERT_TRUE(number) << text.toStdString();
            if (p.kind == QLatin1String("count") || p.kind == QLatin1String("zero"))
                EXPECT_EQ(*number, p.count.value_or(0)) << text.toStdString();
            else
                ADD_FAILURE() << "a " << p.kind.toStdString() << " page read as "
                              << text.toStdString();
        } else if (p.kind == QLatin1String("count")) {
            ADD_FAILURE() << "its count " << *p.count
                          << " not read: " << status.reason.toStdString();
        } else if (p.kind == QLatin1String("zero")) {
            EXPECT_EQ(status.state, ProbeState::NotFound) << status.reason.toStdString();
        } else if (p.kind == QLatin1String("blocked")) {
            EXPECT_EQ(status.state, ProbeState::Blocked) << status.reason.toStdString();
            EXPECT_EQ(text, kNotFound);
        }
    }
}

TEST_F(RealPages, WhenTheRulesMissTheFirstProposalIsTheCount) {
    for (const StudyPage& p : pages) {
        if (p.kind != QLatin1String("count")) continue;
        SCOPED_TRACE(p.file.toStdString());
        ProbeContext context;
        context.domain = kDomain;
        context.endpoints = serve(p).endpoints();
        context.propose = true;
        for (ProbeRow& row : context.table) {
            if (row.slot != p.slot) continue;
            row.patterns = QStringList{QStringLiteral("QQZZ{n}ZZQQ")};
            row.start = QStringLiteral("QQZZ");
            row.end = QStringLiteral("ZZQQ");
            row.fallbackStart.clear();
        }
        const std::vector<ProbeDiagnosis> all =
            OnOwnThread([&] { return DiagnoseProbes(context); });
        const auto d = std::find_if(all.begin(), all.end(),
                                    [&](const ProbeDiagnosis& x) { return x.row.slot == p.slot; });
        ASSERT_NE(d, all.end());
        EXPECT_EQ(d->reading.status.state, ProbeState::NotFound);
        ASSERT_FALSE(d->reading.proposals.empty());
        EXPECT_EQ(d->reading.proposals.front().digits, QString::number(*p.count))
            << d->reading.proposals.front().pattern.toStdString();
    }
}

}  // namespace
}  // namespace orvex::test
