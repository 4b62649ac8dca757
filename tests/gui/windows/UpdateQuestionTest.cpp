#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QStringEncoder>
#include <QWidget>
#include <future>
#include <memory>

#include "core/base/BackgroundThreads.h"
#include "core/update/UpdateCheck.h"
#include "gui/windows/UpdateQuestion.h"
#include "support/LoopbackServer.h"
#include "support/QtWait.h"
#include "support/RecordingSeams.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QByteArray Gbk(const QString& text) {
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
}

// RunUpdateCheck against an update server on loopback, answered through the fake seams.
class RunUpdateCheckTest : public ::testing::Test {
protected:
    Endpoints endpoints(const QString& hostPort) {
        Endpoints e = Endpoints::Defaults();
        e.hosts[std::size_t(Endpoint::Update)] = hostPort;
        return e;
    }
    void serve(const QByteArray& body, int status = 200) {
        server.page("/tamsel/shenji.txt", body, status, "text/plain");
    }
    // Runs the check and waits until its fetch and whatever it posted have run.
    void runAndSettle(QWidget* parent, const Endpoints& e) {
        RunUpdateCheck(parent, e);
        ASSERT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }));
        QCoreApplication::processEvents();
    }

    RecordingSeams seams;
    LoopbackServer server;
    QWidget window;
};

TEST_F(RunUpdateCheckTest, NewerVersionAskedAndOkOpensTheDownloadPage) {
    seams.answerOk = true;
    serve(Gbk(U("9.0\r\n更新说明")));
    RunUpdateCheck(&window, endpoints(server.hostPort()));
    ASSERT_TRUE(WaitUntil([&] { return !seams.boxes.empty(); }));
    ASSERT_EQ(seams.boxes.size(), 1u);
    const ShownBox& box = seams.boxes[0];
    EXPECT_TRUE(box.question);
    EXPECT_EQ(box.icon, MessageIcon::Question);
    EXPECT_EQ(box.caption, U("发现最新版本"));
    EXPECT_EQ(box.text, U("最新版本Orvex站长9.0，是否更新？"));
    EXPECT_EQ(seams.opened, QStringList{server.url(QStringLiteral("/tamsel/"))});
    EXPECT_EQ(server.hits("/tamsel/shenji.txt"), 1);
}

TEST_F(RunUpdateCheckTest, CancelOpensNothing) {
    seams.answerOk = false;
    serve(QByteArray("8.9\r\n"));
    RunUpdateCheck(&window, endpoints(server.hostPort()));
    ASSERT_TRUE(WaitUntil([&] { return !seams.boxes.empty(); }));
    EXPECT_EQ(seams.boxes[0].text, U("最新版本Orvex站长8.9，是否更新？"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(seams.opened.isEmpty());
}

TEST_F(RunUpdateCheckTest, QuestionShowsWhatTheFileSays) {
    struct Case {
        QByteArray body;
        int status;
        QString shown;
    };
    const Case cases[] = {
        {QByteArray("8.9 \r\nrest"), 200, QStringLiteral("8.9 ")},
        {QByteArray("V9.0\r\n"), 200, QStringLiteral("V9.0")},
        {QByteArray("8.10"), 200, QStringLiteral("8.10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        seams.boxes.clear();
        serve(c.body, c.status);
        RunUpdateCheck(&window, endpoints(server.hostPort()));
        ASSERT_TRUE(WaitUntil([&] { return !seams.boxes.empty(); }));
        EXPECT_EQ(seams.boxes[0].text, U("最新版本Orvex站长") + c.shown + U("，是否更新？"));
    }
}

TEST_F(RunUpdateCheckTest, NoQuestionForTheOwnVersionOrNoAnswer) {
    // The own version, no version, and answers that are no version: an error page,
    // markup, a first line too long for a version (a megabyte of it).
    const std::pair<QByteArray, int> answers[] = {
        {QByteArray("8.8"), 200},
        {QByteArray("8.8\r\n9.9\r\n"), 200},
        {QByteArray("8.7"), 200},  // older: no update
        {QByteArray("6.0\r\n"), 200},
        {QByteArray("8.8\n9.0\n"), 200},  // one piece, which is no version
        {Gbk(U("新版9")), 200},
        {QByteArray(), 200},
        {QByteArray("\r\n9.0"), 200},
        {QByteArray("Internal Server Error"), 500},
        {QByteArray("9.0"), 404},
        {Gbk(U("新版<b>9</b>")), 200},
        {QByteArray(1024 * 1024, '9'), 200},
    };
    for (const auto& [body, status] : answers) {
        SCOPED_TRACE(body.left(40).toStdString());
        server.clearRequests();
        serve(body, status);
        runAndSettle(&window, endpoints(server.hostPort()));
        EXPECT_EQ(server.hits("/tamsel/shenji.txt"), 1);
    }
    // Nothing listening, and a server that has no update file (404, empty body).
    runAndSettle(&window,
                 endpoints(QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort())));
    LoopbackServer empty;
    runAndSettle(&window, endpoints(empty.hostPort()));
    EXPECT_EQ(empty.hits("/tamsel/shenji.txt"), 1);
    EXPECT_TRUE(seams.boxes.empty());
    EXPECT_TRUE(seams.opened.isEmpty());
}

// The window thread goes on while the update server has not answered, and a window
// closed in the meantime gets no question.
TEST_F(RunUpdateCheckTest, RunsBesideTheWindowAndDropsTheQuestionOfAClosedWindow) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    server.handle("/tamsel/shenji.txt",
                  [released](const httplib::Request&, httplib::Response& res) {
                      released.wait();
                      res.set_content("9.0", "text/plain");
                  });
    auto* owner = new QWidget;
    RunUpdateCheck(owner, endpoints(server.hostPort()));
    // Returned while the server still holds the answer back.
    ASSERT_TRUE(WaitUntil([&] { return server.hits("/tamsel/shenji.txt") == 1; }));
    EXPECT_TRUE(seams.boxes.empty());
    delete owner;
    release->set_value();
    ASSERT_TRUE(WaitUntil([] { return RunningBackgroundThreads() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(seams.boxes.empty());
}

}  // namespace
}  // namespace orvex::test
