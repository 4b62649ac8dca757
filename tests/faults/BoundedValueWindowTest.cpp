// Pages that hold a start marker and no end marker: the value is the rest of the page,
// which a hostile or broken server can make megabytes long. Cut values are bounded
// before they reach a label or the history, so the window stays live and the history
// line stays short.

#include "core/base/BackgroundThreads.h"
#include "core/fetch/BoundedValue.h"
#include "core/fetch/Fetch.h"
#include "gui/app/MainWindow.h"
#include "gui/kit/UiSeams.h"
#include "support/EngineServers.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace orvex::test {
namespace {

TEST(BoundedValueWindow, ThreeMegabyteValuesNeitherStallTheWindowNorBloatTheHistory) {
    EngineServers servers;
    // Every probe page: the start marker, then 3 MB of digits and never the end marker.
    const QString rest(3 * 1024 * 1024, u'7');
    for (const ExpectedProbe& p : ExpectedProbes())
        servers.at(p.endpoint).page(Target(p), PageBytes(U(p.start) + rest, PageCharset::Gb2312));
    servers.pageRankPages(QStringLiteral("5"));

    SetFetchTimeoutMs(20000);
    SetWindowThread(std::this_thread::get_id());
    RecordingSeams seams;
    SetUiSeams(&seams);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        MainWindow window(dir.path(), servers.endpoints());
        window.show();
        auto* combo = window.findChild<QComboBox*>(QStringLiteral("Combo1"));
        auto* query = window.findChild<QPushButton*>(QStringLiteral("Command1"));
        auto* autoSave = window.findChild<QCheckBox*>(QStringLiteral("Check2"));
        ASSERT_TRUE(combo && query && autoSave);
        if (!autoSave->isChecked()) QTest::mouseClick(autoSave, Qt::LeftButton);
        combo->setEditText(kDomain);
        // The first paint loads the CJK fonts: that belongs to the start, not to the query.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        QElapsedTimer sinceTick;
        long long longestGap = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longestGap = std::max<long long>(longestGap, sinceTick.elapsed());
            sinceTick.restart();
        });
        heartbeat.start(1);
        sinceTick.start();
        QTest::mouseClick(query, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return query->isEnabled() && window.groupsDone() == 4; }));
        ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(dir.filePath(QStringLiteral("history.txt"))); }));
        heartbeat.stop();
        std::printf("[ figures  ] main window, 17 pages of a 3 MB value each: longest heartbeat gap %lld ms\n",
                    longestGap);
        // Only a hang fails here (unbounded, the labels' layout alone took 26 s).
        EXPECT_LT(longestGap, 5000);

        for (std::size_t k = 0; k < kSlotCount; ++k) {
            const QString text = window.slotTexts()[k];
            EXPECT_LE(text.size(), kMaxValueLength + 1) << SlotKey(Slot(k)).toStdString();
        }
        const QString baidu = window.slotTexts()[SlotIndex(Slot::BaiduIndexed)];
        EXPECT_TRUE(baidu.startsWith(QStringLiteral("7777"))) << baidu.left(20).toStdString();
        EXPECT_TRUE(baidu.endsWith(QStringLiteral("…")));
    }
    SetUiSeams(nullptr);
    // One day line of 15 bounded fields, not 15 × 3 MB.
    EXPECT_LT(QFileInfo(dir.filePath(QStringLiteral("history.txt"))).size(), 16 * 1024);
}

}  // namespace
}  // namespace orvex::test
