// Pages that hold a start marker and no end marker: the value is the rest of the page,
// which a hostile or broken server can make megabytes long. Such a cut is no figure:
// the slot shows "X", the window stays live and nothing of it reaches the history.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <thread>

#include "core/base/BackgroundThreads.h"
#include "core/fetch/BoundedValue.h"
#include "core/fetch/Fetch.h"
#include "gui/app/MainWindow.h"
#include "gui/kit/UiSeams.h"
#include "support/EngineServers.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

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
        heartbeat.stop();
        std::printf(
            "[ figures  ] main window, 17 pages of a 3 MB value each: longest heartbeat gap %lld "
            "ms\n",
            longestGap);
        // Only a hang fails here (unbounded, the labels' layout alone took 26 s).
        EXPECT_LT(longestGap, 5000);

        for (std::size_t k = 0; k < kSlotCount; ++k) {
            const QString text = window.slotTexts()[k];
            EXPECT_LE(text.size(), kMaxValueLength + 1) << SlotKey(Slot(k)).toStdString();
        }
        // Three million digits are no count: the page changed, there is no figure.
        EXPECT_EQ(window.slotTexts()[SlotIndex(Slot::BaiduIndexed)], kNotFound);
    }
    SetUiSeams(nullptr);
    // Nothing of the 3 MB reaches the history: at most one short day line.
    EXPECT_LT(QFileInfo(dir.filePath(QStringLiteral("history.txt"))).size(), 16 * 1024);
}

}  // namespace
}  // namespace orvex::test
