// The lock of a data directory: one holder at a time across threads and processes, a
// waiter that says so after a second, a dead holder that frees it, and a live one that
// never lets go costing one failed write, not a writer that waits for ever.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <mutex>
#include <thread>

#include "core/base/DataDirLock.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

class DataDirLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override {
        SetLockWaitNotice({});
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    QString dir() const { return m_dir.path(); }
    // A child process that takes the lock, says so through a pipe and then waits to be
    // killed: a holder of another process that never lets go.
    void holdInChild() {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::fflush(nullptr);
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            ::close(ready[0]);
            FileValue<DataDirLock> lock = DataDirLock::Acquire(dir());
            const char byte = lock ? 'y' : 'n';
            if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(byte, 'y');
    }
    QTemporaryDir m_dir;
    pid_t m_child = -1;
};

TEST_F(DataDirLockTest, OneHolderAtATimeAndTheWaiterSaysSoOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LockWait> notices;
    SetLockWaitNotice([&](const LockWait& wait) {
        std::lock_guard<std::mutex> lock(mutex);
        notices.push_back(wait);
        changed.notify_all();
    });
    std::optional<FileValue<DataDirLock>> held(DataDirLock::Acquire(dir()));
    ASSERT_TRUE(*held);
    std::atomic<bool> released{false};
    auto waiter = std::async(std::launch::async, [&] {
        FileValue<DataDirLock> lock = DataDirLock::Acquire(dir());
        return bool(lock) && released.load();  // never before the holder let go
    });
    {
        // The holder lets go only once the waiter has said that it waits.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return !notices.empty(); })) << "no notice";
    }
    released = true;
    held.reset();
    ASSERT_EQ(waiter.wait_for(20s), std::future_status::ready) << "the waiter hangs";
    EXPECT_TRUE(waiter.get());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].dir, dir());
    EXPECT_EQ(notices[0].holderPid, qint64(::getpid()));
    EXPECT_EQ(notices[0].message(),
              QStringLiteral("waiting for the lock of %1 (held by process %2)")
                  .arg(dir())
                  .arg(::getpid()));
}

TEST_F(DataDirLockTest, ADeadHolderFreesTheLock) {
    holdInChild();
    // Held by the child: a short wait gives up and names it.
    const FileValue<DataDirLock> refused = DataDirLock::Acquire(dir(), 200ms);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().action, FileError::Action::Lock);
    EXPECT_EQ(refused.error().path, DataDirLockPath(dir()));
    EXPECT_TRUE(refused.message().contains(QStringLiteral("process %1").arg(m_child)))
        << refused.message().toStdString();
    // Killed without a chance to let go: the lock goes with the process.
    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
    m_child = -1;
    auto taken = std::async(std::launch::async, [&] { return bool(DataDirLock::Acquire(dir())); });
    ASSERT_EQ(taken.wait_for(20s), std::future_status::ready) << "waits on a dead holder";
    EXPECT_TRUE(taken.get());
}

TEST_F(DataDirLockTest, NoPlaceForTheLockIsAnErrorNamingIt) {
    const QString missing = dir() + QStringLiteral("/not-there");
    const FileValue<DataDirLock> none = DataDirLock::Acquire(missing);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, ENOENT);
    EXPECT_EQ(none.message(),
              QStringLiteral("cannot lock the data directory (%1): No such file or directory")
                  .arg(DataDirLockPath(missing)));
    // For a writer, a missing directory is the reason its file cannot be written.
    const QString file = missing + QStringLiteral("/history.txt");
    EXPECT_EQ(DataDirLock::AcquireForWriting(file).message(),
              QStringLiteral("cannot write %1: No such file or directory").arg(file));
    // A directory in the lock file's place is the lock's problem, not the file's.
    ASSERT_TRUE(QDir(dir()).mkdir(QFileInfo(DataDirLockPath(dir())).fileName()));
    EXPECT_EQ(DataDirLock::AcquireForWriting(dir() + QStringLiteral("/history.txt")).message(),
              QStringLiteral("cannot lock the data directory (%1): Is a directory")
                  .arg(DataDirLockPath(dir())));
}

}  // namespace
}  // namespace orvex
