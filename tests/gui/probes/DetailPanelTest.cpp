#include "support/RecordingSeams.h"
#include "gui/probes/DetailPanel.h"

#include "gui/kit/UiSeams.h"
#include "core/base/TextCodec.h"
#include "support/LoopbackServer.h"
#include "support/QtWait.h"
#include "core/base/DateText.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <condition_variable>
#include <mutex>

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }


// Holds every request of a server until opened, so a test can look at the panel
// while its query is certainly still running.
class Gate {
public:
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

class DetailPanelTest : public ::testing::Test {
protected:
    LoopbackServer baidu;
    LoopbackServer google;
    RecordingSeams seams;
    QWidget window;
    QComboBox* combo1 = nullptr;
    QLabel* label17 = nullptr;
    QLineEdit* text11 = nullptr;
    QLineEdit* text14 = nullptr;
    DetailPanel* panel = nullptr;

    void SetUp() override {
        SetUiSeams(&seams);
        SetClockForTesting([] { return QDateTime(QDate(2011, 2, 24), QTime(9, 0)); });
        Endpoints ep = Endpoints::Defaults();
        ep.hosts[std::size_t(Endpoint::Baidu)] = baidu.hostPort();
        ep.hosts[std::size_t(Endpoint::Google)] = google.hostPort();
        ep.homepage = U("http://www.orvex.example/home");
        auto* layout = new QVBoxLayout(&window);
        combo1 = new QComboBox(&window);
        combo1->setEditable(true);
        combo1->setEditText(U("a.example"));
        label17 = new QLabel(&window);
        text11 = new QLineEdit(U("Text4"), &window);
        text14 = new QLineEdit(U("Text4"), &window);
        text11->hide();
        text14->hide();
        layout->addWidget(combo1);
        layout->addWidget(label17);
        panel = new DetailPanel(combo1, label17, text11, text14, ep, &window);
        layout->addWidget(panel);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        SetUiSeams(nullptr);
        SetClockForTesting({});
    }

