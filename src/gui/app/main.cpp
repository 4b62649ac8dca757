// orvex [--home DIR] [--help] [--version]: the desktop program.

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "core/app/DataDirectory.h"
#include "core/app/InstanceLock.h"
#include "core/app/OrderlyStop.h"
#include "core/base/BackgroundThreads.h"
#include "core/base/Endpoints.h"
#include "core/base/MessageLanguage.h"
#include "core/base/StopSignals.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/HostPace.h"
#include "core/probes/ProbesIni.h"
#include "gui/app/Artwork.h"
#include "gui/app/FontWarmUp.h"
#include "gui/app/MainWindow.h"
#include "gui/app/QtTranslations.h"
#include "gui/app/SecondStart.h"

namespace {

using orvex::Message;

void printError(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void printOut(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

QString usage() {
    return Message("usage: %1").arg(QStringLiteral("orvex [--home DIR] [--help] [--version]"));
}

QString help() {
    return Message("usage: %1")
               .arg(QStringLiteral("orvex [--home DIR] [--help] [--version] [QT OPTIONS]")) +
           u'\n' +
           Message(
               "%1, the webmaster's toolbox: how the search engines (Baidu, Google, Bing,\n"
               "360 and more) and rating services see one web site (indexed pages, backlinks,\n"
               "ratings), with batch runs over a domain list, a daily history, the detail\n"
               "query and the Baidu weight.\n"
               "\n"
               "  --home DIR   keep config.ini, history.txt and endpoints.ini in DIR (made when\n"
               "               missing); by default the program's own directory when it may write\n"
               "               there and is not installed (a build tree, an unpacked copy), else\n"
               "               $XDG_DATA_HOME/orvex (~/.local/share/orvex)\n"
               "  --help       show this help and exit\n"
               "  --version    show the name and version and exit\n"
               "\n"
               "One window runs per data directory: a second start with the same one brings the\n"
               "running window to the front and ends.\n"
               "\n"
               "It needs a desktop session (DISPLAY or WAYLAND_DISPLAY); Qt's own options such as\n"
               "-platform NAME are passed to Qt. Without a display: orvex-cli --help.\n")
               .arg(QStringLiteral("Orvex站长工具箱"));
}

struct Options {
    std::optional<QString> home;
    bool help = false;
    bool version = false;
    bool platformGiven = false;  // Qt's -platform NAME or -display DISPLAY
    QString error;               // a usage error
};

// --home, --help and --version are ours; Qt's own options (-platform, -display, ...) are
// left to Qt, which takes them when the application object is made.
Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            options.help = true;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            options.version = true;
        } else if (std::strcmp(argv[i], "-platform") == 0 ||
                   std::strcmp(argv[i], "--platform") == 0 ||
                   std::strcmp(argv[i], "-display") == 0 ||
                   std::strcmp(argv[i], "--display") == 0) {
            options.platformGiven = options.platformGiven || i + 1 < argc;
        } else if (std::strcmp(argv[i], "--home") == 0) {
            if (i + 1 >= argc) {
                options.error = Message("orvex: --home needs a directory");
                return options;
            }
            options.home = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strncmp(argv[i], "--home=", 7) == 0) {
            options.home = QString::fromLocal8Bit(argv[i] + 7);
        }
    }
    return options;
}

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt aborts when it finds no display to connect to; say it in one line instead. A
// platform or display that Qt was told of (QT_QPA_PLATFORM, -platform, -display) is
// Qt's to check.
bool displayAvailable(const Options& options) {
    return options.platformGiven || environmentSet("QT_QPA_PLATFORM") ||
           environmentSet("DISPLAY") || environmentSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvex;

    // The terminal's messages follow the locale from the first word on, before the
    // application object exists.
    LoadMessageTranslations();
    const Options options = parseOptions(argc, argv);
    if (options.help) {
        printOut(help());
        return 0;
    }
    if (options.version) {
        printOut(QStringLiteral("orvex " ORVEX_VERSION "\n"));
        return 0;
    }
    if (!options.error.isEmpty()) {
        printError(options.error);
        printError(usage());
        return 2;
    }
    if (!displayAvailable(options)) {
        printError(
            Message("orvex: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
                    "not set); start it in a desktop session, or use orvex-cli"));
        return 1;
    }
    // A stop signal never ends the program inside the rewrite of a file; once the
    // window runs it ends it as a confirmed close does (below).
    InstallStopSignals();
    const DataDirectoryChoice data = ChooseDataDirectory(ProgramDirectory(argv[0]), options.home);
    if (!data.ok()) {
        printError(Message("orvex: %1").arg(data.error));
        if (!data.usageError) return 1;
        printError(usage());
        return 2;
    }
    const QString dataDir = data.path;

    // One window per data directory. A second start hands over to the running window,
    // which comes to the front, and ends. When no lock file can be made at all, the
    // program still starts: refusing would leave the user without any window.
    InstanceLock instance(dataDir);
    bool holdsWindowLock = false;
    switch (instance.tryAcquire()) {
        case InstanceLock::Result::Acquired:
            holdsWindowLock = true;
            break;
        case InstanceLock::Result::HeldElsewhere: {
            QCoreApplication handOver(argc, argv);  // no display needed to knock
            return HandOverToRunningWindow(dataDir);
        }
        case InstanceLock::Result::Unavailable:
            printError(Message("orvex: cannot make the lock file %1; not checking for another "
                               "running program")
                           .arg(InstanceLockPath(dataDir)));
            break;
    }

    // fontconfig reads its configuration while the application object and the settings
    // are made; the window waits for it before its first text.
    FontWarmUp fontWarmUp;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvex"));
    // The name of the installed .desktop entry, so that a desktop matches window and entry.
    app.setDesktopFileName(QStringLiteral(ORVEX_APP_ID));
    // Qt's own texts (the standard buttons "确定", "取消") in the interface's language;
    // the program's messages in the locale's.
    InstallQtTranslations(app);
    InstallMessageTranslations(app);

    // Words Qt did not take and that are not --home DIR.
    const QStringList words = app.arguments().mid(1);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == QLatin1String("--home")) {
            ++i;
        } else if (!words[i].startsWith(QLatin1String("--home="))) {
            printError(Message("orvex: unknown argument \"%1\"").arg(words[i]));
            printError(usage());
            return 2;
        }
    }

    SetWindowThread(std::this_thread::get_id());
    std::optional<FileError> endpointsProblem;
    const Endpoints endpoints = Endpoints::Load(dataDir, &endpointsProblem);
    SetFetchTimeoutMs(endpoints.timeoutMs);
    SetFetchUserAgent(endpoints.userAgent);
    InstallHostPolicy(endpoints);
    const QStringList probeProblems = LoadProbesIni(dataDir);

    // The fonts from here on: fontconfig is set up by then.
    fontWarmUp.finish();
    InstallFontSubstitutions();
    QApplication::setFont(UiFont(9));
    QApplication::setWindowIcon(AppIcon());

    // A second start on this data directory knocks here and the window comes forward.
    QPointer<QWidget> shown;
    auto raiseServer = std::make_unique<WindowRaiseServer>(dataDir, [&shown] {
        printError(Message("orvex: a second start asked for this window; brought it to the front"));
        BringToFront(shown);
    });
    QString noSocket;
    if (!raiseServer->listen(holdsWindowLock, &noSocket))
        printError(Message("orvex: a second start will not reach this window: %1").arg(noSocket));

    // The start-up shows the main window once per process.
    auto window = std::make_unique<MainWindow>(dataDir, endpoints);
    shown = window.get();
    window->show();
    QStringList startProblems = probeProblems;
    // The window runs with the built-in hosts then; say why the file was not used.
    if (endpointsProblem) startProblems.prepend(endpointsProblem->localMessage());
    window->reportStartProblems(startProblems);
    // SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in the terminal) end the
    // program as the exit question answered with OK does, without asking.
    StopSignalWatcher stopWatcher([&window](int) {
        if (window) window->exitWithoutQuestion();
    });
    const int code = app.exec();

    // Running fetches fail at once, queued file writes finish, every thread is joined.
    ShutdownBackground();
    window.reset();
    if (const int signal = StopSignalReceived()) {
        printError(OrderlyStopReport(QStringLiteral("orvex"), signal));
        raiseServer.reset();  // its socket file goes with it
        EndByStopSignal(signal);
    }
    return code;
}
