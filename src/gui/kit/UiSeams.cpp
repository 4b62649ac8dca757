#include "gui/kit/UiSeams.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <utility>

namespace orvex {
namespace {

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Critical:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox* makeBox(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                     QMessageBox::StandardButtons buttons) {
    auto* box = new QMessageBox(toQt(icon), caption, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);  // texts may hold values cut from pages
    // A path or a version in a message can be selected and copied.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

class DesktopSeams final : public UiSeamsInterface {
public:
    void message(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                 std::function<void()> done) override {
        QMessageBox* box = makeBox(parent, caption, text, icon, QMessageBox::Ok);
        QObject::connect(box, &QMessageBox::finished, box, [done = std::move(done)](int) {
            if (done) done();
        });
        box->show();
    }
    void askOkCancel(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                     std::function<void(bool)> done, DefaultAnswer defaultAnswer) override {
        QMessageBox* box =
            makeBox(parent, caption, text, icon, QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(defaultAnswer == DefaultAnswer::Cancel ? QMessageBox::Cancel
                                                                     : QMessageBox::Ok);
        QObject::connect(box, &QMessageBox::finished, box, [box, done = std::move(done)](int) {
            const bool ok = box->clickedButton() == box->button(QMessageBox::Ok);
            if (done) done(ok);
        });
        box->show();
    }
    bool setClipboardText(const QString& text) override {
        QClipboard* clipboard = QApplication::clipboard();
        if (!clipboard) return false;
        clipboard->clear();
        clipboard->setText(text);
        return true;
    }
    bool openUrl(const QString& url) override {
        // QDesktopServices hands the address to xdg-open as one argument, no shell.
        return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
    }
    void openFile(const QString& path, std::function<void(bool)> done) override {
        OpenWithDesktopOpener(path, std::move(done));
    }
};

UiSeamsInterface* g_installed = nullptr;

}  // namespace

UiSeamsInterface& UiSeams() {
    static DesktopSeams desktop;
    return g_installed ? *g_installed : desktop;
}

void SetUiSeams(UiSeamsInterface* seams) { g_installed = seams; }

void OpenWithDesktopOpener(const QString& path, std::function<void(bool)> done) {
    // Called once, whichever of the process's ends comes.
    auto report = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto finish = [report](bool opened) {
        if (*report) std::exchange(*report, {})(opened);
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        QTimer::singleShot(0, qApp, [finish] { finish(false); });
        return;
    }
    // Owned by the application, not by a window: it may outlive the window that asked.
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({path});
    // No pipes: a spreadsheet program that xdg-open runs in its place inherits these
    // channels and must not write into a pipe nobody reads. Its complaints go to our
    // stderr, where a user who started the program in a terminal sees them.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(process, &QProcess::finished, process,
                     [process, finish](int code, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, finish](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;  // the others end in finished()
                         finish(false);
                         process->deleteLater();
                     });
    process->start();
}

}  // namespace orvex
