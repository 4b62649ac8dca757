// What a Linux desktop user expects of the windows: companion windows that belong to
// the main window and close on Esc and Ctrl+W, Tab through every control with a
// visible mark on the focused button, the weight window on the current domain with
// Enter to query, Qt's own buttons in Chinese and one face for the whole interface.

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>
#include <QWindow>

#include "AppTestKit.h"
#include "gui/app/Artwork.h"
#include "gui/app/QtTranslations.h"
#include "gui/kit/CompanionWindow.h"
#include "gui/weight/WeightWindow.h"
#include "gui/windows/DomainListWindow.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Names(std::initializer_list<const char*> names) {
    QStringList list;
    for (const char* n : names) list.append(QString::fromLatin1(n));
    return list;
}

class DesktopConventionsTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        DomainListWindow::ResetTopmostForTesting();
        WriteDomainListValue(dir.path(), "a.example,b.example");
        site.serve(QStringLiteral("a.example"));
        openWindow();
    }
    static QWidget* shownWindow(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
        return nullptr;
    }
    // Opens a companion window through its button and waits until it is the active window.
    QWidget* openCompanion(const char* button, const char* name) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QWidget* opened = shownWindow(name);
        if (!opened) return nullptr;
        opened->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(opened)) << name;
        drainFileThread();
        QCoreApplication::processEvents();
        return opened;
    }
    // The widgets Tab visits from start, in order, until it comes back to start.
    static QList<QWidget*> tabWidgets(QWidget* start, int limit = 40) {
        QList<QWidget*> visited;
        start->setFocus(Qt::OtherFocusReason);
        QWidget* w = QApplication::focusWidget();
        for (int i = 0; w && i < limit; ++i) {
            visited.append(w);
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
            if (w == start) break;
        }
        return visited;
    }
    static QStringList tabRound(QWidget* start) {
        QStringList names;
        for (QWidget* w : tabWidgets(start))
            names.append(w->objectName().isEmpty()
                             ? QString::fromLatin1(w->metaObject()->className())
                             : w->objectName());
        return names;
    }
    // A button looks different with the focus than without it, the focus having come
    // by Tab as a keyboard user moves it (the desktop's styles show the mark then).
    static void expectFocusMark(QPushButton* button) {
        QWidget* before = button->previousInFocusChain();
        while (before != button && (!(before->focusPolicy() & Qt::TabFocus) ||
                                    !before->isVisible() || before->window() != button->window()))
            before = before->previousInFocusChain();
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        const QImage focused = button->grab().toImage();
        QTest::keyClick(button, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), button);
        const QImage unfocused = button->grab().toImage();
        EXPECT_NE(focused, unfocused) << "no focus mark";
    }
};

// Every companion window is a dialog of the main window (so the desktop keeps it over
// the main window and out of the task list), modal, and Esc or Ctrl+W closes it from
// whichever control holds the focus.
TEST_F(DesktopConventionsTest, CompanionWindowsBelongToTheMainWindowAndCloseOnEscAndCtrlW) {
    runQuery();  // the report opens only after a query
    struct Case {
        const char* button;
        const char* window;
    };
    const QList<QKeyCombination> keys = {QKeyCombination(Qt::Key_Escape),
                                         QKeyCombination(Qt::CTRL | Qt::Key_W)};
    for (const Case c :
         {Case{"Command2", "Form4"}, Case{"Command3", "Form2"}, Case{"Command4", "Form3"}}) {
        for (const QKeyCombination key : keys) {
            SCOPED_TRACE(std::string(c.window) + " " + QKeySequence(key).toString().toStdString());
            QPointer<QWidget> opened = openCompanion(c.button, c.window);
            ASSERT_TRUE(opened);
            EXPECT_EQ(opened->windowType(), Qt::Dialog);
            EXPECT_EQ(opened->parentWidget(), window.get());
            ASSERT_TRUE(opened->windowHandle());
            EXPECT_EQ(opened->windowHandle()->transientParent(), window->windowHandle());
            EXPECT_EQ(opened->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(QApplication::activeModalWidget(), opened.data());
            EXPECT_FALSE(opened->windowFlags() & Qt::WindowMaximizeButtonHint);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            EXPECT_EQ(focus->window(), opened.data());
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
            ASSERT_TRUE(WaitUntil([&] { return !opened || !opened->isVisible(); }));
            EXPECT_TRUE(WaitUntil([&] { return !opened; }));  // discarded, as every close does
        }
    }
    EXPECT_TRUE(window->isVisible());  // the keys closed only the companion windows
    EXPECT_TRUE(seams.questions.empty());
}

TEST_F(DesktopConventionsTest, TheCloseKeysAreEscCtrlWAndTheDesktopsOwnEachOnce) {
    const QList<QKeySequence> keys = CloseKeys();
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::Key_Escape)));
    EXPECT_TRUE(keys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Close))
        EXPECT_TRUE(keys.contains(k));
    for (const QKeySequence& k : keys) EXPECT_EQ(keys.count(k), 1) << k.toString().toStdString();
}

