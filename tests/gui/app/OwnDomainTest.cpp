// A query's result belongs to the domain it ran for: the history line and the batch
// record keep that domain and the query's own figures, whatever the batch switch, a
// reload of the list or a stored record shown meanwhile does to the address box and
// the slots. And a record whose PageRank holds a "," shows whole again.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "AppTestKit.h"
#include "core/app/ResultRecord.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

const QString kA = QStringLiteral("a.example");
const QString kB = QStringLiteral("b.example");
const QString kC = QStringLiteral("c.example");

class OwnDomainTest : public WindowFixture {
protected:
    void start(const QStringList& list, const QStringList& served) {
        for (const QString& d : served) site.serve(d);
        WriteDomainListValue(dir.path(), list.join(u',').toLatin1());
        openWindow();
        combo = child<QComboBox>("Combo1");
        check1 = child<QCheckBox>("Check1");
        command1 = child<QPushButton>("Command1");
        ASSERT_TRUE(combo && check1 && command1);
    }
    std::shared_ptr<Gate> hold(const QString& domain) {
        auto gate = std::make_shared<Gate>();
        gates.push_back(gate);
        site.holdChinaRank(domain, gate);
        return gate;
    }
    void switchBatch() { QTest::mouseClick(check1, Qt::LeftButton); }
    void runBatch() {
        QTest::mouseClick(command1, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return !window->batchActive() && command1->isEnabled(); }));
    }
    // Opens the gate and waits for the held query's completion and its save.
    void release(const std::shared_ptr<Gate>& gate) {
        gate->open();
        ASSERT_TRUE(WaitUntil([&] { return command1->isEnabled() && window->groupsDone() == 4; }));
        drainFileThread();
    }
    // The eight fields of every history line of domain.
    std::vector<QStringList> historyOf(const QString& domain) const {
        std::vector<QStringList> lines;
        const std::optional<QString> text = reference::ReadHistoryText(dir.path());
        if (!text) return lines;
        for (const HistoryRow& row : reference::DomainHistoryRows(*text, domain))
            lines.push_back(row.fields);
        return lines;
    }
    static QStringList FieldsOf(const QString& domain) {
        return DayLine(QStringLiteral("D"), ExpectedMetrics(domain)).section(u'=', 1).split(u'|');
    }
    QStringList historyDomains() const {
        const std::optional<QString> text = reference::ReadHistoryText(dir.path());
        return text ? reference::ListHistoryDomains(*text) : QStringList();
    }
    int chinaRankRequests(const QString& domain) const {
        return int(
            site.requestsStartingWith("/overview/Info.do?url=" + domain.toStdString()).size());
    }

    QComboBox* combo = nullptr;
    QCheckBox* check1 = nullptr;
    QPushButton* command1 = nullptr;
};

TEST_F(OwnDomainTest, SwitchingBatchModeOnDuringATypedQuery) {
    const QString typed = QStringLiteral("typed.example");
    start({kA, kB}, {kA, kB, typed});
    // A run first, so that entry 0 has a record for the switch to show.
    switchBatch();
    runBatch();
    switchBatch();
    const QString recordA = window->resultCache()[0];

    combo->setEditText(typed);
    std::shared_ptr<Gate> gate = hold(typed);
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->groupsDone() == 3; }));
    switchBatch();
    // The switch shows entry 0 and its record over the running query, as it always has.
    EXPECT_EQ(combo->currentText(), kA);
    EXPECT_EQ(slotText(Slot::YoudaoIndexed), ExpectedValue(kA, Slot::YoudaoIndexed));
    release(gate);

    // Saved under the domain the query ran for, with nothing but its own figures; a.example's
    // line and record are untouched, and no run was started by the completion.
    EXPECT_EQ(historyOf(typed), std::vector<QStringList>{FieldsOf(typed)});
    EXPECT_EQ(historyOf(kA), std::vector<QStringList>{FieldsOf(kA)});
    EXPECT_EQ(window->resultCache()[0], recordA);
    QTest::qWait(50);
    EXPECT_EQ(chinaRankRequests(kB), 1);
    EXPECT_FALSE(combo->isEnabled());
}

TEST_F(OwnDomainTest, SwitchingBatchModeOffDuringARun) {
    start({kA, kB, kC}, {kA, kB, kC});
    std::shared_ptr<Gate> gate = hold(kB);
    switchBatch();
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return combo->currentIndex() == 1 && window->groupsDone() == 3; }));
    switchBatch();
    EXPECT_EQ(combo->currentText(), kA);
    release(gate);

    EXPECT_EQ(historyDomains(), (QStringList{kA, kB}));
    EXPECT_EQ(historyOf(kA), std::vector<QStringList>{FieldsOf(kA)});
    EXPECT_EQ(historyOf(kB), std::vector<QStringList>{FieldsOf(kB)});
    // Batch mode is off: no record of b.example and no next entry.
    EXPECT_EQ(window->resultCache()[1], QString());
    QTest::qWait(50);
    EXPECT_EQ(chinaRankRequests(kC), 0);
}

TEST_F(OwnDomainTest, ReloadingTheListDuringAQuery) {
    start({kA, kB}, {kA, kB});
    combo->setCurrentIndex(1);
    std::shared_ptr<Gate> gate = hold(kB);
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->groupsDone() == 3; }));
    child<QPushButton>("Command6")->click();
    ASSERT_TRUE(WaitUntil([&] { return combo->currentText() == kA; }));
    release(gate);

    EXPECT_EQ(historyDomains(), QStringList{kB});
    EXPECT_EQ(historyOf(kB), std::vector<QStringList>{FieldsOf(kB)});
}

TEST_F(OwnDomainTest, ReloadingAChangedListDuringARun) {
    const QString kX = QStringLiteral("x.example");
    start({kA, kB}, {kA, kB, kX});
    std::shared_ptr<Gate> gate = hold(kA);
    switchBatch();
    QTest::mouseClick(command1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return window->groupsDone() == 3; }));
    // The list is edited under the run: entry 0 is another domain now.
    WriteDomainListValue(dir.path(), (kX + u',' + kB).toLatin1());
    child<QPushButton>("Command6")->click();
    ASSERT_TRUE(WaitUntil([&] { return combo->itemText(0) == kX; }));
    gate->open();
    ASSERT_TRUE(WaitUntil([&] { return !window->batchActive() && command1->isEnabled(); }));
    drainFileThread();

    // a.example's figures are filed under a.example, never under x.example's entry;
    // the run went on after the entry it was at.
    EXPECT_EQ(historyDomains(), (QStringList{kA, kB}));
    EXPECT_EQ(historyOf(kA), std::vector<QStringList>{FieldsOf(kA)});
    EXPECT_EQ(window->resultCache()[0], QString());
    EXPECT_EQ(window->resultCache()[1], JoinRecord(ExpectedMetrics(kB)));
    EXPECT_EQ(chinaRankRequests(kX), 0);
}

TEST_F(OwnDomainTest, APageRankWithACommaIsStoredAndShownWhole) {
    start({kA, kB}, {kA, kB});
    site.main().page("/pr?u=http://a.example/", "Rank_4,5");
    switchBatch();
    runBatch();
    // The run ends on entry 0, showing its record.
    SiteMetrics expected = ExpectedMetrics(kA);
    expected[SlotIndex(Slot::PageRank)] = QStringLiteral("4,5");
    expectSlots(expected);
    QTest::mouseClick(child("Image13"), Qt::LeftButton);
    QTest::mouseClick(child("Image12"), Qt::LeftButton);
    expectSlots(expected);
}

}  // namespace
}  // namespace orvex::test
