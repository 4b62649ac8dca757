#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/base/DateText.h"
#include "core/report/ReportText.h"
#include "gui/windows/ReportWindow.h"
#include "support/ChildNamed.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QDateTime kReportTime(QDate(2011, 2, 5), QTime(9, 5, 7));

// Every slot holds a distinct value so a line that reads the wrong slot shows.
SiteMetrics SampleMetrics() {
    SiteMetrics m;
    for (std::size_t i = 0; i < kSlotCount; ++i) m[i] = QStringLiteral("v") + QString::number(i);
    return m;
}

class ReportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClockForTesting([] { return kReportTime; });
    }
    void TearDown() override {
        if (window) window->close();
        SetClockForTesting({});
    }
    ReportWindow* open(const QString& domain, const SiteMetrics& m) {
        window = new ReportWindow(domain, m);
        window->show();
        return window;
    }
    template <typename T>
    T* child(const char* name) {
        return ChildNamed<T>(window, name);
    }
    void clickCopy() { QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton); }

    RecordingSeams seams;
    QPointer<ReportWindow> window;
};

TEST_F(ReportWindowTest, CaptionLabelAndReport) {
    const SiteMetrics m = SampleMetrics();
    open(QStringLiteral("b.example"), m);
    EXPECT_EQ(window->objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(window->windowTitle(), U("复制b.example结果"));
    auto* label = child<QLabel>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), U("复制b.example结果"));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_NE(child<QLabel>("Picture1"), nullptr);
    auto* text = child<QPlainTextEdit>("Text1");
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(window->editorText(), BuildReportText(QStringLiteral("b.example"), m, kReportTime));
    EXPECT_EQ(child<QPushButton>("Command1")->text(), U("复 制 结 果"));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(ReportWindowTest, MarkupInTheAddressTextIsShownAsText) {
    open(U("<b>x</b>"), SampleMetrics());
    EXPECT_EQ(child<QLabel>("Label1")->text(), U("复制<b>x</b>结果"));
    EXPECT_EQ(child<QLabel>("Label1")->textFormat(), Qt::PlainText);
}

TEST_F(ReportWindowTest, CopyPutsTheReportOnTheClipboard) {
    SiteMetrics m = SampleMetrics();
    m[SlotIndex(Slot::GoogleIndexed)] = U("约1000");
    open(QStringLiteral("c.example"), m);
    clickCopy();
    ASSERT_EQ(seams.clipboardWrites.size(), 1);
    EXPECT_EQ(seams.clipboardWrites[0],
              BuildReportText(QStringLiteral("c.example"), m, kReportTime));
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, U("复制成功"));
    EXPECT_EQ(seams.boxes[0].caption, U("Orvex站长工具箱"));
    EXPECT_FALSE(seams.boxes[0].question);
    EXPECT_TRUE(window) << "the copy leaves the window open";
}

TEST_F(ReportWindowTest, CopyTakesTheEditedText) {
    open(QStringLiteral("c.example"), SampleMetrics());
    auto* text = child<QPlainTextEdit>("Text1");
    text->selectAll();
    QTest::keyClicks(text, QStringLiteral("first"));
    QTest::keyClick(text, Qt::Key_Return);
    text->insertPlainText(U("第二行"));  // key clicks carry ASCII only
    clickCopy();
    ASSERT_EQ(seams.clipboardWrites.size(), 1);
    EXPECT_EQ(seams.clipboardWrites[0], U("first\r\n第二行"));
}

TEST_F(ReportWindowTest, CopyOfAnEmptiedTextIsEmpty) {
    open(QStringLiteral("c.example"), SampleMetrics());
    child<QPlainTextEdit>("Text1")->clear();
    clickCopy();
    ASSERT_EQ(seams.clipboardWrites.size(), 1);
    EXPECT_EQ(seams.clipboardWrites[0], QString());
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_EQ(seams.boxes[0].text, U("复制成功"));
}

TEST_F(ReportWindowTest, ClipboardThatCannotBeWrittenIsNotReportedAsCopied) {
    seams.clipboardWorks = false;
    open(QStringLiteral("c.example"), SampleMetrics());
    clickCopy();
    ASSERT_EQ(seams.boxes.size(), 1u);
    EXPECT_NE(seams.boxes[0].text, U("复制成功"));
    EXPECT_EQ(seams.boxes[0].caption, U("Orvex站长工具箱"));
    EXPECT_TRUE(window);
    // A second try once the clipboard is free copies as usual.
    seams.clipboardWorks = true;
    clickCopy();
    ASSERT_EQ(seams.boxes.size(), 2u);
    EXPECT_EQ(seams.boxes[1].text, U("复制成功"));
}

TEST_F(ReportWindowTest, ClosingDiscardsTheWindow) {
    open(QStringLiteral("c.example"), SampleMetrics());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    window->close();
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
}

}  // namespace
}  // namespace orvex::test
