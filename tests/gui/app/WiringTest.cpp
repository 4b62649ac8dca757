// What the main window's buttons and links lead to: the companion windows, the weight
// panel, the browser links and the reload of the address list.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "AppTestKit.h"
#include "gui/weight/WeightWindow.h"
#include "gui/windows/DomainListWindow.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

class WiringTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        WriteDomainListValue(dir.path(), "a.example,b.example");
        openWindow();
        combo = child<QComboBox>("Combo1");
        ASSERT_TRUE(combo);
    }
    QWidget* topLevel(const char* name) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
        return nullptr;
    }
    void expectModal(const char* button, const char* window) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QWidget* opened = topLevel(window);
        ASSERT_TRUE(opened) << window;
        EXPECT_EQ(opened->windowModality(), Qt::ApplicationModal) << window;
        EXPECT_TRUE(opened->testAttribute(Qt::WA_DeleteOnClose)) << window;
        opened->close();
    }
    QStringList entries() const {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i) list.append(combo->itemText(i));
        return list;
    }

    QComboBox* combo = nullptr;
};

TEST_F(WiringTest, HistoryAndDomainListOpenModally) {
    expectModal("Command2", "Form4");
    expectModal("Command4", "Form3");
    expectModal("CommandAllDomains", "FormAllDomains");
}

TEST_F(WiringTest, SavingTheDomainListReloadsTheAddressBox) {
    QTest::mouseClick(child<QPushButton>("Command4"), Qt::LeftButton);
    auto* form3 = qobject_cast<DomainListWindow*>(topLevel("Form3"));
    ASSERT_TRUE(form3);
    WriteDomainListValue(dir.path(), "new.example,,other.example");
    Q_EMIT form3->saved();
    ASSERT_TRUE(WaitUntil([&] { return combo->count() == 3; }));
    EXPECT_EQ(entries(), QStringList({QStringLiteral("new.example"), QString(),
                                      QStringLiteral("other.example")}));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("new.example"));
    form3->close();
}

TEST_F(WiringTest, ReloadOfAnEmptyListEmptiesTheAddressBox) {
    WriteDomainListValue(dir.path(), "");
    child<QPushButton>("Command6")->click();
    ASSERT_TRUE(WaitUntil([&] { return combo->count() == 0; }));
    EXPECT_EQ(combo->currentText(), QString());
}

TEST_F(WiringTest, WeightPanelHoldsOneWeightWindowAndHidesOnBack) {
    auto* picture1 = child("Picture1");
    auto* command9 = child<QPushButton>("Command9");
    QTest::mouseClick(command9, Qt::LeftButton);
    EXPECT_TRUE(picture1->isVisible());
    EXPECT_EQ(picture1->geometry(), window->rect());
    auto forms = picture1->findChildren<WeightWindow*>();
    ASSERT_EQ(forms.size(), 1);
    WeightWindow* form17 = forms[0];
    EXPECT_FALSE(form17->isWindow());
    EXPECT_TRUE(form17->isVisible());
    EXPECT_EQ(form17->pos(), QPoint(0, 1));

    Q_EMIT form17->backRequested();
    EXPECT_FALSE(picture1->isVisible());
    QTest::mouseClick(command9, Qt::LeftButton);
    EXPECT_TRUE(picture1->isVisible());
    EXPECT_EQ(picture1->findChildren<WeightWindow*>(), QList<WeightWindow*>{form17});
}

struct LinkCase {
    const char* control;
    const char* pathAndQuery;  // "" for a control that opens nothing
    bool youdao;
};

TEST_F(WiringTest, ValueLabelsOpenTheirEnginePageForTheTextInTheBox) {
    // The link follows what the box shows now, not the domain of the last query.
    combo->setEditText(QStringLiteral("typed.example"));
    const LinkCase cases[] = {
        {"Label13", "/s?wd=", false},
        {"Label14", "/siteinfo/", false},
        {"Label15", "", false},
        {"Label16", "/web?query=link%3A", false},
        {"Labelslbd", "/s?wd=site%3A", false},
        {"Labelfxgg", "/search?hl=zh-CN&q=link%3A", false},
        {"Labelslyd", "/search?q=site%3A", true},
        {"Labelfxyd", "/search?q=inlink%3A", true},
    };
    for (const LinkCase& c : cases) {
        seams.opened.clear();
        QWidget* label = child(c.control);
        ASSERT_TRUE(label) << c.control;
        QTest::mouseClick(label, Qt::LeftButton);
        if (!*c.pathAndQuery) {
            EXPECT_TRUE(seams.opened.isEmpty()) << c.control;
            continue;
        }
        const QString host = c.youdao ? site.youdao().hostPort() : site.main().hostPort();
        EXPECT_EQ(seams.opened, QStringList{QStringLiteral("http://") + host +
                                            QString::fromLatin1(c.pathAndQuery) +
                                            QStringLiteral("typed.example")})
            << c.control;
    }
}

TEST_F(WiringTest, EveryEngineLabelAndThePanelAreLinks) {
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        if (Slot(k) == Slot::PageRank) continue;
        seams.opened.clear();
        QTest::mouseClick(child(SlotObjectName(Slot(k))), Qt::LeftButton);
        EXPECT_EQ(seams.opened.size(), 1) << SlotObjectName(Slot(k)).toStdString();
    }
    QTest::mouseClick(child<QPushButton>("Command9"), Qt::LeftButton);
    seams.opened.clear();
    QWidget* picture1 = child("Picture1");
    // A spot of the panel the weight window leaves free: its top line.
    QTest::mouseClick(picture1, Qt::LeftButton, {}, QPoint(picture1->width() / 2, 0));
    EXPECT_EQ(seams.opened, QStringList{QStringLiteral("http://") + site.main().hostPort() +
                                        QStringLiteral("/search?hl=zh-CN&q=link%3Aa.example")});
}

}  // namespace
}  // namespace orvex::test
