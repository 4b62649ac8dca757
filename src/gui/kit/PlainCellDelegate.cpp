#include "gui/kit/PlainCellDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace orvex {

void PlainCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                            : QPalette::Inactive;
    const bool selected = opt.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(opt.rect, opt.palette.brush(group, QPalette::Highlight));
    else if (opt.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(opt.rect, opt.backgroundBrush);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    if (!opt.text.isEmpty()) {
        const int margin =
            style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const QRect box = opt.rect.adjusted(margin, 0, -margin, 0);
        const QFontMetrics metrics(opt.font);
        const QString text = metrics.horizontalAdvance(opt.text) > box.width()
                                 ? metrics.elidedText(opt.text, Qt::ElideRight, box.width())
                                 : opt.text;
        painter->save();
        painter->setFont(opt.font);
        const QVariant foreground = m_foregroundRole ? index.data(Qt::ForegroundRole) : QVariant();
        painter->setPen(selected               ? opt.palette.color(group, QPalette::HighlightedText)
                        : foreground.isValid() ? foreground.value<QColor>()
                                               : opt.palette.color(group, QPalette::Text));
        painter->drawText(box, int(opt.displayAlignment) | Qt::TextSingleLine, text);
        painter->restore();
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor =
            opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, opt.widget);
    }
}

}  // namespace orvex
