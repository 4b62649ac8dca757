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

#include "core/base/DateText.h"
#include "core/base/TextCodec.h"
#include "gui/kit/StateMark.h"
#include "gui/kit/UiSeams.h"
#include "gui/probes/DetailPanel.h"
#include "support/LoopbackServer.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex::test {
namespace {

using L = DetailLabel;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The objectNames the panel's value labels must carry.
const std::pair<DetailLabel, const char*> kValueLabelNames[] = {
    {DetailLabel::BaiduDay, "Label84"},       {DetailLabel::BaiduWeek, "Label85"},
    {DetailLabel::BaiduMonth, "Label86"},     {DetailLabel::BaiduAll, "Label87"},
    {DetailLabel::BaiduSnapshot, "Label88"},  {DetailLabel::BaiduHomeFirst, "Label89"},
    {DetailLabel::GoogleDay, "Label28"},      {DetailLabel::GoogleWeek, "Label56"},
    {DetailLabel::GoogleMonth, "Label27"},    {DetailLabel::GoogleAll, "Label57"},
    {DetailLabel::GoogleSnapshot, "Label74"}, {DetailLabel::GoogleHomeFirst, "Label94"},
};
QString ObjectName(DetailLabel label) {
    for (const auto& [l, name] : kValueLabelNames)
        if (l == label) return QString::fromLatin1(name);
    return {};
}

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
    QComboBox* addressBox = nullptr;
    QLabel* titleLabel = nullptr;
    QLineEdit* baiduFirstBlock = nullptr;
    QLineEdit* googleFirstHost = nullptr;
    DetailPanel* panel = nullptr;

    void SetUp() override {
        SetUiSeams(&seams);
        SetClockForTesting([] { return QDateTime(QDate(2011, 2, 24), QTime(9, 0)); });
        Endpoints ep = Endpoints::Defaults();
        ep.hosts[std::size_t(Endpoint::Baidu)] = baidu.hostPort();
        ep.hosts[std::size_t(Endpoint::Google)] = google.hostPort();
        ep.homepage = U("http://www.orvex.example/home");
        auto* layout = new QVBoxLayout(&window);
        addressBox = new QComboBox(&window);
        addressBox->setEditable(true);
        addressBox->setEditText(U("a.example"));
        titleLabel = new QLabel(&window);
        baiduFirstBlock = new QLineEdit(U("Text4"), &window);
        googleFirstHost = new QLineEdit(U("Text4"), &window);
        baiduFirstBlock->hide();
        googleFirstHost->hide();
        layout->addWidget(addressBox);
        layout->addWidget(titleLabel);
        panel =
            new DetailPanel(addressBox, titleLabel, baiduFirstBlock, googleFirstHost, ep, &window);
        layout->addWidget(panel);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        SetUiSeams(nullptr);
        SetClockForTesting({});
    }

