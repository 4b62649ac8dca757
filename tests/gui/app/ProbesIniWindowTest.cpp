// probes.ini as the window meets it: its problems in one message once the window is
// up, and the links of an amended row.

#include <QComboBox>
#include <QFile>
#include <QTest>

#include "AppTestKit.h"
#include "core/links/Links.h"
#include "core/probes/ProbesIni.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

class ProbesIniWindowTest : public WindowFixture {
protected:
    void TearDown() override {
        SetActiveProbeTable(OverviewProbeTable());
        SetExtraSignatures({});
        WindowFixture::TearDown();
    }
    void writeProbesIni(const QByteArray& bytes) {
        QFile f(dir.filePath(QStringLiteral("probes.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(ProbesIniWindowTest, ProblemsAreShownOnceInOneMessage) {
    writeProbesIni(QString::fromUtf8("[bing_indexed]\nstart =\n[nope]\n").toUtf8());
    // As the program's start does it: the file is read, then the window comes up.
    const QStringList problems = LoadProbesIni(dir.path());
    ASSERT_EQ(problems.size(), 2);
    MainWindow& w = openWindow();
    w.reportStartProblems(problems);
    EXPECT_TRUE(seams.messages.empty()) << "not before the window's event loop runs";
    ASSERT_TRUE(WaitUntil([&] { return !seams.messages.empty(); }));
    QTest::qWait(50);
    ASSERT_EQ(seams.messages.size(), 1u);
    const ShownBox& box = seams.messages.front();
    EXPECT_EQ(box.caption, kProgramTitle);
    EXPECT_EQ(box.icon, MessageIcon::Warning);
    for (const QString& p : problems) EXPECT_TRUE(box.text.contains(p)) << box.text.toStdString();
    EXPECT_TRUE(
        box.text.contains(dir.filePath(QStringLiteral("probes.ini")) + QStringLiteral(":2: ")));
}

TEST_F(ProbesIniWindowTest, NoProblemNoMessage) {
    MainWindow& w = openWindow();
    w.reportStartProblems({});
    QTest::qWait(50);
    EXPECT_TRUE(seams.messages.empty());
}

TEST_F(ProbesIniWindowTest, TheLinkOfAnAmendedRowOpensItsNewPage) {
    writeProbesIni("[bing_indexed]\npath = /search?form=QBRE&q=site%3A\n");
    ASSERT_TRUE(LoadProbesIni(dir.path()).isEmpty());
    openWindow();
    auto* combo = child<QComboBox>("Combo1");
    ASSERT_TRUE(combo);
    combo->setEditText(QStringLiteral("a.example"));
    QTest::mouseClick(child(SlotObjectName(Slot(SlotIndex(Slot::BingIndexed)))), Qt::LeftButton);
    EXPECT_EQ(seams.opened,
              QStringList{QStringLiteral("http://") + site.endpoints().host(Endpoint::Bing) +
                          QStringLiteral("/search?form=QBRE&q=site%3Aa.example")});
}

}  // namespace
}  // namespace orvex::test