    QPushButton* button(const char* name) { return panel->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString text(const char* name) {
        QLabel* label = panel->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : U("<missing>");
    }
    void setText(const char* name, const QString& value) {
        panel->findChild<QLabel*>(QString::fromLatin1(name))->setText(value);
    }
    bool waitForQuery() {
        return WaitUntil([this] { return !panel->isQueryRunning() && button("Command7")->isEnabled(); });
    }
};

TEST_F(DetailPanelTest, LayoutCaptionsAndInitialTexts) {
    EXPECT_EQ(panel->objectName(), U("Frame1"));
    EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(button("Command7")->text(), U("查询"));
    EXPECT_EQ(button("Command11")->text(), U("访问此站"));
    EXPECT_EQ(button("Command15")->text(), U("访问官网"));
    EXPECT_EQ(text("Label83"), U("今日收录    一星期收录   一月收录   所有收录   最新快照  site:首页  "));
    EXPECT_EQ(text("Label95"), U("百度综合："));
    EXPECT_EQ(text("Label96"), U("谷歌综合："));
    for (DetailControl c : kDetailValueLabels) {
        QLabel* label = panel->findChild<QLabel*>(DetailControlName(c));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        const QString expected = c == DetailControl::Label88 ? U("首页快照")
                                 : c == DetailControl::Label74 ? U("最新一篇")
                                                               : U("-");
        EXPECT_EQ(label->text(), expected);
    }
    EXPECT_EQ(label17->textFormat(), Qt::PlainText);
}

TEST_F(DetailPanelTest, LeftClickResetsThenShowsTheQueryWhileTheButtonIsDisabled) {
    Gate gate;
    baidu.fallback([&gate](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.status = 404;
    });
    baidu.page("/s?wd=site%3Aa.example&lm=1", EncodeGbk(U("百度一下，找到相关网页3,210篇")));
    baidu.page("/s?wd=site%3Aa.example",
               EncodeGbk(U("<table id=\"1\"><a onclick=\"c({})\" href=\"http://a.example/\" target=\"_blank\">"
                           "<b>首页</b></a><font>a.example/ 2011-2-22 </font> 百度快照</a>")));
    google.page("/search?hl=zh-CN&newwindow=1&tbs=qdr%3Ad&q=site%3Aa.example", U("找到约 12 条").toUtf8());
    combo1->setEditText(U("A.example"));
    for (const char* name : {"Label84", "Label85", "Label74", "Label94"}) setText(name, U("old"));
    label17->setText(U("old title"));

    QTest::mouseClick(button("Command7"), Qt::LeftButton);
    // The press reset has run, the query has not finished: lm=7 is held at the gate.
    EXPECT_FALSE(button("Command7")->isEnabled());
    EXPECT_EQ(text("Label85"), U("-"));
    EXPECT_EQ(text("Label74"), U("old"));   // not part of the reset
    EXPECT_EQ(text("Label94"), U("old"));
    EXPECT_EQ(label17->text(), U("old title"));
    // A second click on the disabled button changes nothing.
    QTest::mouseClick(button("Command7"), Qt::LeftButton);
    gate.open();
    ASSERT_TRUE(waitForQuery());

    EXPECT_EQ(combo1->currentText(), U("a.example"));
    EXPECT_EQ(text("Label84"), U("3,210"));
    EXPECT_EQ(text("Label85"), U("0"));
    EXPECT_EQ(text("Label88"), U("2011-2-22"));
    EXPECT_EQ(text("Label89"), U("首页第一"));
    EXPECT_EQ(label17->text(), U("<b>首页</b>"));   // shown as it stands, not as markup
    EXPECT_TRUE(text11->text().contains(U("http://a.example/")));
    EXPECT_EQ(text("Label28"), U("12"));
    EXPECT_EQ(text("Label74"), U("2011-2-24"));
    EXPECT_EQ(text("Label94"), U("不在第一"));
    EXPECT_EQ(text14->text(), U("Text4"));
    // One query only: three period pages, the two count probes, the first-result page.
    EXPECT_EQ(baidu.totalHits(), 6);
}

TEST_F(DetailPanelTest, RightButtonPressOnlyResets) {
    for (DetailControl c : kDetailValueLabels) setText(DetailControlName(c).toLatin1().constData(), U("v"));
    QTest::mouseClick(button("Command7"), Qt::RightButton);
    QTest::mousePress(button("Command7"), Qt::MiddleButton);
    QTest::mouseRelease(button("Command7"), Qt::MiddleButton);
    for (const char* name : {"Label84", "Label85", "Label86", "Label87", "Label88", "Label89", "Label56",
                             "Label28", "Label57", "Label27"})
        EXPECT_EQ(text(name), U("-")) << name;
    EXPECT_EQ(text("Label74"), U("v"));
    EXPECT_EQ(text("Label94"), U("v"));
    EXPECT_FALSE(panel->isQueryRunning());
    QTest::qWait(50);
    EXPECT_EQ(baidu.totalHits() + google.totalHits(), 0);
}

// Space on the focused button runs the query without the reset: counts that cannot be
// found keep the previous query's texts instead of ending as "0".
TEST_F(DetailPanelTest, KeyboardActivationRunsTheQueryWithoutTheReset) {
    for (const char* name : {"Label84", "Label85", "Label86", "Label88", "Label56", "Label28"}) setText(name, U("old"));
    button("Command7")->setFocus();
    QTest::keyClick(button("Command7"), Qt::Key_Space);
    EXPECT_TRUE(panel->isQueryRunning());
    ASSERT_TRUE(waitForQuery());
    for (const char* name : {"Label84", "Label85", "Label86", "Label88", "Label56", "Label28"})
        EXPECT_EQ(text(name), U("old")) << name;
    EXPECT_EQ(text("Label87"), U("0"));      // the probe's "X" ends as "0"
    EXPECT_EQ(text("Label74"), U("2011-2-24"));   // Label28 is not "0或小于10页"
    EXPECT_EQ(text("Label89"), U("不在第一位"));
}

TEST_F(DetailPanelTest, LinkButtonsOpenTheSiteAndTheHomePage) {
    combo1->setEditText(U("b.example"));
    QTest::mouseClick(button("Command11"), Qt::LeftButton);
    QTest::mouseClick(button("Command15"), Qt::LeftButton);
    EXPECT_EQ(seams.opened, (QStringList{U("http://b.example"), U("http://www.orvex.example/home")}));
}

}  // namespace
}  // namespace orvex::test
