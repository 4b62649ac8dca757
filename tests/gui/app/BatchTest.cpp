// Batch runs over the saved list: order, records, the arrows, the progress label.

#include <httplib.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "AppTestKit.h"
#include "core/app/ResultRecord.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

const QStringList kThree = {QStringLiteral("a.example"), QStringLiteral("b.example"),
                            QStringLiteral("c.example")};

class BatchTest : public WindowFixture {
protected:
    void start(const QStringList& domains) {
        for (const QString& d : domains) site.serve(d);
        WriteDomainListValue(dir.path(), domains.join(u',').toLatin1());
        openWindow();
        combo = child<QComboBox>("Combo1");
        check1 = child<QCheckBox>("Check1");
        command1 = child<QPushButton>("Command1");
        image12 = child("Image12");
        image13 = child("Image13");
        progress = child<QLabel>("LabelBatchProgress");
        ASSERT_TRUE(combo && check1 && command1 && image12 && image13 && progress);
    }
    void switchBatch() { QTest::mouseClick(check1, Qt::LeftButton); }
    // Starts the run and waits for its end (BatchActive cleared by the last entry).
    void runBatch() {
        QTest::mouseClick(command1, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !window->batchActive() && command1->isEnabled(); }));
    }
    QStringList chinaRankOrder() const {
        QStringList order;
        for (const std::string& r : site.requestsStartingWith("/overview/Info.do?url="))
            order.append(QString::fromStdString(r).mid(int(std::strlen("/overview/Info.do?url="))));
        return order;
    }
    void click(QWidget* picture) { QTest::mouseClick(picture, Qt::LeftButton); }

    QComboBox* combo = nullptr;
    QCheckBox* check1 = nullptr;
    QPushButton* command1 = nullptr;
    QWidget* image12 = nullptr;
    QWidget* image13 = nullptr;
    QLabel* progress = nullptr;
};

TEST_F(BatchTest, SwitchingOnLocksTheAddressBoxAndOffreleasesIt) {
    start(kThree);
    switchBatch();
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(image13->isVisible());
    EXPECT_FALSE(image12->isVisible());
    switchBatch();
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), kThree[0]);
    EXPECT_FALSE(image13->isVisible());
    EXPECT_FALSE(image12->isVisible());
}

TEST_F(BatchTest, ThreeDomainsAreQueriedInOrderAndEachKeepsItsRecord) {
    start(kThree);
    switchBatch();
    QTest::mouseClick(command1, Qt::LeftButton);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->text(), QStringLiteral("1/3"));
    EXPECT_FALSE(image13->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !window->batchActive() && command1->isEnabled(); }));

    EXPECT_EQ(chinaRankOrder(), kThree);
    ASSERT_EQ(window->resultCache().size(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(window->resultCache()[p], JoinRecord(ExpectedMetrics(kThree[p]))) << p;
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), kThree[0]);
    expectSlots(ExpectedMetrics(kThree[0]));
    EXPECT_TRUE(image13->isVisible());
    EXPECT_FALSE(image12->isVisible());
    EXPECT_FALSE(progress->isVisible());
    // Batch mode still on: the address box stays locked after the run.
    EXPECT_FALSE(combo->isEnabled());
}

TEST_F(BatchTest, ArrowsStepThroughTheStoredRecords) {
    start(kThree);
    switchBatch();
    runBatch();

    click(image13);
    EXPECT_EQ(combo->currentText(), kThree[1]);
    expectSlots(ExpectedMetrics(kThree[1]));
    EXPECT_TRUE(image12->isVisible());
    EXPECT_TRUE(image13->isVisible());

    click(image13);
    EXPECT_EQ(combo->currentText(), kThree[2]);
    expectSlots(ExpectedMetrics(kThree[2]));
    EXPECT_TRUE(image12->isVisible());
    EXPECT_FALSE(image13->isVisible());

    click(image12);
    click(image12);
    EXPECT_EQ(combo->currentText(), kThree[0]);
    expectSlots(ExpectedMetrics(kThree[0]));
    EXPECT_FALSE(image12->isVisible());
    EXPECT_TRUE(image13->isVisible());
}

TEST_F(BatchTest, OneDomainRunsOnceAndItsNextArrowLeadsNowhere) {
    start({QStringLiteral("solo.example")});
    switchBatch();
    runBatch();
    EXPECT_EQ(chinaRankOrder(), QStringList{QStringLiteral("solo.example")});
    EXPECT_EQ(
        window->resultCache(),
        QStringList({JoinRecord(ExpectedMetrics(QStringLiteral("solo.example"))), QString()}));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_TRUE(image13->isVisible());
    EXPECT_FALSE(image12->isVisible());
    click(image13);
    EXPECT_EQ(combo->currentIndex(), 0);
    expectSlots(ExpectedMetrics(QStringLiteral("solo.example")));
}

