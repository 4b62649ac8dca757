// The main window as it opens: its controls, the saved list in the address box, the
// update check one second later, and the exit question.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "AppTestKit.h"
#include "gui/app/Artwork.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

using StartupTest = WindowFixture;

struct Caption {
    const char* name;
    const char* text;
};

TEST_F(StartupTest, EveryVisibleControlShowsItsCaption) {
    WriteDomainListValue(dir.path(), "a.example");
    openWindow();
    const Caption labels[] = {
        {"Label1", "http://"},   {"Label3", "搜索引擎"}, {"Label4", "收录情况"},
        {"Label5", "反向链接"},  {"Label6", "百度"},     {"Label7", "谷歌"},
        {"Label8", "雅虎"},      {"Label9", "搜狗"},     {"Label10", "SOSO"},
        {"Label11", "必应"},     {"Label12", "有道"},    {"Label18", "自动保存"},
        {"Label19", "批量查询"}, {"Label17", ""},
    };
    for (const Caption& c : labels) {
        auto* label = child<QLabel>(c.name);
        ASSERT_TRUE(label) << c.name;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_TRUE(label->isVisible()) << c.name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.name;
    }
    const Caption buttons[] = {
        {"Command1", "查询"},     {"Command2", "查看历史"},     {"Command3", "复制结果"},
        {"Command4", "添加地址"}, {"Command9", "百度权重查询"},
    };
    for (const Caption& c : buttons) {
        auto* button = child<QPushButton>(c.name);
        ASSERT_TRUE(button) << c.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_TRUE(button->isVisible() && button->isEnabled()) << c.name;
    }
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 39}) {
        const QByteArray name = "Image" + QByteArray::number(i);
        auto* picture = child(name.constData());
        ASSERT_TRUE(picture) << name.constData();
        EXPECT_TRUE(picture->isVisible()) << name.constData();
    }
    EXPECT_EQ(child("Image39")->toolTip(), QStringLiteral("如果没有查询结果，请重新查询"));
    auto* frame1 = child("Frame1");
    ASSERT_TRUE(frame1);
    EXPECT_TRUE(frame1->isVisible());
}

TEST_F(StartupTest, WindowIsFixedWithItsCaptionAndSongFace) {
    openWindow();
    EXPECT_EQ(window->objectName(), QStringLiteral("Form1"));
    // The caption names the version --version prints.
    EXPECT_EQ(window->windowTitle(),
              QStringLiteral("Orvex站长工具箱V" ORVEX_VERSION "    新增百度权重查询"));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_EQ(window->font().family(), InterfaceFamily());
    auto* combo = child<QComboBox>("Combo1");
    ASSERT_TRUE(combo);
    EXPECT_TRUE(combo->isEditable());
    EXPECT_EQ(combo->font().family(), InterfaceFamily());
    EXPECT_DOUBLE_EQ(combo->font().pointSizeF(), 15.75);
    EXPECT_TRUE(combo->font().bold());
}

TEST_F(StartupTest, ResultSlotsStartPendingAsBoldCentredLinks) {
    openWindow();
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        auto* label = window->findChild<QLabel*>(SlotObjectName(Slot(k)));
        ASSERT_TRUE(label) << SlotObjectName(Slot(k)).toStdString();
        EXPECT_EQ(label->text(), QStringLiteral("...")) << SlotObjectName(Slot(k)).toStdString();
        EXPECT_TRUE(label->isVisible()) << SlotObjectName(Slot(k)).toStdString();
        EXPECT_TRUE(label->font().bold()) << SlotObjectName(Slot(k)).toStdString();
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 9.0) << SlotObjectName(Slot(k)).toStdString();
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << SlotObjectName(Slot(k)).toStdString();
        EXPECT_EQ(label->toolTip(), QStringLiteral("点击查看详情"))
            << SlotObjectName(Slot(k)).toStdString();
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << SlotObjectName(Slot(k)).toStdString();
    }
}

