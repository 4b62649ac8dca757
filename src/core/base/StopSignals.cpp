#include "core/base/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

namespace orvex {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> g_received{0};       // the first stop signal
std::atomic<int> g_endAfterWrite{0};  // a signal that ends the process once no rewrite runs
std::atomic<int> g_rewrites{0};       // rewrites under way, on any thread
std::atomic<bool> g_orderly{false};
int g_pipe[2] = {-1, -1};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

[[noreturn]] void endNow(int signal) {
    // signal() and raise() are async-signal-safe. Inside the handler the signal is
    // blocked, so it arrives as the handler returns; _exit is the fallback should it
    // not end the process.
    ::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void onStopSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    const bool first = g_received.compare_exchange_strong(none, signal);
    if (first && g_orderly.load()) {
        const char byte = char(signal);
        // The pipe does not block; a full pipe already says that a signal came.
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
        errno = savedErrno;
        return;
    }
    // The process ends now, or as soon as the rewrite under way is done: the flag is
    // set before the count is read, and the writer reads the flag after lowering the
    // count, so one of the two always sees the other.
    g_endAfterWrite.store(signal);
    if (g_rewrites.load() == 0) endNow(signal);
    errno = savedErrno;
}

}  // namespace

void InstallStopSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
        for (int signal : kStopSignals) {
            struct sigaction previous {};
            if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            struct sigaction action {};
            action.sa_handler = onStopSignal;
            sigemptyset(&action.sa_mask);
            for (int other : kStopSignals) sigaddset(&action.sa_mask, other);
            action.sa_flags = SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

void EnableOrderlyStop() {
    // Without a pipe there is nobody to tell: the signal keeps ending the process.
    if (g_pipe[1] >= 0) g_orderly.store(true);
}

int StopSignalNotifier() { return g_pipe[0]; }

void DrainStopSignalNotifier() {
    if (g_pipe[0] < 0) return;
    char buffer[16];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

int StopSignalReceived() { return g_received.load(); }

QString StopSignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGINT:
            return QStringLiteral("SIGINT");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
        default:
            return QStringLiteral("signal %1").arg(signal);
    }
}

void EndByStopSignal(int signal) { endNow(signal); }

AtomicWriteSection::AtomicWriteSection() { g_rewrites.fetch_add(1); }

AtomicWriteSection::~AtomicWriteSection() {
    if (g_rewrites.fetch_sub(1) == 1) {
        const int signal = g_endAfterWrite.load();
        if (signal != 0) endNow(signal);
    }
}

}  // namespace orvex
