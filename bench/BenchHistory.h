#pragma once
// Generated histories for the benchmarks, and child processes measured from outside.
//
// A history of N domains x D days in the benchmark's layout (domain k is
// "site<k>.example.com", every day line holds seven count pairs and an Alexa rank) is
// written once into the build tree (ORVEX_BENCH_DATA_DIR) and reused; it never goes
// into the repository. Its last day is a parameter, so that "today" can be the day
// after it (a save appends a line) or that day itself (a save replaces one).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/base/AtomicFile.h"
#include "core/base/DateText.h"

extern char** environ;

namespace orvex::bench {

inline QString BenchDomain(int k) { return QStringLiteral("site%1.example.com").arg(k); }

inline QByteArray MakeHistoryBytes(int domains, int days, QDate lastDay) {
    QByteArray bytes;
    bytes.reserve(qsizetype(domains) * days * 74 + 1024);
    const QDate first = lastDay.addDays(1 - days);
    std::vector<QByteArray> dates;
    for (int d = 0; d < days; ++d) dates.push_back(ShortDate(first.addDays(d)).toLatin1() + '=');
    for (int k = 0; k < domains; ++k) {
        bytes += "[" + BenchDomain(k).toLatin1() + "]\r\n";
        for (int d = 0; d < days; ++d) {
            bytes += dates[size_t(d)];
            for (int e = 0; e < 7; ++e) {
                bytes += QByteArray::number(1000 + (k * 7 + d * 3 + e) % 9000);
                bytes += '/';
                bytes += QByteArray::number((k + d + e) % 100);
                bytes += '|';
            }
            bytes += QByteArray::number(100000 + k * 37);
            bytes += "\r\n";
        }
    }
    return bytes + "\r\n";
}

// The path of the generated history in the build tree, made when missing.
inline QString GeneratedHistory(int domains, int days, QDate lastDay) {
    const QString dir = QStringLiteral(ORVEX_BENCH_DATA_DIR);
    QDir().mkpath(dir);
    const QString path =
        dir +
        QStringLiteral("/history-%1x%2-%3.txt").arg(domains).arg(days).arg(ShortDate(lastDay));
    if (!QFileInfo::exists(path)) {
        std::printf("writing %s ...\n", qPrintable(path));
        std::fflush(stdout);
        if (!WriteFileAtomically(path, MakeHistoryBytes(domains, days, lastDay))) return {};
    }
    return path;
}

// Puts a copy of the generated history into a data directory.
inline bool InstallHistory(const QString& generated, const QString& dataDir) {
    const QString target = dataDir + QStringLiteral("/history.txt");
    QFile::remove(target);
    return QFile::copy(generated, target);
}

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    long maxRssKb = 0;  // the child's peak resident memory
};

// Runs a program with its standard output and error into files (or /dev/null), and
// measures its wall time and peak resident memory. The memory is /usr/bin/time's
// figure when it is there: a child started straight from this process (posix_spawn
// shares its memory until exec) would report this process's peak as its own.
// Without measureMemory the program is started straight from here (its time alone).
inline ChildRun RunChild(const QStringList& argv,
                         const QString& outFile = QStringLiteral("/dev/null"),
                         const QString& errFile = QStringLiteral("/dev/null"),
                         bool measureMemory = true) {
    const bool haveTime =
        measureMemory && QFileInfo(QStringLiteral("/usr/bin/time")).isExecutable();
    const QString rssFile =
        QDir::tempPath() + QStringLiteral("/orvex-bench-rss-%1").arg(::getpid());
    QStringList command = argv;
    if (haveTime)
        command = QStringList{QStringLiteral("/usr/bin/time"), QStringLiteral("-f"),
                              QStringLiteral("%M"), QStringLiteral("-o"), rssFile} +
                  argv;
    std::vector<QByteArray> words;
    for (const QString& a : command) words.push_back(QFile::encodeName(a));
    std::vector<char*> args;
    for (QByteArray& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(outFile);
    const QByteArray err = QFile::encodeName(errFile);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.maxRssKb = usage.ru_maxrss;
    if (haveTime) {
        QFile f(rssFile);
        if (f.open(QIODevice::ReadOnly)) {
            // "Command exited with non-zero status N" comes first when it did.
            const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
            run.maxRssKb = lines.last().trimmed().toLong();
        }
        f.remove();
    }
    return run;
}

inline QString Cli() { return QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"); }

}  // namespace orvex::bench
