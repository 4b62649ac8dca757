#include "gui/probes/DetailPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/base/Mailbox.h"
#include "core/links/Links.h"
#include "gui/kit/StateMark.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"

namespace orvex {
namespace {

// The panel's controls by what they are, with the objectName each carries.
namespace control {
constexpr char kPanel[] = "Frame1";
constexpr char kQueryButton[] = "Command7";
constexpr char kHeading[] = "Label83";
constexpr char kBaiduCaption[] = "Label95";
constexpr char kGoogleCaption[] = "Label96";
constexpr char kBaiduDay[] = "Label84";
constexpr char kBaiduWeek[] = "Label85";
constexpr char kBaiduMonth[] = "Label86";
constexpr char kBaiduAll[] = "Label87";
constexpr char kBaiduSnapshot[] = "Label88";
constexpr char kBaiduHomeFirst[] = "Label89";
constexpr char kGoogleDay[] = "Label28";
constexpr char kGoogleWeek[] = "Label56";
constexpr char kGoogleMonth[] = "Label27";
constexpr char kGoogleAll[] = "Label57";
constexpr char kGoogleSnapshot[] = "Label74";
constexpr char kGoogleHomeFirst[] = "Label94";
constexpr char kVisitSiteButton[] = "Command11";
constexpr char kVisitHomepageButton[] = "Command15";
}  // namespace control

// The value labels in the order of the panel: the Baidu row, then the Google row.
struct ValueLabel {
    DetailLabel label;
    const char* objectName;
};
constexpr std::array<ValueLabel, 12> kValueLabels = {{
    {DetailLabel::BaiduDay, control::kBaiduDay},
    {DetailLabel::BaiduWeek, control::kBaiduWeek},
    {DetailLabel::BaiduMonth, control::kBaiduMonth},
    {DetailLabel::BaiduAll, control::kBaiduAll},
    {DetailLabel::BaiduSnapshot, control::kBaiduSnapshot},
    {DetailLabel::BaiduHomeFirst, control::kBaiduHomeFirst},
    {DetailLabel::GoogleDay, control::kGoogleDay},
    {DetailLabel::GoogleWeek, control::kGoogleWeek},
    {DetailLabel::GoogleMonth, control::kGoogleMonth},
    {DetailLabel::GoogleAll, control::kGoogleAll},
    {DetailLabel::GoogleSnapshot, control::kGoogleSnapshot},
    {DetailLabel::GoogleHomeFirst, control::kGoogleHomeFirst},
}};

QString Name(const char* objectName) { return QString::fromLatin1(objectName); }

// The heading whose words name the six value columns. It keeps its caption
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
        : QWidget(parent),
          m_heading(heading),
          m_captions{baiduCaption, googleCaption},
          m_values(values) {
        for (QLabel* l : {static_cast<QLabel*>(heading), baiduCaption, googleCaption})
            l->setParent(this);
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
        for (const QString& t :
             {detail_text::kFewPages, detail_text::kNoSnapshotToday, detail_text::kBaiduNotFirst,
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

DetailPanel::DetailPanel(QComboBox* addressBox, QLabel* titleLabel, QLineEdit* baiduFirstBlock,
                         QLineEdit* googleFirstHost, const Endpoints& endpoints, QWidget* parent)
    : QFrame(parent),
      m_addressBox(addressBox),
      m_titleLabel(titleLabel),
      m_baiduFirstBlock(baiduFirstBlock),
      m_googleFirstHost(googleFirstHost),
      m_endpoints(endpoints) {
    setObjectName(Name(control::kPanel));
    setFrameShape(QFrame::NoFrame);
    // The title is cut from a page: never markup.
    if (m_titleLabel) m_titleLabel->setTextFormat(Qt::PlainText);

    m_queryButton = MakeButton(Name(control::kQueryButton), QStringLiteral("查询"), this);
    m_queryButton->installEventFilter(this);
    connect(m_queryButton, &QPushButton::clicked, this, &DetailPanel::startDetailQuery);

    auto* heading = new HeadingLabel(this);
    heading->setObjectName(Name(control::kHeading));
    heading->setTextFormat(Qt::PlainText);
    heading->setText(
        QStringLiteral("今日收录    一星期收录   一月收录   所有收录   最新快照  site:首页  "));
    auto* baiduCaption =
        MakeLabel(Name(control::kBaiduCaption), QStringLiteral("百度综合："), this);
    auto* googleCaption =
        MakeLabel(Name(control::kGoogleCaption), QStringLiteral("谷歌综合："), this);

    const DetailState initial = DetailState::Initial(QString());
    std::array<QLabel*, 12> values{};
    for (std::size_t i = 0; i < kValueLabels.size(); ++i) {
        const DetailLabel which = kValueLabels[i].label;
        auto* label = new StateLabel(initial[which], this);
        label->setObjectName(Name(kValueLabels[i].objectName));
        label->setAlignment(Qt::AlignCenter);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        m_valueLabels[std::size_t(which)] = label;
        values[i] = label;
    }

    auto* visitSite = MakeButton(Name(control::kVisitSiteButton), QStringLiteral("访问此站"), this);
    auto* visitHome =
        MakeButton(Name(control::kVisitHomepageButton), QStringLiteral("访问官网"), this);
    connect(visitSite, &QPushButton::clicked, this, [this] {
        UiSeams().openUrl(SiteUrl(m_addressBox ? m_addressBox->currentText() : QString()));
    });
    connect(visitHome, &QPushButton::clicked, this,
            [this] { UiSeams().openUrl(HomepageUrl(m_endpoints)); });

    auto* table = new DetailTable(heading, baiduCaption, googleCaption, values, this);

    auto* links = new QVBoxLayout;
    links->setSpacing(4);
    links->addStretch(1);
    links->addWidget(visitSite);
    links->addWidget(visitHome);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);
    row->addWidget(m_queryButton);
    row->addWidget(table, 1);
    row->addLayout(links);
    m_queryButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

bool DetailPanel::eventFilter(QObject* watched, QEvent* event) {
    // The reset belongs to the press, whichever button: it comes before the click that
    // the release of the left button makes, and a right-button press makes no click.
    // The second press of a double-click arrives as a double-click event.
    if (watched == m_queryButton &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        m_queryButton->isEnabled() && !m_running) {
        pressReset();
    }
    return QFrame::eventFilter(watched, event);
}

void DetailPanel::pressReset() {
    for (DetailLabel l : kPressResetOrder) show(l, detail_text::kNothing);
}

DetailState DetailPanel::currentState() const {
    DetailState s = m_unshown;
    if (m_addressBox) s[DetailLabel::Address] = m_addressBox->currentText();
    for (DetailLabel l : kDetailValueLabels) s[l] = m_valueLabels[std::size_t(l)]->text();
    if (m_titleLabel) s[DetailLabel::Title] = m_titleLabel->text();
    if (m_baiduFirstBlock) s[DetailLabel::BaiduFirstBlock] = m_baiduFirstBlock->text();
    if (m_googleFirstHost) s[DetailLabel::GoogleFirstHost] = m_googleFirstHost->text();
    return s;
}

void DetailPanel::show(DetailLabel label, const QString& text) {
    m_unshown[label] = text;
    switch (label) {
        case DetailLabel::Address:
            if (m_addressBox) m_addressBox->setEditText(text);
            break;
        case DetailLabel::Title:
            if (m_titleLabel) m_titleLabel->setText(text);
            break;
        case DetailLabel::BaiduFirstBlock:
            if (m_baiduFirstBlock) m_baiduFirstBlock->setText(text);
            break;
        case DetailLabel::GoogleFirstHost:
            if (m_googleFirstHost) m_googleFirstHost->setText(text);
            break;
        default:
            if (QLabel* value = m_valueLabels[std::size_t(label)]) value->setText(text);
            break;
    }
}

void DetailPanel::startDetailQuery() {
    if (m_running) return;
    m_running = true;
    // A disabled button loses the focus to the next control ("访问此站", where Enter
    // would open the site); it gets it back when the query ends.
    const bool hadFocus = m_queryButton->hasFocus();
    m_queryButton->setEnabled(false);
    // The query takes the domain once, here; it reports back on its own thread and
    // every report is shown on the window thread in the order it was made. The query
    // thread never touches the panel itself: its calls go to the application object,
    // and the panel is looked up there, on the window thread, where it may be gone.
    auto panel = std::make_shared<QPointer<DetailPanel>>(this);
    for (DetailLabel l : kDetailValueLabels) showStatus(l, SlotStatus{});
    showStatus(DetailLabel::Title, SlotStatus{});
    StartDetailQuery(
        currentState(), m_endpoints,
        [panel](DetailLabel l, const QString& v) {
            PostTo(QCoreApplication::instance(), [panel, l, v] {
                if (DetailPanel* p = *panel) p->show(l, v);
            });
        },
        [panel, hadFocus](DetailState final) {
            // The final texts go to the window thread with the post, where they are
            // released after the widgets took theirs.
            PostTo(QCoreApplication::instance(), [panel, hadFocus, final = std::move(final)] {
                (void) final;
                if (DetailPanel* p = *panel) {
                    p->m_running = false;
                    p->m_queryButton->setEnabled(true);
                    if (hadFocus && p->isAncestorOf(QApplication::focusWidget()))
                        p->m_queryButton->setFocus(Qt::OtherFocusReason);
                    Q_EMIT p->detailQueryFinished();
                }
            });
        },
        [panel](DetailLabel l, const SlotStatus& status) {
            PostTo(QCoreApplication::instance(), [panel, l, status] {
                if (DetailPanel* p = *panel) p->showStatus(l, status);
            });
        });
}

void DetailPanel::showStatus(DetailLabel label, const SlotStatus& status) {
    // A value whose page could not be read keeps its not-found text and looks as an
    // overview slot does in that case; its tooltip says why.
    if (label == DetailLabel::Title) {
        if (m_titleLabel)
            m_titleLabel->setToolTip(StateIsPlain(status) ? QString() : status.reason);
        return;
    }
    if (StateLabel* value = m_valueLabels[std::size_t(label)]) value->setStatus(status);
}

}  // namespace orvex