    QPushButton* button(const char* name) {
        return panel->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QPushButton* queryButton() { return button("Command7"); }
    QLabel* label(const char* name) { return panel->findChild<QLabel*>(QString::fromLatin1(name)); }
    QLabel* valueLabel(DetailLabel l) { return panel->findChild<QLabel*>(ObjectName(l)); }
    QString shown(DetailLabel l) {
        QLabel* value = valueLabel(l);
        return value ? value->text() : U("<missing>");
    }
    void setShown(DetailLabel l, const QString& value) { valueLabel(l)->setText(value); }
    bool waitForQuery() {
        return WaitUntil([this] { return !panel->isQueryRunning() && queryButton()->isEnabled(); });
    }
};

TEST_F(DetailPanelTest, LayoutCaptionsAndInitialTexts) {
    EXPECT_EQ(panel->objectName(), U("Frame1"));
    EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(queryButton()->text(), U("查询"));
    EXPECT_EQ(button("Command11")->text(), U("访问此站"));
    EXPECT_EQ(button("Command15")->text(), U("访问官网"));
    EXPECT_EQ(label("Label83")->text(),
              U("今日收录    一星期收录   一月收录   所有收录   最新快照  site:首页  "));
    EXPECT_EQ(label("Label95")->text(), U("百度综合："));
    EXPECT_EQ(label("Label96")->text(), U("谷歌综合："));
    for (const auto& [l, name] : kValueLabelNames) {
        QLabel* value = valueLabel(l);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(value->font().bold());
        EXPECT_EQ(value->alignment(), Qt::AlignCenter);
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
        const QString expected = l == DetailLabel::BaiduSnapshot    ? U("首页快照")
                                 : l == DetailLabel::GoogleSnapshot ? U("最新一篇")
                                                                    : U("-");
        EXPECT_EQ(value->text(), expected) << name;
    }
    EXPECT_EQ(titleLabel->textFormat(), Qt::PlainText);
}

TEST_F(DetailPanelTest, LeftClickResetsThenShowsTheQueryWhileTheButtonIsDisabled) {
    Gate gate;
    baidu.fallback([&gate](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.status = 404;
    });
    baidu.page("/s?wd=site%3Aa.example&lm=1", EncodeGbk(U("百度一下，找到相关网页3,210篇")));
    baidu.page(
        "/s?wd=site%3Aa.example",
        EncodeGbk(
            U("<table id=\"1\"><a onclick=\"c({})\" href=\"http://a.example/\" target=\"_blank\">"
              "<b>首页</b></a><font>a.example/ 2011-2-22 </font> 百度快照</a>")));
    google.page("/search?hl=zh-CN&newwindow=1&tbs=qdr%3Ad&q=site%3Aa.example",
                U("找到约 12 条").toUtf8());
    addressBox->setEditText(U("A.example"));
    for (DetailLabel l : {L::BaiduDay, L::BaiduWeek, L::GoogleSnapshot, L::GoogleHomeFirst})
        setShown(l, U("old"));
    titleLabel->setText(U("old title"));

    QTest::mouseClick(queryButton(), Qt::LeftButton);
    // The press reset has run, the query has not finished: lm=7 is held at the gate.
    EXPECT_FALSE(queryButton()->isEnabled());
    EXPECT_EQ(shown(L::BaiduWeek), U("-"));
    EXPECT_EQ(shown(L::GoogleSnapshot), U("old"));  // not part of the reset
    EXPECT_EQ(shown(L::GoogleHomeFirst), U("old"));
    EXPECT_EQ(titleLabel->text(), U("old title"));
    // A second click on the disabled button changes nothing.
    QTest::mouseClick(queryButton(), Qt::LeftButton);
    gate.open();
    ASSERT_TRUE(waitForQuery());

    EXPECT_EQ(addressBox->currentText(), U("a.example"));
    EXPECT_EQ(shown(L::BaiduDay), U("3,210"));
    EXPECT_EQ(shown(L::BaiduWeek), U("0"));
    EXPECT_EQ(shown(L::BaiduSnapshot), U("2011-2-22"));
    EXPECT_EQ(shown(L::BaiduHomeFirst), U("首页第一"));
    EXPECT_EQ(titleLabel->text(), U("<b>首页</b>"));  // shown as it stands, not as markup
    EXPECT_TRUE(baiduFirstBlock->text().contains(U("http://a.example/")));
    EXPECT_EQ(shown(L::GoogleDay), U("12"));
    EXPECT_EQ(shown(L::GoogleSnapshot), U("2011-2-24"));
    EXPECT_EQ(shown(L::GoogleHomeFirst), U("不在第一"));
    EXPECT_EQ(googleFirstHost->text(), U("Text4"));
    // One query only: three period pages and the "site:" page, each asked once.
    EXPECT_EQ(baidu.totalHits(), 4);
}

TEST_F(DetailPanelTest, RightButtonPressOnlyResets) {
    for (DetailLabel l : kDetailValueLabels) setShown(l, U("v"));
    QTest::mouseClick(queryButton(), Qt::RightButton);
    QTest::mousePress(queryButton(), Qt::MiddleButton);
    QTest::mouseRelease(queryButton(), Qt::MiddleButton);
    for (DetailLabel l : kPressResetOrder)
        EXPECT_EQ(shown(l), U("-")) << DetailKey(l).toStdString();
    EXPECT_EQ(shown(L::GoogleSnapshot), U("v"));
    EXPECT_EQ(shown(L::GoogleHomeFirst), U("v"));
    EXPECT_FALSE(panel->isQueryRunning());
    QTest::qWait(50);
    EXPECT_EQ(baidu.totalHits() + google.totalHits(), 0);
}

// Space on the focused button runs the query without the reset: counts that cannot be
// found keep the previous query's texts instead of ending as "0".
TEST_F(DetailPanelTest, KeyboardActivationRunsTheQueryWithoutTheReset) {
    const DetailLabel keptOld[] = {L::BaiduDay,      L::BaiduWeek,  L::BaiduMonth,
                                   L::BaiduSnapshot, L::GoogleWeek, L::GoogleDay};
    for (DetailLabel l : keptOld) setShown(l, U("old"));
    queryButton()->setFocus();
    QTest::keyClick(queryButton(), Qt::Key_Space);
    EXPECT_TRUE(panel->isQueryRunning());
    ASSERT_TRUE(waitForQuery());
    for (DetailLabel l : keptOld) EXPECT_EQ(shown(l), U("old")) << DetailKey(l).toStdString();
    EXPECT_EQ(shown(L::BaiduAll), U("0"));                // the probe's "X" ends as "0"
    EXPECT_EQ(shown(L::GoogleSnapshot), U("2011-2-24"));  // the Google day is not "0或小于10页"
    EXPECT_EQ(shown(L::BaiduHomeFirst), U("不在第一位"));
}

TEST_F(DetailPanelTest, LinkButtonsOpenTheSiteAndTheHomePage) {
    addressBox->setEditText(U("b.example"));
    QTest::mouseClick(button("Command11"), Qt::LeftButton);
    QTest::mouseClick(button("Command15"), Qt::LeftButton);
    EXPECT_EQ(seams.opened,
              (QStringList{U("http://b.example"), U("http://www.orvex.example/home")}));
}

TEST_F(DetailPanelTest, ValuesWhosePageCouldNotBeReadSayWhy) {
    // Baidu shows its verification page for everything; Google answers with pages that
    // hold no figure (a page that was read: not found, no mark). As the overview's
    // slots: a value whose page could not be read is marked and says why.
    baidu.fallback([](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            EncodeGbk(U("<title>百度安全验证</title>请完成下方验证后继续操作")).toStdString(),
            "text/html; charset=gb2312");
    });
    google.fallback([](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>nothing</body></html>", "text/html; charset=utf-8");
    });
    QTest::mouseClick(queryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuery());
    const QString why = U("百度返回安全验证页面（HTTP 200）");
    // The not-found texts stay as they are; the Baidu ones now say why.
    for (L l : {L::BaiduDay, L::BaiduWeek, L::BaiduMonth, L::BaiduAll, L::BaiduSnapshot}) {
        EXPECT_EQ(shown(l), U("0")) << DetailKey(l).toStdString();
        EXPECT_EQ(valueLabel(l)->toolTip(), why) << DetailKey(l).toStdString();
    }
    EXPECT_EQ(shown(L::BaiduHomeFirst), U("不在第一位"));
    EXPECT_EQ(valueLabel(L::BaiduHomeFirst)->toolTip(), why);
    for (L l : {L::BaiduDay, L::BaiduWeek, L::BaiduMonth, L::BaiduAll, L::BaiduSnapshot,
                L::BaiduHomeFirst}) {
        EXPECT_TRUE(valueLabel(l)->property("troubled").toBool()) << DetailKey(l).toStdString();
        EXPECT_EQ(valueLabel(l)->palette().color(QPalette::WindowText), kBlockedMarkColour)
            << DetailKey(l).toStdString();
    }
    EXPECT_EQ(titleLabel->text(), U("标题无法获取"));
    EXPECT_EQ(titleLabel->toolTip(), why);
    const QString notFound = U("谷歌页面上没有找到数值（没有此项数据，或页面已改版）");
    for (L l : {L::GoogleDay, L::GoogleWeek, L::GoogleMonth, L::GoogleAll, L::GoogleSnapshot,
                L::GoogleHomeFirst}) {
        EXPECT_EQ(valueLabel(l)->toolTip(), notFound) << DetailKey(l).toStdString();
        EXPECT_FALSE(valueLabel(l)->property("troubled").toBool()) << DetailKey(l).toStdString();
    }
    EXPECT_EQ(shown(L::GoogleAll), U("收录0页"));