TEST_F(BatchTest, EmptyEntriesAreSkippedAndTheRunGoesOn) {
    // ",a.example,,b.example,": empty entries before, between and after the domains.
    start({QString(), kThree[0], QString(), kThree[1], QString()});
    switchBatch();
    runBatch();
    EXPECT_EQ(chinaRankOrder(), (QStringList{kThree[0], kThree[1]}));
    ASSERT_GE(window->resultCache().size(), 5);
    EXPECT_EQ(RecordFields(window->resultCache()[1])[0].value_or(QString()),
              ExpectedValue(kThree[0], Slot::ChinaRank));
    EXPECT_EQ(RecordFields(window->resultCache()[3])[0].value_or(QString()),
              ExpectedValue(kThree[1], Slot::ChinaRank));
    EXPECT_EQ(RecordFields(window->resultCache()[4])[0].value_or(QString()), kPending);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(BatchTest, QueriesWithBatchModeOffNeverTouchTheCache) {
    start(kThree);
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->queryDone() && command1->isEnabled(); }));
    EXPECT_EQ(chinaRankOrder(), QStringList{kThree[0]});
    EXPECT_EQ(window->resultCache(), QStringList({QString(), QString()}));
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(BatchTest, AnEditedListKeepsOldRecordsUntilOverwritten) {
    start(kThree);
    switchBatch();
    runBatch();
    const QString oldThird = window->resultCache()[2];

    const QStringList two = {QStringLiteral("d.example"), QStringLiteral("e.example")};
    for (const QString& d : two) site.serve(d);
    WriteDomainListValue(dir.path(), two.join(u',').toLatin1());
    switchBatch();
    switchBatch();
    EXPECT_EQ(combo->currentText(), two[0]);
    // Position 0 still holds the first run's record, shown under the new domain.
    expectSlots(ExpectedMetrics(kThree[0]));

    runBatch();
    ASSERT_EQ(window->resultCache().size(), 3);
    EXPECT_EQ(window->resultCache()[0], JoinRecord(ExpectedMetrics(two[0])));
    EXPECT_EQ(window->resultCache()[1], JoinRecord(ExpectedMetrics(two[1])));
    EXPECT_EQ(window->resultCache()[2], oldThird);
}

TEST_F(BatchTest, AFigureARunCannotReadIsStoredPendingNotAsTheOldOne) {
    start({kThree[0], kThree[1]});
    switchBatch();
    runBatch();
    // The first domain's PageRank page now fails; start the next run from entry 1, so
    // that the run's own return to entry 0 shows that entry's old record first.
    site.main().handle("/?PRAddress=a.example",
                       [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    click(image13);
    ASSERT_EQ(combo->currentIndex(), 1);
    runBatch();
    const auto fields = RecordFields(window->resultCache()[0]);
    EXPECT_EQ(fields[SlotIndex(Slot::PageRank)], QStringLiteral("..."));
    EXPECT_EQ(fields[SlotIndex(Slot::ChinaRank)], ExpectedValue(kThree[0], Slot::ChinaRank));
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// Stopping a run: by the stop button, or by Esc.
class BatchStop : public BatchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BatchStop, EndsTheRunAndKeepsEveryFinishedDomainSaved) {
    start(kThree);
    auto gate = std::make_shared<Gate>();
    gates.push_back(gate);
    site.holdChinaRank(kThree[1], gate);
    switchBatch();
    QTest::mouseClick(command1, Qt::LeftButton);
    // b.example's query waits for its ChinaRank page; a.example has ended.
    ASSERT_TRUE(WaitUntil([&] { return combo->currentIndex() == 1 && window->groupsDone() == 3; }));
    auto* bar = child<QProgressBar>("ProgressRun");
    auto* stop = child<QPushButton>("CommandStop");
    ASSERT_TRUE(bar && stop);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->maximum(), 3);
    EXPECT_TRUE(stop->isVisible());
    EXPECT_TRUE(child<QLabel>("LabelRunProgress")->text().startsWith(QStringLiteral("1/3")));

    if (GetParam())
        QTest::keyClick(window.get(), Qt::Key_Escape);
    else
        QTest::mouseClick(stop, Qt::LeftButton);
    gate->open();
    ASSERT_TRUE(
        WaitUntil([&] { return !window->batchActive() && window->queryCycle().isSettled(); }));
    EXPECT_TRUE(command1->isEnabled());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(stop->isVisible());
    // The finished domain is saved; the stopped one is not, and the run went no further.
    const std::optional<QString> history = reference::ReadHistoryText(dir.path());
    ASSERT_TRUE(history);
    EXPECT_EQ(reference::ListHistoryDomains(*history), QStringList{kThree[0]});
    EXPECT_EQ(chinaRankOrder(), (QStringList{kThree[0], kThree[1]}));
    EXPECT_EQ(window->resultCache().value(2), QString());
    // A stopped run starts from the top again.
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return !window->batchActive() && window->queryCycle().isSettled(); }));
    EXPECT_EQ(reference::ListHistoryDomains(*reference::ReadHistoryText(dir.path())).size(), 3);
}

INSTANTIATE_TEST_SUITE_P(ByButtonAndByEscape, BatchStop, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Escape" : "StopButton";
                         });

}  // namespace
}  // namespace orvex::test