// Tab goes through the controls in the order they stand, and the button that holds
// the focus looks different from the same button without it: the blue query button
// too, whose style sheet would otherwise hide the mark.
TEST_F(DesktopConventionsTest, TabVisitsTheMainWindowsControlsInOrderAndMarksTheFocusedButton) {
    auto* addressBox = child<QComboBox>("Combo1");
    const QStringList round = tabRound(addressBox);
    EXPECT_EQ(round,
              Names({"Combo1", "Command1", "Command2", "CommandAllDomains", "Command3", "Command4",
                     "Check2", "Check1", "Command9", "Command7", "Command11", "Command15"}));
    for (const char* name : {"Command1", "Command2", "Command3", "Command4", "Command9", "Command7",
                             "Command11", "Command15"}) {
        SCOPED_TRACE(name);
        auto* button = child<QPushButton>(name);
        ASSERT_TRUE(button);
        expectFocusMark(button);
    }
}

TEST_F(DesktopConventionsTest, TabGoesRoundEachCompanionWindowsOwnControls) {
    runQuery();
    struct Case {
        const char* button;
        const char* window;
        QStringList round;  // from the control that has the focus when the window opens
    };
    const Case cases[] = {
        {"Command3", "Form2", Names({"Command1", "Text1"})},
        {"Command4", "Form3", Names({"Text1", "Command1"})},
        {"Command2", "Form4",
         Names({"Combo1", "Command1", "Command2", "Command3", "CommandAllDomains", "MS1"})},
        {"CommandAllDomains", "FormAllDomains",
         Names({"TextFilter", "CheckFallsOnly", "SpinThreshold", "CommandExportAll",
                "TableDomains"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        QPointer<QWidget> opened = openCompanion(c.button, c.window);
        ASSERT_TRUE(opened);
        QWidget* first = QApplication::focusWidget();
        ASSERT_TRUE(first);
        const QStringList round = tabRound(first);
        ASSERT_GE(round.size(), c.round.size());
        EXPECT_EQ(round.mid(0, c.round.size()), c.round);
        // Every visible button is reached, shows its focus, and Tab never leaves the window.
        const QList<QWidget*> visited = tabWidgets(first);
        for (QWidget* w : visited) EXPECT_EQ(w->window(), opened.data());
        for (QPushButton* button : opened->findChildren<QPushButton*>()) {
            if (!button->isVisible()) continue;
            // Of a set of buttons of which one is chosen, Tab reaches the chosen one and
            // the arrow keys the others, as with radio buttons.
            if (button->group() && button->group()->exclusive() && !button->isChecked()) continue;
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_TRUE(visited.contains(button));
            expectFocusMark(button);
        }
        opened->close();
        ASSERT_TRUE(WaitUntil([&] { return !opened; }));
    }
}

// The weight window opens on the address box's domain, Enter in its domain box is its
// query button, Tab stays inside it, and Esc or Ctrl+W take the user back.
TEST_F(DesktopConventionsTest, TheWeightWindowOpensOnTheCurrentDomainAndEnterQueriesIt) {
    auto* addressBox = child<QComboBox>("Combo1");
    addressBox->setEditText(QStringLiteral("typed.example"));
    QTest::mouseClick(child<QPushButton>("Command9"), Qt::LeftButton);
    auto* weight = window->findChild<WeightWindow*>(QStringLiteral("Form17"));
    ASSERT_TRUE(weight);
    auto* domainBox = weight->findChild<QLineEdit*>(QStringLiteral("Text1"));
    ASSERT_TRUE(domainBox);
    EXPECT_EQ(domainBox->text(), QStringLiteral("typed.example"));
    EXPECT_EQ(QApplication::focusWidget(), domainBox);
    EXPECT_EQ(domainBox->selectedText(), QStringLiteral("typed.example"));

    const std::size_t before = site.requestsStartingWith("/baidu/").size();
    QTest::keyClick(domainBox, Qt::Key_Return);
    EXPECT_TRUE(weight->isQueryRunning());
    ASSERT_TRUE(WaitUntil([&] { return !weight->isQueryRunning(); }));
    const std::vector<std::string> asked = site.requestsStartingWith("/baidu/");
    ASSERT_GT(asked.size(), before);
    EXPECT_EQ(asked.back(), "/baidu/typed.example");

    // Tab goes round the weight window's controls only; the main window's lie under it.
    const QStringList round = tabRound(domainBox);
    EXPECT_EQ(round, Names({"Text1", "Command3", "Command4", "ListView1"}));

    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL | Qt::Key_W)}) {
        QWidget* panel = child("Picture1");
        ASSERT_TRUE(panel->isVisible());
        QTest::keyClick(domainBox, key.key(), key.keyboardModifiers());
        EXPECT_FALSE(panel->isVisible());
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(seams.questions.empty());  // not the main window's exit question
        // Opened again, it shows the domain of the address box now.
        addressBox->setEditText(QStringLiteral("again.example"));
        QTest::mouseClick(child<QPushButton>("Command9"), Qt::LeftButton);
        EXPECT_EQ(domainBox->text(), QStringLiteral("again.example"));
    }
}

