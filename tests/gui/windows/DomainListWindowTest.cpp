#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <future>

#include "core/base/FileQueue.h"
#include "core/domains/DomainList.h"
#include "gui/windows/DomainListWindow.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class DomainListWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (window) window->close();
        WaitUntil([&] { return window.isNull(); });
    }
    QString dir() const { return home.path(); }
    void storeRaw(const QByteArray& bytes) {
        QFile f(ConfigPath(dir()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    DomainListWindow* open(const QString& dataDir) {
        window = new DomainListWindow(dataDir);
        QObject::connect(window, &DomainListWindow::saved, [this] { ++savedCount; });
        window->show();
        return window;
    }
    DomainListWindow* openLoaded() {
        open(dir());
        EXPECT_TRUE(WaitUntil([&] { return window->loaded(); }));
        return window;
    }
    QPlainTextEdit* editor() { return window->findChild<QPlainTextEdit*>(QStringLiteral("Text1")); }
    QPushButton* saveButton() {
        return window->findChild<QPushButton*>(QStringLiteral("Command1"));
    }
    void clickSave() { QTest::mouseClick(saveButton(), Qt::LeftButton); }
    // After a save: the window reports it and closes.
    void waitSavedAndClosed() {
        ASSERT_TRUE(WaitUntil([&] { return savedCount == 1 && window.isNull(); }));
    }

    QTemporaryDir home;
    RecordingSeams seams;
    QPointer<DomainListWindow> window;
    int savedCount = 0;
};

TEST_F(DomainListWindowTest, ControlsAndCaptions) {
    openLoaded();
    EXPECT_EQ(window->objectName(), QStringLiteral("Form3"));
    EXPECT_EQ(window->windowTitle(), U("Orvex站长工具箱"));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    auto* label = window->findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), U("设置常用域名，一行一个，字母小写。"));
    EXPECT_NE(window->findChild<QLabel*>(QStringLiteral("Picture1")), nullptr);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->font().pointSize(), 12);
    EXPECT_TRUE(editor()->font().bold());
    EXPECT_NE(editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ASSERT_NE(saveButton(), nullptr);
    EXPECT_EQ(saveButton()->text(), U("保 存 域 名  (不带http://)"));
}

TEST_F(DomainListWindowTest, LoadShowsOneEntryPerLine) {
    ASSERT_TRUE(WriteDomainListValue(dir(), QStringLiteral("a.example,,b.example, c.example ")));
    openLoaded();
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("a.example\n\nb.example\n c.example "));
}

TEST_F(DomainListWindowTest, MissingFileGivesAnEmptyEditor) {
    openLoaded();
    EXPECT_EQ(editor()->toPlainText(), QString());
    EXPECT_FALSE(QFile::exists(ConfigPath(dir()))) << "opening the window writes nothing";
}

TEST_F(DomainListWindowTest, SaveJoinsTheNonBlankLines) {
    struct Case {
        const char* editor;
        const char* value;
    };
    const Case cases[] = {
        {"a.example\n\n  \nb.example", "a.example,b.example"},
        {"  a.example \nb.example", "  a.example ,b.example"},
        {"a.example\nb.example\n", "a.example,b.example"},
        {"\n\n  \n", ""},
        {" ", ""},
        {"中文.example", "中文.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        storeRaw("[section]\r\nurl=old.example\r\n");
        savedCount = 0;
        openLoaded();
        editor()->setPlainText(U(c.editor));
        clickSave();
        waitSavedAndClosed();
        EXPECT_EQ(ReadDomainListValue(dir()), U(c.value));
        EXPECT_TRUE(seams.boxes.empty());
    }
}

TEST_F(DomainListWindowTest, TypedLinesAreSaved) {
    openLoaded();
    QTest::keyClicks(editor(), QStringLiteral("x.example"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral("y.example"));
    clickSave();
    waitSavedAndClosed();
    EXPECT_EQ(ReadDomainListValue(dir()), QStringLiteral("x.example,y.example"));
}

TEST_F(DomainListWindowTest, ExactlyEmptyTextIsRefusedAndTheWindowStays) {
    storeRaw("[section]\r\nurl=keep.example\r\n");
    openLoaded();
    editor()->clear();
    clickSave();
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, U("地址不能为空"));
    EXPECT_EQ(seams.boxes[0].caption, U("Orvex站长工具箱"));
    // Anything queued on the file thread has run by the time a later task runs.
    std::promise<void> drained;
    RunSerial([&] { drained.set_value(); });
    drained.get_future().wait();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window);
    EXPECT_EQ(savedCount, 0);
    EXPECT_EQ(ReadDomainListValue(dir()), QStringLiteral("keep.example"));
    // The user may then type and save.
    QTest::keyClicks(editor(), QStringLiteral("new.example"));
    clickSave();
    waitSavedAndClosed();
    EXPECT_EQ(ReadDomainListValue(dir()), QStringLiteral("new.example"));
}

TEST_F(DomainListWindowTest, FailingWriteStillEndsTheSave) {
    const QString missing = dir() + QStringLiteral("/no/such/dir");
    open(missing);
    ASSERT_TRUE(WaitUntil([&] { return window->loaded(); }));
    editor()->setPlainText(QStringLiteral("a.example"));
    clickSave();
    waitSavedAndClosed();
    EXPECT_TRUE(seams.boxes.empty()) << "a failed write is not reported";
    EXPECT_EQ(ReadDomainListValue(missing), QString());
}

// The list is read on the file thread; until it is in, the editor cannot be saved
// over it, and a window closed before that is simply gone.
TEST_F(DomainListWindowTest, WaitsForTheFileThread) {
    storeRaw("[section]\r\nurl=a.example\r\n");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    RunSerial([released] { released.wait(); });
    open(dir());
    EXPECT_FALSE(window->loaded());
    EXPECT_FALSE(saveButton()->isEnabled());
    EXPECT_TRUE(editor()->isReadOnly());
    release.set_value();
    ASSERT_TRUE(WaitUntil([&] { return window->loaded(); }));
    EXPECT_TRUE(saveButton()->isEnabled());
    EXPECT_FALSE(editor()->isReadOnly());
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("a.example"));
    window->close();
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }));

    std::promise<void> release2;
    std::shared_future<void> released2 = release2.get_future().share();
    RunSerial([released2] { released2.wait(); });
    open(dir());
    window->close();
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }));
    release2.set_value();
    std::promise<void> drained;
    RunSerial([&] { drained.set_value(); });
    drained.get_future().wait();
    QCoreApplication::processEvents();
}

TEST_F(DomainListWindowTest, TopmostOnlyOnTheFirstOpening) {
    DomainListWindow::ResetTopmostForTesting();
    openLoaded();
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    window->close();
    ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }));
    openLoaded();
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace orvex::test