TEST_F(StartupTest, CheckBoxesStartAsAutoSaveOnBatchOff) {
    openWindow();
    auto* check2 = child<QCheckBox>("Check2");
    auto* check1 = child<QCheckBox>("Check1");
    ASSERT_TRUE(check1 && check2);
    EXPECT_TRUE(check2->isChecked());
    EXPECT_FALSE(check1->isChecked());
    EXPECT_EQ(check2->toolTip(),
              QStringLiteral("查询结果保存在根目录history文本下，请勿手动修改其格式。"));
    EXPECT_EQ(check1->toolTip(),
              QStringLiteral(
                  "选择批量查询后程序不支持在下拉狂里输入地址.若需添加URL可在助理设置里操作."));
}

TEST_F(StartupTest, HiddenControlsAndInitialState) {
    openWindow();
    auto* timer1 = child<QTimer>("Timer1");
    auto* timer2 = child<QTimer>("Timer2");
    ASSERT_TRUE(timer1 && timer2);
    EXPECT_EQ(timer1->interval(), 10);
    EXPECT_FALSE(timer1->isActive());
    EXPECT_EQ(timer2->interval(), 1000);
    EXPECT_TRUE(timer2->isActive());
    for (const char* name : {"Command5", "Command6", "Command8"}) {
        auto* button = child<QPushButton>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_FALSE(button->isVisible()) << name;
    }
    for (const char* name : {"Text11", "Text14"}) {
        auto* text = child<QLineEdit>(name);
        ASSERT_TRUE(text) << name;
        EXPECT_EQ(text->text(), QStringLiteral("Text4")) << name;
        EXPECT_FALSE(text->isVisible()) << name;
    }
    for (const char* name : {"Picture1", "Image12", "Image13", "LabelBatchProgress"}) {
        ASSERT_TRUE(child(name)) << name;
        EXPECT_FALSE(child(name)->isVisible()) << name;
    }
    EXPECT_FALSE(window->queryDone());
    EXPECT_FALSE(window->batchActive());
    EXPECT_EQ(window->groupsDone(), 0);
    EXPECT_EQ(window->resultCache(), QStringList({QString(), QString()}));
}

struct ListCase {
    const char* title;
    bool writeFile;
    QByteArray value;
    QStringList entries;
    QString text;
};

class StartupListTest : public WindowFixture, public ::testing::WithParamInterface<ListCase> {};

TEST_P(StartupListTest, SavedListFillsTheAddressBox) {
    const ListCase& c = GetParam();
    if (c.writeFile) WriteDomainListValue(dir.path(), c.value);
    openWindow();
    auto* combo = child<QComboBox>("Combo1");
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) entries.append(combo->itemText(i));
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(combo->currentText(), c.text);
    EXPECT_EQ(combo->currentIndex(), c.entries.isEmpty() ? -1 : 0);
    // The box's text is selected, so that typing replaces it; an empty box shows its
    // grey hint instead.
    EXPECT_EQ(combo->lineEdit()->selectedText(), c.text);
    EXPECT_EQ(combo->lineEdit()->placeholderText(), QStringLiteral("输入域名，例如 example.com"));
    EXPECT_TRUE(combo->lineEdit()->hasFocus());
}

QByteArray longList() {
    QByteArray value;
    for (int i = 0; i < 20; ++i)
        value += (i ? "," : "") + QByteArray("site-number-") + QByteArray::number(i) + ".example";
    return value;  // well over 254 bytes
}

QStringList longEntries() {
    QStringList entries;
    for (int i = 0; i < 20; ++i) entries.append(QStringLiteral("site-number-%1.example").arg(i));
    return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, StartupListTest,
    ::testing::Values(ListCase{"TwoCommasGiveAnEmptyEntry",
                               true,
                               "a.example,,b.example",
                               {QStringLiteral("a.example"), QString(),
                                QStringLiteral("b.example")},
                               QStringLiteral("a.example")},
                      ListCase{"NoCommaGivesOneEntry",
                               true,
                               "solo.example",
                               {QStringLiteral("solo.example")},
                               QStringLiteral("solo.example")},
                      ListCase{"EmptyValueLeavesTheBoxEmpty", true, "", {}, QString()},
                      ListCase{"MissingFileLeavesTheBoxEmpty", false, "", {}, QString()},
                      // The whole value is read: a later save from the domain list window must not
                      // lose the domains past the first 254 bytes.
                      ListCase{"LongValueKeepsEveryEntry", true, longList(), longEntries(),
                               QStringLiteral("site-number-0.example")}),
    [](const auto& info) { return std::string(info.param.title); });

