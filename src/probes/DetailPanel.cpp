/*
 * Builds the panel's widgets, runs one detail query at a time and puts the values it reports into
 * the widgets. A press on the query button clears the shown values, and the click that follows
 * hands a snapshot of the texts to a background query. Reports come back as calls queued on the
 * window thread and end in show(), the one place that changes texts after construction. A last
 * queued call ends the run and emits detailQueryFinished(). Because m_running and the widgets are
 * used on the window thread alone, they need no lock.
 */
#include "probes/DetailPanel.h"

#include "app/UiSeams.h"
#include "windows/Links.h"
#include "workers/Background.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

namespace orvex {
namespace {

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Set before the text, so that a value holding tags is shown literally instead of being
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

}  // namespace

// The four widgets passed in are not reparented here, and each may be null: every later use checks
// the pointer first.
DetailPanel::DetailPanel(QComboBox* addressBox, QLabel* label17, QLineEdit* text11,
                         QLineEdit* text14, const Endpoints& endpoints, QWidget* parent)
    : QFrame(parent),
      m_addressBox(addressBox),
      m_label17(label17),
      m_text11(text11),
      m_text14(text14),
      m_endpoints(endpoints) {
    setObjectName(QStringLiteral("Frame1"));
    setFrameShape(QFrame::NoFrame);
    // Label17 shows a title cut from a page: never markup.
    if (m_label17) m_label17->setTextFormat(Qt::PlainText);

    m_command7 = MakeButton(QStringLiteral("Command7"), QStringLiteral("查询"), this);
    // The filter sees mouse events before the button does, which lets eventFilter() clear the old
    // values at the press, ahead of clicked().
    m_command7->installEventFilter(this);
    connect(m_command7, &QPushButton::clicked, this, &DetailPanel::startDetailQuery);

    auto* heading = MakeLabel(QStringLiteral("Label83"),
                              QStringLiteral("今日收录    一星期收录   一月收录   所有收录   最新快照  site:首页  "), this);
    auto* baiduCaption = MakeLabel(QStringLiteral("Label95"), QStringLiteral("百度综合："), this);
    auto* googleCaption = MakeLabel(QStringLiteral("Label96"), QStringLiteral("谷歌综合："), this);

    const DetailState initial = DetailState::Initial(QString());
    for (DetailControl c : kDetailValueLabels) {
        QLabel* label = MakeLabel(DetailControlName(c), initial[c], this);
        label->setAlignment(Qt::AlignCenter);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setMinimumWidth(60);
        // Indexed by the control's enum value, not by its place in kDetailValueLabels; show() and
        // currentState() look labels up the same way.
        m_labels[std::size_t(c)] = label;
    }

    auto* visitSite = MakeButton(QStringLiteral("Command11"), QStringLiteral("访问此站"), this);
    auto* visitHome = MakeButton(QStringLiteral("Command15"), QStringLiteral("访问官网"), this);
    connect(visitSite, &QPushButton::clicked, this, [this] {
        // The address is read at the click, so the button follows whatever the box holds then.
        UiSeams().openUrl(SiteUrl(m_addressBox ? m_addressBox->currentText() : QString()));
    });
    connect(visitHome, &QPushButton::clicked, this, [this] { UiSeams().openUrl(HomepageUrl(m_endpoints)); });

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(m_command7, 0, 0, 3, 1);
    grid->addWidget(heading, 0, 2, 1, 6);
    grid->addWidget(baiduCaption, 1, 1);
    grid->addWidget(googleCaption, 2, 1);
    // The first six entries of kDetailValueLabels form the Baidu row and the next six the Google
    // row. With i = 2, entries 2 and 8 go to rows 1 and 2 of column 4. Reordering that table moves
    // values under other headings.
    for (std::size_t i = 0; i < 6; ++i) {
        grid->addWidget(m_labels[std::size_t(kDetailValueLabels[i])], 1, int(i) + 2);
        grid->addWidget(m_labels[std::size_t(kDetailValueLabels[i + 6])], 2, int(i) + 2);
        grid->setColumnStretch(int(i) + 2, 1);
    }
    grid->addWidget(visitSite, 1, 8);
    grid->addWidget(visitHome, 2, 8);
    m_command7->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

bool DetailPanel::eventFilter(QObject* watched, QEvent* event) {
    // The reset belongs to the press, whichever button: it comes before the click that
    // the release of the left button makes, and a right-button press makes no click.
    // The second press of a double-click arrives as a double-click event.
    if (watched == m_command7 &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        m_command7->isEnabled() && !m_running) {
        pressReset();
    }
    // The press is passed on, not swallowed; otherwise the button would never go down and no click
    // would start the query.
    return QFrame::eventFilter(watched, event);
}

void DetailPanel::pressReset() {
    for (DetailControl c : kPressResetOrder) show(c, detail_text::kNothing);
}

// Starts from the texts last given to show(), then overwrites them with what the widgets hold now.
// Edits made by the user are thus included, and a control whose widget is null keeps its last
// shown text.
DetailState DetailPanel::currentState() const {
    DetailState s = m_detached;
    if (m_addressBox) s[DetailControl::Combo1] = m_addressBox->currentText();
    for (DetailControl c : kDetailValueLabels) s[c] = m_labels[std::size_t(c)]->text();
    if (m_label17) s[DetailControl::Label17] = m_label17->text();
    if (m_text11) s[DetailControl::Text11] = m_text11->text();
    if (m_text14) s[DetailControl::Text14] = m_text14->text();
    return s;
}

void DetailPanel::show(DetailControl control, const QString& text) {
    // Recorded before the widget is touched, so that currentState() can still return the text when
    // there is no widget to hold it.
    m_detached[control] = text;
    switch (control) {
    case DetailControl::Combo1:
        if (m_addressBox) m_addressBox->setEditText(text);
        break;
    case DetailControl::Label17:
        if (m_label17) m_label17->setText(text);
        break;
    case DetailControl::Text11:
        if (m_text11) m_text11->setText(text);
        break;
    case DetailControl::Text14:
        if (m_text14) m_text14->setText(text);
        break;
    default:
        if (QLabel* label = m_labels[std::size_t(control)]) label->setText(text);
        break;
    }
}

void DetailPanel::startDetailQuery() {
    if (m_running) return;
    m_running = true;
    // Together with m_running this also stops eventFilter() from clearing values that have already
    // arrived during the run.
    m_command7->setEnabled(false);
    // The query takes the domain once, here; it reports back on its own thread and
    // every report is shown on the window thread in the order it was made. The query
    // thread never touches the panel itself: its calls go to the application object,
    // and the panel is looked up there, on the window thread, where it may be gone.
    auto panel = std::make_shared<QPointer<DetailPanel>>(this);
    // The callbacks share one QPointer through the shared_ptr, so copying them on the query thread
    // copies the shared_ptr and leaves the QPointer alone.
    StartDetailQuery(
        currentState(), m_endpoints,
        [panel](DetailControl c, const QString& v) {
            PostTo(QCoreApplication::instance(), [panel, c, v] {
                if (DetailPanel* p = *panel) p->show(c, v);
            });
        },
        [panel](const DetailState&) {
            // Goes through the same queue as the values, so reports posted earlier are shown
            // before the run counts as finished. The signal comes last: a slot connected to it
            // directly finds the panel ready for another query.
            PostTo(QCoreApplication::instance(), [panel] {
                if (DetailPanel* p = *panel) {
                    p->m_running = false;
                    p->m_command7->setEnabled(true);
                    Q_EMIT p->detailQueryFinished();
                }
            });
        });
}

}  // namespace orvex
