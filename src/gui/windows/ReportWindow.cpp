#include "gui/windows/ReportWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

#include "core/base/DateText.h"
#include "core/base/MessageLanguage.h"
#include "core/report/ReportText.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"

namespace orvex {
namespace {

// The window's controls by what they are, with the objectName each carries.
namespace control {
constexpr char kWindow[] = "Form2";
constexpr char kBackdrop[] = "Picture1";
constexpr char kCaption[] = "Label1";
constexpr char kReport[] = "Text1";
constexpr char kCopyButton[] = "Command1";
}  // namespace control

QString Name(const char* objectName) { return QString::fromLatin1(objectName); }

constexpr int kWidth = 460;
constexpr int kHeight = 430;

// The window's background: a pale blue wash with a few soft bands, drawn here so the
// program carries no picture files.
QPixmap drawBackdrop(QSize size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wash(0, 0, 0, size.height());
    wash.setColorAt(0.0, QColor(0xd8, 0xe8, 0xf8));
    wash.setColorAt(0.18, QColor(0xf4, 0xf8, 0xfd));
    wash.setColorAt(1.0, QColor(0xe6, 0xef, 0xf9));
    p.fillRect(pixmap.rect(), wash);
    for (int i = 0; i < 3; ++i) {
        QPainterPath band;
        const qreal y = 26 + i * 9;
        band.moveTo(0, y);
        band.cubicTo(size.width() * 0.35, y - 18, size.width() * 0.65, y + 22, size.width(), y - 4);
        band.lineTo(size.width(), y + 6);
        band.cubicTo(size.width() * 0.65, y + 30, size.width() * 0.35, y - 8, 0, y + 8);
        band.closeSubpath();
        p.fillPath(band, QColor(0x5b, 0x8f, 0xd0, 28 - i * 6));
    }
    p.setPen(QColor(0x9d, 0xbc, 0xe0));
    p.drawLine(12, 44, size.width() - 12, 44);
    return pixmap;
}

}  // namespace

ReportWindow::ReportWindow(const QString& domain, const SiteMetrics& metrics, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    SetUpCompanionWindow(this, Name(control::kWindow), kWidth, kHeight);

    m_backdrop = new QLabel(this);
    m_backdrop->setObjectName(Name(control::kBackdrop));
    m_backdrop->setGeometry(0, 0, kWidth, kHeight);
    m_backdrop->setPixmap(drawBackdrop(size()));

    // Plain text: the address text is whatever was typed.
    m_caption = MakeLabel(Name(control::kCaption), QString(), m_backdrop);
    m_caption->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setBold(true);
    QFont captionFont = bold;
    captionFont.setPointSizeF(captionFont.pointSizeF() * 1.25);
    m_caption->setFont(captionFont);

    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(Name(control::kReport));
    // The report lines up its "反链" columns with blanks, which only a fixed-width face
    // shows as columns.
    QFont report = bold;
    report.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"),
                        QStringLiteral("WenQuanYi Zen Hei Mono"), QStringLiteral("monospace")});
    report.setStyleHint(QFont::TypeWriter);
    m_report->setFont(report);
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_report->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_report->setGeometry(16, 54, kWidth - 32, kHeight - 54 - 62);
    // Tab leaves the report for the button instead of typing a tab into it.
    m_report->setTabChangesFocus(true);

    m_copyButton = MakeButton(Name(control::kCopyButton), QStringLiteral("复 制 结 果"), this);
    m_copyButton->setFont(bold);
    m_copyButton->setGeometry((kWidth - 160) / 2, kHeight - 48, 160, 34);
    m_copyButton->setAutoDefault(true);  // Enter on the focused button copies, as Space does
    connect(m_copyButton, &QPushButton::clicked, this, &ReportWindow::copyResult);
    // The window opens on its one action.
    m_copyButton->setFocus();

    // The load: the window's caption and the one on its picture name the address text as
    // it is now, then the report.
    const QString caption = QStringLiteral("复制") + domain + QStringLiteral("结果");
    setWindowTitle(caption);
    m_caption->setText(caption);
    m_caption->adjustSize();
    m_caption->move((kWidth - m_caption->width()) / 2, (44 - m_caption->height()) / 2);
    CentreOnScreen(this);
    m_report->clear();
    m_report->setPlainText(BuildReportText(domain, metrics, Now()));
}

QString ReportWindow::editorText() const {
    // The document keeps each line as a block; the raw text keeps every character of
    // the values (no-break spaces included) and separates blocks with U+2029.
    QString text = m_report->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void ReportWindow::copyResult() {
    if (UiSeams().setClipboardText(editorText())) {
        UiSeams().message(this, kProgramTitle, Message("复制成功"), MessageIcon::None);
    } else {
        // Another program may hold the clipboard for a moment; saying so beats a
        // "复制成功" that is not true, and the user can simply press the button again.
        UiSeams().message(this, kProgramTitle,
                          Message("复制失败，剪贴板暂时无法写入，请稍后再试。"),
                          MessageIcon::Warning);
    }
}

}  // namespace orvex