TEST_F(StartupTest, UpdateCheckRunsOnceASecondAfterStart) {
    openWindow();
    auto* timer2 = child<QTimer>("Timer2");
    ASSERT_TRUE(WaitUntil([&] { return !timer2->isActive(); }));
    // The update check asks the update host (the Youdao server here) for its file.
    EXPECT_TRUE(WaitUntil([&] { return site.youdao().totalHits() > 0; }, 10000));
}

class ExitTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        openWindow();
        window->setExitAction([this] { ++exits; });
    }
    int exits = 0;
};

TEST_F(ExitTest, CancelKeepsTheWindow) {
    seams.answers = {false};
    window->close();
    ASSERT_EQ(seams.questions.size(), 1u);
    EXPECT_EQ(seams.questions[0].caption, QStringLiteral("退出"));
    EXPECT_EQ(seams.questions[0].text, QStringLiteral("真的退出吗?"));
    EXPECT_EQ(seams.questions[0].icon, MessageIcon::Question);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ExitTest, OkEndsTheProgram) {
    seams.answers = {true};
    window->close();
    ASSERT_EQ(seams.questions.size(), 1u);
    EXPECT_EQ(exits, 1);
}

// A desktop whose exit question stays up until the test answers it.
class HeldQuestionSeams final : public UiSeamsInterface {
public:
    void message(QWidget*, const QString&, const QString&, MessageIcon,
                 std::function<void()> done) override {
        if (done) done();
    }
    void askOkCancel(QWidget*, const QString&, const QString& text, MessageIcon,
                     std::function<void(bool)> done, DefaultAnswer) override {
        asked.append(text);
        open.push_back(std::move(done));
    }
    bool setClipboardText(const QString&) override { return true; }
    bool openUrl(const QString&) override { return true; }
    void openFile(const QString&, std::function<void(bool)> done) override {
        if (done) done(true);
    }
    void answer(bool ok) {
        ASSERT_FALSE(open.empty());
        auto done = std::move(open.front());
        open.erase(open.begin());
        done(ok);
    }
    QStringList asked;
    std::vector<std::function<void(bool)>> open;  // questions not yet answered
};

TEST_F(ExitTest, ASecondCloseWhileTheQuestionIsUpIsIgnored) {
    HeldQuestionSeams held;
    SetUiSeams(&held);
    window->close();
    window->close();
    EXPECT_EQ(held.asked, QStringList{QStringLiteral("真的退出吗?")});
    held.answer(false);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(window->isVisible());
    // Once answered, the next close asks again, and its OK ends the program once.
    window->close();
    EXPECT_EQ(held.asked.size(), 2);
    held.answer(true);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(held.open.empty());
    SetUiSeams(&seams);
}

TEST_F(ExitTest, CancelDuringAQueryLetsItFinish) {
    site.serve(QStringLiteral("q.example"));
    auto gate = std::make_shared<Gate>();
    gates.push_back(gate);
    site.holdChinaRank(QStringLiteral("q.example"), gate);
    auto* combo = child<QComboBox>("Combo1");
    combo->setEditText(QStringLiteral("q.example"));
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

    seams.answers = {false};
    window->close();
    EXPECT_EQ(exits, 0);
    gate->open();
    ASSERT_TRUE(WaitUntil([&] { return window->queryDone(); }));
    expectSlots(ExpectedMetrics(QStringLiteral("q.example")));
}

TEST_F(ExitTest, OkDuringAQueryEndsAtOnce) {
    auto gate = std::make_shared<Gate>();
    gates.push_back(gate);
    site.holdChinaRank(QStringLiteral("q.example"), gate);
    child<QComboBox>("Combo1")->setEditText(QStringLiteral("q.example"));
    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);
    seams.answers = {true};
    window->close();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(window->queryDone());
}

}  // namespace
}  // namespace orvex::test
