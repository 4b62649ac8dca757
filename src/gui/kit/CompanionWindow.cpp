#include "gui/kit/CompanionWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

namespace orvex {

void SetUpCompanionWindow(QWidget* window, const QString& name, int width, int height) {
    window->setObjectName(name);
    // A dialog, not a plain window: X11 window managers read WM_TRANSIENT_FOR only from
    // dialogs (Qt sets it for them from the parent), and a transient window stays
    // above its owner and out of the task list.
    window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(width, height);
    if (QWidget* parent = window->parentWidget()) window->setWindowIcon(parent->windowIcon());
    AddCloseKeys(window);
}

QList<QKeySequence> CloseKeys() {
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // One shortcut holding a sequence twice would be ambiguous with itself and do nothing.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close)) {
        if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
    }
    return keys;
}

QShortcut* AddCloseKeys(QWidget* window, std::function<void()> close) {
    auto* shortcut = new QShortcut(window);
    shortcut->setKeys(CloseKeys());
    shortcut->setContext(window->isWindow() ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut);
    if (!close) close = [window] { window->close(); };
    QObject::connect(shortcut, &QShortcut::activated, window, std::move(close));
    return shortcut;
}

void CentreOnScreen(QWidget* window) {
    QWidget* parent = window->parentWidget();
    QScreen* screen = parent ? parent->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A window larger than the screen (a small screen at a large scale) keeps its
    // title bar and its left edge on it, where the user can reach them.
    window->move(area.left() + std::max(0, (area.width() - window->width()) / 2),
                 area.top() + std::max(0, (area.height() - window->height()) / 2));
}

}  // namespace orvex