// A query button pressed from the keyboard is disabled while its query runs, which
// sends the focus on to the next button ("访问此站", "返回其他"); it comes back when the
// query ends, so a second Space queries again instead of leaving or opening the site.
TEST_F(DesktopConventionsTest, AQueryButtonGetsTheFocusBackWhenItsQueryEnds) {
    auto* detailButton = child<QPushButton>("Command7");
    detailButton->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), detailButton);
    QTest::keyClick(detailButton, Qt::Key_Space);
    EXPECT_FALSE(detailButton->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return detailButton->isEnabled(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), detailButton);

    QTest::mouseClick(child<QPushButton>("Command9"), Qt::LeftButton);
    auto* weight = window->findChild<WeightWindow*>(QStringLiteral("Form17"));
    ASSERT_TRUE(weight);
    auto* weightButton = weight->findChild<QPushButton*>(QStringLiteral("Command3"));
    weightButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(weightButton, Qt::Key_Space);
    EXPECT_TRUE(weight->isQueryRunning());
    ASSERT_TRUE(WaitUntil([&] { return !weight->isQueryRunning(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), weightButton);
    EXPECT_TRUE(child("Picture1")->isVisible());
}

TEST(WeightWindowDomain, AnEmptyAddressBoxKeepsTheExampleDomain) {
    Endpoints e = Endpoints::Defaults();
    WeightWindow weight(e);
    auto* domainBox = weight.findChild<QLineEdit*>(QStringLiteral("Text1"));
    ASSERT_TRUE(domainBox);
    const QString example = domainBox->text();
    EXPECT_FALSE(example.isEmpty());
    weight.showWithDomain(QString());
    EXPECT_EQ(domainBox->text(), example);
    weight.showWithDomain(QStringLiteral("a.example"));
    EXPECT_EQ(domainBox->text(), QStringLiteral("a.example"));
}

TEST(CentreOnScreen, AWindowLargerThanTheScreenKeepsItsTitleBarOnIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    QWidget small;
    small.resize(area.width() / 2, area.height() / 2);
    CentreOnScreen(&small);
    EXPECT_EQ(small.pos(), QPoint(area.left() + (area.width() - small.width()) / 2,
                                  area.top() + (area.height() - small.height()) / 2));
    QWidget wide;
    wide.resize(area.width() + 200, area.height() / 2);
    CentreOnScreen(&wide);
    EXPECT_EQ(wide.pos(), QPoint(area.left(), area.top() + (area.height() - wide.height()) / 2));
    QWidget tall;
    tall.resize(area.width() / 2, area.height() + 100);
    CentreOnScreen(&tall);
    EXPECT_EQ(tall.pos().y(), area.top());
}

TEST(QtTranslations, StandardButtonsReadInChinese) {
    QTranslator* translator = InstallQtTranslations(*qApp);
    if (!translator) GTEST_SKIP() << "qt6-translations-l10n is not installed";
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), U("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), U("取消"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), U("确定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), U("取消"));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

