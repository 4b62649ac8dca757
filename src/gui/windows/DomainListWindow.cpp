#include "gui/windows/DomainListWindow.h"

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

#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/base/MessageLanguage.h"
#include "core/domains/DomainList.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"

namespace orvex {
namespace {

// The window's controls by what they are, with the objectName each carries.
namespace control {
constexpr char kWindow[] = "Form3";
constexpr char kBanner[] = "Picture1";
constexpr char kHint[] = "Label1";
constexpr char kEditor[] = "Text1";
constexpr char kSaveButton[] = "Command1";
}  // namespace control

QString Name(const char* objectName) { return QString::fromLatin1(objectName); }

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

void DomainListWindow::ResetTopmostForTesting() { g_topmostDone = false; }

DomainListWindow::DomainListWindow(const QString& dataDir, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dataDir(dataDir) {
    SetUpCompanionWindow(this, Name(control::kWindow), kWidth, kHeight);
    setWindowTitle(kProgramTitle);

    m_banner = new QLabel(this);
    m_banner->setObjectName(Name(control::kBanner));
    m_banner->setGeometry(0, 0, kWidth, kBannerHeight);
    m_banner->setPixmap(drawBanner(m_banner->size()));

    QLabel* hint = MakeLabel(Name(control::kHint),
                             QStringLiteral("设置常用域名，一行一个，字母小写。"), m_banner);
    hint->setGeometry(12, 0, kWidth - 24, kBannerHeight);
    hint->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(Name(control::kEditor));
    QFont editorFont = m_editor->font();
    editorFont.setPointSize(12);
    editorFont.setBold(true);
    m_editor->setFont(editorFont);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setGeometry(12, kBannerHeight + 10, kWidth - 24, kHeight - kBannerHeight - 10 - 58);
    // Until the stored list is in, an edit or a save would work on a blank editor.
    m_editor->setReadOnly(true);
    // Enter is a line break in the list; Tab goes on to the save button.
    m_editor->setTabChangesFocus(true);
    m_editor->setFocus();

    m_saveButton =
        MakeButton(Name(control::kSaveButton), QStringLiteral("保 存 域 名  (不带http://)"), this);
    m_saveButton->setGeometry(12, kHeight - 46, kWidth - 24, 34);
    m_saveButton->setEnabled(false);
    m_saveButton->setAutoDefault(true);  // Enter on the focused button saves, as Space does
    connect(m_saveButton, &QPushButton::clicked, this, &DomainListWindow::save);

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
    m_editor->setPlainText(EditorTextForValue(value));
    m_editor->setReadOnly(false);
    m_saveButton->setEnabled(true);
    m_loaded = true;
}

void DomainListWindow::save() {
    if (!m_loaded || m_saving) return;
    // The editor's lines are blocks; written out with CR LF, as the stored form expects.
    QString text = m_editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    const std::optional<QString> value = JoinEditorText(text);
    if (!value) {
        UiSeams().message(this, kProgramTitle, Message("地址不能为空"), MessageIcon::None);
        return;
    }
    m_saving = true;
    m_saveButton->setEnabled(false);
    m_editor->setReadOnly(true);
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
