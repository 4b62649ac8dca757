// orvex [--home DIR]: the desktop program.

#include "gui/app/Artwork.h"
#include "core/app/InstanceLock.h"
#include "gui/app/MainWindow.h"
#include "core/fetch/Fetch.h"
#include "core/probes/ProbesIniBlocked.h"
#include "core/base/Endpoints.h"
#include "core/base/Background.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace {

void printError(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

constexpr const char* kUsage = "usage: orvex [--home DIR]";

// The directory of the running executable, read before any Qt application object
// exists: a second start must end before it connects to the display.
QString programDirectory(const char* argv0) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty()) return QFileInfo(self).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

struct Options {
    std::optional<QString> home;
    QString error;   // a usage error
};

// Only --home is ours; Qt's own options (-platform, -display, ...) are left to Qt.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--home") == 0) {
            if (i + 1 >= argc) {
                options.error = QStringLiteral("orvex: --home needs a directory");
                return options;
            }
            options.home = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strncmp(argv[i], "--home=", 7) == 0) {
            options.home = QString::fromLocal8Bit(argv[i] + 7);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvex;

    const Options options = parseOptions(argc, argv);
    if (!options.error.isEmpty()) {
        printError(options.error);
        printError(QString::fromLatin1(kUsage));
        return 2;
    }
    QString dataDir = programDirectory(argv[0]);
    if (options.home) {
        if (options.home->isEmpty() || !QFileInfo(*options.home).isDir()) {
            printError(QStringLiteral("orvex: the data directory \"%1\" does not exist").arg(*options.home));
            return 1;
        }
        dataDir = *options.home;
    }
    dataDir = QDir(dataDir).absolutePath();

    // One program per data directory; a second start ends at once and says nothing.
    // When no lock file can be made at all, the program still starts: refusing would
    // look exactly like the silent end of a second start.
    InstanceLock instance(dataDir);
    switch (instance.tryAcquire()) {
        case InstanceLock::Result::Acquired: break;
        case InstanceLock::Result::HeldElsewhere: return 0;
        case InstanceLock::Result::Unavailable:
            printError(QStringLiteral("orvex: cannot make the lock file %1; not checking for another "
                                      "running program").arg(InstanceLockPath(dataDir)));
            break;
    }

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvex"));
    app.setDesktopFileName(QStringLiteral("orvex"));

    // Words Qt did not take and that are not --home DIR.
    const QStringList words = app.arguments().mid(1);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QLatin1String("--home")) {
            ++i;
        } else if (!words[i].startsWith(QLatin1String("--home="))) {
            printError(QStringLiteral("orvex: unknown argument \"%1\"").arg(words[i]));
            printError(QString::fromLatin1(kUsage));
            return 2;
        }
    }

    SetWindowThread(std::this_thread::get_id());
    const Endpoints endpoints = Endpoints::Load(dataDir);
    SetFetchTimeoutMs(endpoints.timeoutMs);
    SetFetchUserAgent(endpoints.userAgent);
    LoadBlockedSignatures(dataDir);

    InstallFontSubstitutions();
    QApplication::setFont(UiFont(9));
    QApplication::setWindowIcon(AppIcon());

    // The start-up shows the main window once per process.
    auto window = std::make_unique<MainWindow>(dataDir, endpoints);
    window->show();
    const int code = app.exec();

    // Running fetches fail at once, queued file writes finish, every thread is joined.
    ShutdownBackground();
    window.reset();
    return code;
}