// One sans-serif CJK face for every face name a window asks for, so that buttons and
// tables never show two faces side by side.
TEST(InterfaceFace, EveryChineseFaceNameGivesTheOneSansFace) {
    InstallFontSubstitutions();
    const QString face = QFontInfo(UiFont(9)).family();
    if (!InterfaceFaces().contains(face))
        GTEST_SKIP() << "no CJK face installed (fonts-noto-cjk): " << face.toStdString();
    for (const QString& name : ChineseFaceNames()) {
        QFont font(name);
        font.setPointSizeF(9);
        EXPECT_EQ(QFontInfo(font).family(), face) << name.toStdString();
    }
    QFont bold = UiFont(15.75, true);
    EXPECT_EQ(QFontInfo(bold).family(), face);
    EXPECT_FALSE(face.contains(QStringLiteral("Serif")));
    // The windows' own fonts name the face itself, not a name that is looked up first.
    EXPECT_EQ(InterfaceFamily(), face);
    EXPECT_EQ(bold.family(), face);
}

TEST_F(DesktopConventionsTest,
       ButtonsTablesAndLabelsShareOneFaceAndTheReportKeepsItsFixedWidthOne) {
    InstallFontSubstitutions();
    const QString face = QFontInfo(UiFont(9)).family();
    if (!InterfaceFaces().contains(face))
        GTEST_SKIP() << "no CJK face installed: " << face.toStdString();
    // The program's own set-up: the whole interface in the interface font.
    const QFont appFont = QApplication::font();
    QApplication::setFont(UiFont(9));
    runQuery();
    for (const auto& [button, name] :
         {std::pair{"Command2", "Form4"}, std::pair{"Command3", "Form2"}}) {
        QPointer<QWidget> opened = openCompanion(button, name);
        ASSERT_TRUE(opened);
        for (QWidget* w : opened->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->objectName() == QLatin1String("Text1")) continue;
            if (qobject_cast<QPushButton*>(w) || qobject_cast<QTableWidget*>(w) ||
                qobject_cast<QComboBox*>(w)) {
                EXPECT_EQ(QFontInfo(w->font()).family(), face)
                    << name << " " << w->objectName().toStdString();
            }
        }
        if (auto* report = opened->findChild<QPlainTextEdit*>(QStringLiteral("Text1"))) {
            // Its columns line up: every Latin letter as wide as any other.
            const QFontMetrics m(report->font());
            EXPECT_EQ(m.horizontalAdvance(QStringLiteral("iiii")),
                      m.horizontalAdvance(QStringLiteral("WWWW")))
                << QFontInfo(report->font()).family().toStdString();
            EXPECT_NE(QFontInfo(report->font()).family(), face);
        }
        opened->close();
        ASSERT_TRUE(WaitUntil([&] { return !opened; }));
    }
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        EXPECT_EQ(QFontInfo(b->font()).family(), face) << b->objectName().toStdString();
    }
    QApplication::setFont(appFont);
}

}  // namespace
}  // namespace orvex::test
