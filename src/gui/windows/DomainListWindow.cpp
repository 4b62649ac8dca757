#include "gui/windows/DomainListWindow.h"

#include "gui/kit/UiWidgets.h"

#include "gui/kit/UiSeams.h"
#include "core/windows/DomainList.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

#include <atomic>

namespace orvex {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 400;
constexpr int kBannerHeight = 40;

// Only the first opening in a run stays on top of every other window.
std::atomic<bool> g_topmostDone{false};

QPixmap drawBanner(QSize size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient wash(0, 0, size.width(), size.height());
    wash.setColorAt(0.0, QColor(0xe3, 0xee, 0xfa));
    wash.setColorAt(1.0, QColor(0xc9, 0xdc, 0xf3));
    p.fillRect(pixmap.rect(), wash);
    p.setPen(QColor(0x8f, 0xb3, 0xdd));
    p.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
    return pixmap;
}

// Runs fn on the window thread while the window still exists. The call goes to the
// application object, which outlives every window, and the guard (made on the window
// thread) is looked at only there: a window closed in the meantime is a null
// pointer, not a dangling one.
void postToWindow(const QPointer<QWidget>& guard, std::function<void()> fn) {
    PostTo(QCoreApplication::instance(), [guard, fn = std::move(fn)] {
        if (guard) fn();
    });
}

}  // namespace

void DomainListWindow::ResetTopmostForTesting() {
    g_topmostDone = false;
}

DomainListWindow::DomainListWindow(const QString& dataDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dataDir(dataDir) {
    SetUpCompanionWindow(this, QStringLiteral("Form3"), kWidth, kHeight);
    setWindowTitle(QStringLiteral("Orvex站长工具箱"));

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setGeometry(0, 0, kWidth, kBannerHeight);
    m_picture->setPixmap(drawBanner(m_picture->size()));

    auto* hint = new QLabel(QStringLiteral("设置常用域名，一行一个，字母小写。"), m_picture);
    hint->setObjectName(QStringLiteral("Label1"));
    hint->setGeometry(12, 0, kWidth - 24, kBannerHeight);
    hint->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    QFont editorFont = m_text->font();
    editorFont.setPointSize(12);
    editorFont.setBold(true);
    m_text->setFont(editorFont);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setGeometry(12, kBannerHeight + 10, kWidth - 24, kHeight - kBannerHeight - 10 - 58);
    // Until the stored list is in, an edit or a save would work on a blank editor.
    m_text->setReadOnly(true);

    m_save = new QPushButton(QStringLiteral("保 存 域 名  (不带http://)"), this);
    m_save->setObjectName(QStringLiteral("Command1"));
    m_save->setGeometry(12, kHeight - 46, kWidth - 24, 34);
    m_save->setEnabled(false);
    connect(m_save, &QPushButton::clicked, this, &DomainListWindow::save);

    // The load, in its order: topmost on the first opening of the run, centred, the list.
    if (!g_topmostDone.exchange(true)) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    CentreOnScreen(this);
    RunSerial([this, guard = QPointer<QWidget>(this), dir = m_dataDir] {
        const QString value = ReadDomainListValue(dir);
        postToWindow(guard, [this, value] { showStoredValue(value); });
    });
}

void DomainListWindow::closeEvent(QCloseEvent* event) {
    // A save in flight ends with saved() and the close; closing first would leave the
    // main window's address list without the list just written.
    if (m_saving) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void DomainListWindow::showStoredValue(const QString& value) {
    m_text->setPlainText(EditorTextForValue(value));
    m_text->setReadOnly(false);
    m_save->setEnabled(true);
    m_loaded = true;
}

void DomainListWindow::save() {
    if (!m_loaded || m_saving) return;
    // The editor's lines are blocks; written out with CR LF, as the stored form expects.
    QString text = m_text->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    const std::optional<QString> value = JoinEditorText(text);
    if (!value) {
        UiSeams().message(this, QStringLiteral("Orvex站长工具箱"), QStringLiteral("地址不能为空"),
                          MessageIcon::None);
        return;
    }
    m_saving = true;
    m_save->setEnabled(false);
    m_text->setReadOnly(true);
    // A failed write is not reported: the reload that saved() brings shows what the
    // file still holds.
    RunSerial([this, guard = QPointer<QWidget>(this), dir = m_dataDir, joined = *value] {
        WriteDomainListValue(dir, joined);
        postToWindow(guard, [this] {
            m_saving = false;
            Q_EMIT saved();
            close();
        });
    });
}

}  // namespace orvex