    // Google down too: its values say so; once Baidu answers again, its reasons go.
    baidu.fallback([](const httplib::Request&, httplib::Response& res) {
        res.set_content(EncodeGbk(U("百度一下，找到相关网页1,234篇")).toStdString(),
                        "text/html; charset=gb2312");
    });
    google.fallback([](const httplib::Request&, httplib::Response& res) {
        res.status = 403;
        res.set_content("Forbidden", "text/html");
    });
    QTest::mouseClick(queryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForQuery());
    EXPECT_EQ(shown(L::BaiduWeek), U("1,234"));
    for (L l : {L::BaiduWeek, L::BaiduAll}) {
        EXPECT_EQ(valueLabel(l)->toolTip(), QString()) << DetailKey(l).toStdString();
        EXPECT_FALSE(valueLabel(l)->property("troubled").toBool()) << DetailKey(l).toStdString();
    }
    for (L l : {L::GoogleDay, L::GoogleWeek, L::GoogleMonth, L::GoogleAll, L::GoogleSnapshot,
                L::GoogleHomeFirst}) {
        EXPECT_EQ(valueLabel(l)->toolTip(), U("谷歌拒绝了请求（HTTP 403）"))
            << DetailKey(l).toStdString();
        EXPECT_TRUE(valueLabel(l)->property("troubled").toBool()) << DetailKey(l).toStdString();
    }
}

}  // namespace
}  // namespace orvex::test
