// The hand-over of a second start, inside one process: the socket every spelling of a
// data directory meets, the answer of a listening window, and what a second start
// learns from a holder that never answers or a socket nobody listens on.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "gui/app/SecondStart.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"

namespace orvex::test {
namespace {

// A runtime directory of the test's own, as a session gives one (mode 0700).
class SecondStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_runtime.isValid() && m_data.isValid());
        ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
    }
    // Runs the second start's side on a thread of its own while this thread serves.
    std::future<std::pair<bool, QString>> askInBackground(const QString& dataDir, int timeoutMs) {
        return std::async(std::launch::async, [dataDir, timeoutMs] {
            QString why;
            const bool raised = AskRunningWindowToRaise(dataDir, timeoutMs, &why);
            return std::pair{raised, why};
        });
    }
    static std::pair<bool, QString> serveUntil(std::future<std::pair<bool, QString>>& answer) {
        EXPECT_TRUE(WaitUntil(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_data;
    ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())};
};

TEST_F(SecondStartTest, EverySpellingOfADataDirectoryMeetsOneSocketInTheRuntimeDirectory) {
    const QString socket = WindowSocketPath(m_data.path());
    EXPECT_EQ(QFileInfo(socket).absolutePath(), m_runtime.path());
    EXPECT_TRUE(QFileInfo(socket).fileName().startsWith(QStringLiteral("orvex-")));
    QTemporaryDir links;
    const QString link = links.path() + QStringLiteral("/data-link");
    ASSERT_TRUE(QFile::link(m_data.path(), link));
    for (const QString& spelling : QStringList{m_data.path() + QStringLiteral("/"), link,
                                               m_data.path() + QStringLiteral("/./")})
        EXPECT_EQ(WindowSocketPath(spelling), socket) << spelling.toStdString();
    // Another TMPDIR changes nothing; another data directory is another socket.
    {
        ScopedEnv tmp("TMPDIR", QFile::encodeName(links.path()));
        EXPECT_EQ(WindowSocketPath(m_data.path()), socket);
    }
    QTemporaryDir other;
    EXPECT_NE(WindowSocketPath(other.path()), socket);
}

TEST_F(SecondStartTest, WithoutAPrivateRuntimeDirectoryTheSocketGoesToOneOfItsOwn) {
    const QString own = QStringLiteral("/tmp/orvex-") + QString::number(::getuid());
    {
        ScopedEnv none("XDG_RUNTIME_DIR", QByteArray());
        EXPECT_EQ(QFileInfo(WindowSocketPath(m_data.path())).absolutePath(), own);
    }
    // A runtime directory others may enter is not used: a socket of theirs could be
    // put where the window's is looked for.
    ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0777);
    EXPECT_EQ(QFileInfo(WindowSocketPath(m_data.path())).absolutePath(), own);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(SecondStartTest, AListeningWindowIsRaisedAndAnswers) {
    int raised = 0;
    WindowRaiseServer server(m_data.path(), [&raised] { ++raised; });
    QString why;
    ASSERT_TRUE(server.listen(true, &why)) << why.toStdString();
    EXPECT_EQ(server.socketPath(), WindowSocketPath(m_data.path()));
    for (int round = 1; round <= 2; ++round) {
        auto answer = askInBackground(m_data.path() + QStringLiteral("/"), 10000);
        const auto [ok, reason] = serveUntil(answer);
        EXPECT_TRUE(ok) << reason.toStdString();
        EXPECT_EQ(raised, round);
    }
    // A stranger's line is no request.
    QLocalSocket stranger;
    stranger.connectToServer(server.socketPath());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write("hello\n");
    stranger.flush();
    EXPECT_TRUE(WaitUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(raised, 2);
}

TEST_F(SecondStartTest, AStaleSocketLeftByAProgramThatDiedIsReplaced) {
    const QString path = WindowSocketPath(m_data.path());
    // A socket file nobody listens on any more, as a killed window leaves it: bound,
    // then closed without being removed.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        ASSERT_LT(std::size_t(name.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    int raised = 0;
    WindowRaiseServer server(m_data.path(), [&raised] { ++raised; });
    ASSERT_TRUE(server.listen(true));
    auto answer = askInBackground(m_data.path(), 10000);
    EXPECT_TRUE(serveUntil(answer).first);
    EXPECT_EQ(raised, 1);
}

TEST_F(SecondStartTest, AHolderThatNeverAnswersOrNobodyListeningIsNoHandOver) {
    // Nobody listening: asked again until the time is up, then told why.
    {
        auto answer = askInBackground(m_data.path(), 600);
        const auto [ok, reason] = serveUntil(answer);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(reason.isEmpty());
    }
    // A holder that takes the connection and never answers (a window that hangs).
    QLocalServer mute;
    ASSERT_TRUE(mute.listen(WindowSocketPath(m_data.path())));
    auto answer = askInBackground(m_data.path(), 600);
    const auto [ok, reason] = serveUntil(answer);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, QStringLiteral("no answer"));
}

TEST_F(SecondStartTest, TheWindowComesForwardFromMinimised) {
    QWidget window;
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimized());
    BringToFront(&window);
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    BringToFront(nullptr);  // no window yet: nothing happens
}

}  // namespace
}  // namespace orvex::test
