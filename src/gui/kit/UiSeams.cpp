#include "gui/kit/UiSeams.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace orvex {
namespace {

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Critical: return QMessageBox::Critical;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox* makeBox(QWidget* parent, const QString& caption, const QString& text,
                     MessageIcon icon, QMessageBox::StandardButtons buttons) {
    auto* box = new QMessageBox(toQt(icon), caption, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);  // texts may hold values cut from pages
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

class DesktopSeams final : public UiSeamsInterface {
public:
    void message(QWidget* parent, const QString& caption, const QString& text,
                 MessageIcon icon, std::function<void()> done) override {
        QMessageBox* box = makeBox(parent, caption, text, icon, QMessageBox::Ok);
        QObject::connect(box, &QMessageBox::finished, box, [done = std::move(done)](int) {
            if (done) done();
        });
        box->show();
    }
    void askOkCancel(QWidget* parent, const QString& caption, const QString& text,
                     MessageIcon icon, std::function<void(bool)> done) override {
        QMessageBox* box =
            makeBox(parent, caption, text, icon, QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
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
};

UiSeamsInterface* g_installed = nullptr;

}  // namespace

UiSeamsInterface& UiSeams() {
    static DesktopSeams desktop;
    return g_installed ? *g_installed : desktop;
}

void SetUiSeams(UiSeamsInterface* seams) { g_installed = seams; }

}  // namespace orvex
