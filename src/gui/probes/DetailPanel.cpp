#include "gui/probes/DetailPanel.h"

#include "gui/kit/UiWidgets.h"

#include "gui/kit/UiSeams.h"
#include "core/windows/Links.h"
#include "core/base/Mailbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace orvex {
namespace {

// Label83: the heading whose words name the six value columns. It keeps its caption
// as it stands, blanks included, and draws each word centred over its column, so the
// values line up with their words whatever the font.
class HeadingLabel : public QLabel {
public:
    using QLabel::QLabel;

    QStringList words() const { return text().split(u' ', Qt::SkipEmptyParts); }
    int columnWidth() const {
        int w = 0;
        for (const QString& word : words()) w = std::max(w, fontMetrics().horizontalAdvance(word));
        return w + 16;
    }
    QSize sizeHint() const override {
        return QSize(int(words().size()) * columnWidth(), QLabel::sizeHint().height());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QStringList all = words();
        const int n = int(all.size());
        for (int i = 0; i < n; ++i) {
            const int x0 = width() * i / n;
            const int x1 = width() * (i + 1) / n;
            p.drawText(QRect(x0, 0, x1 - x0, height()), Qt::AlignCenter, all[i]);
        }
    }
};

// The heading over the two rows of values, with the row captions at the left.
class DetailTable : public QWidget {
public:
    DetailTable(HeadingLabel* heading, QLabel* baiduCaption, QLabel* googleCaption,
                std::array<QLabel*, 12> values, QWidget* parent)
        : QWidget(parent), m_heading(heading), m_captions{baiduCaption, googleCaption}, m_values(values) {
        for (QLabel* l : {static_cast<QLabel*>(heading), baiduCaption, googleCaption}) l->setParent(this);
        for (QLabel* l : values) l->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const int column = std::max(valueWidth(), m_heading->columnWidth());
        return QSize(captionWidth() + 6 * column, 3 * rowHeight() + 2 * kSpacing);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void showEvent(QShowEvent*) override { place(); }

private:
    static constexpr int kSpacing = 4;

    int rowHeight() const {
        int h = m_heading->QLabel::sizeHint().height();
        for (QLabel* l : m_values) h = std::max(h, l->sizeHint().height());
        return h;
    }
    int captionWidth() const {
        return std::max(m_captions[0]->sizeHint().width(), m_captions[1]->sizeHint().width()) + 6;
    }
    int valueWidth() const {
        // Room for the widest texts a value label shows on its own.
        const QFontMetrics fm(m_values[0]->font());
        int w = 0;
        for (const QString& t : {detail_text::kFewPages, detail_text::kNoSnapshotToday, detail_text::kBaiduNotFirst,
                                 QStringLiteral("2011-12-31"), QStringLiteral("123,456,789")})
            w = std::max(w, fm.horizontalAdvance(t));
        return w + 12;
    }

    void place() {
        const int left = captionWidth();
        const int width = std::max(6, this->width() - left);
        const int rowH = rowHeight();
        m_heading->setGeometry(left, 0, width, rowH);
        m_captions[0]->setGeometry(0, rowH + kSpacing, left, rowH);
        m_captions[1]->setGeometry(0, 2 * (rowH + kSpacing), left, rowH);
        // The same column bounds as the heading's words.
        for (int i = 0; i < 6; ++i) {
            const int x0 = left + width * i / 6;
            const int x1 = left + width * (i + 1) / 6;
            m_values[std::size_t(i)]->setGeometry(x0, rowH + kSpacing, x1 - x0, rowH);
            m_values[std::size_t(i) + 6]->setGeometry(x0, 2 * (rowH + kSpacing), x1 - x0, rowH);
        }
    }

    HeadingLabel* m_heading;
    std::array<QLabel*, 2> m_captions;
    std::array<QLabel*, 12> m_values;
};

}  // namespace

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
    m_command7->installEventFilter(this);
    connect(m_command7, &QPushButton::clicked, this, &DetailPanel::startDetailQuery);

    auto* heading = new HeadingLabel(this);
    heading->setObjectName(QStringLiteral("Label83"));
    heading->setTextFormat(Qt::PlainText);
    heading->setText(QStringLiteral("今日收录    一星期收录   一月收录   所有收录   最新快照  site:首页  "));
    auto* baiduCaption = MakeLabel(QStringLiteral("Label95"), QStringLiteral("百度综合："), this);
    auto* googleCaption = MakeLabel(QStringLiteral("Label96"), QStringLiteral("谷歌综合："), this);

    const DetailState initial = DetailState::Initial(QString());
    for (DetailControl c : kDetailValueLabels) {
        QLabel* label = MakeLabel(DetailControlName(c), initial[c], this);
        label->setAlignment(Qt::AlignCenter);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        m_labels[std::size_t(c)] = label;
    }

    auto* visitSite = MakeButton(QStringLiteral("Command11"), QStringLiteral("访问此站"), this);
    auto* visitHome = MakeButton(QStringLiteral("Command15"), QStringLiteral("访问官网"), this);
    connect(visitSite, &QPushButton::clicked, this, [this] {
        UiSeams().openUrl(SiteUrl(m_addressBox ? m_addressBox->currentText() : QString()));
    });
    connect(visitHome, &QPushButton::clicked, this, [this] { UiSeams().openUrl(HomepageUrl(m_endpoints)); });

    std::array<QLabel*, 12> values{};
    for (std::size_t i = 0; i < 12; ++i) values[i] = m_labels[std::size_t(kDetailValueLabels[i])];
    auto* table = new DetailTable(heading, baiduCaption, googleCaption, values, this);

    auto* links = new QVBoxLayout;
    links->setSpacing(4);
    links->addStretch(1);
    links->addWidget(visitSite);
    links->addWidget(visitHome);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(m_command7);
    row->addWidget(table, 1);
    row->addLayout(links);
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
    return QFrame::eventFilter(watched, event);
}

void DetailPanel::pressReset() {
    for (DetailControl c : kPressResetOrder) show(c, detail_text::kNothing);
}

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
    m_command7->setEnabled(false);
    // The query takes the domain once, here; it reports back on its own thread and
    // every report is shown on the window thread in the order it was made. The query
    // thread never touches the panel itself: its calls go to the application object,
    // and the panel is looked up there, on the window thread, where it may be gone.
    auto panel = std::make_shared<QPointer<DetailPanel>>(this);
    StartDetailQuery(
        currentState(), m_endpoints,
        [panel](DetailControl c, const QString& v) {
            PostTo(QCoreApplication::instance(), [panel, c, v] {
                if (DetailPanel* p = *panel) p->show(c, v);
            });
        },
        [panel](const DetailState&) {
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
