#pragma once
// A table cell painted as the style paints it (background or selection, the text elided
// to its width, the focus frame), with its text laid out once: the style's own item
// painting lays each text out several times, which a wide or long table pays on every
// repaint while its rows come in.

#include <QStyledItemDelegate>

namespace orvex {

class PlainCellDelegate final : public QStyledItemDelegate {
public:
    // foregroundRole: the text takes the colour of the model's Qt::ForegroundRole when it
    // has one; otherwise always the palette's text colour.
    explicit PlainCellDelegate(QObject* parent, bool foregroundRole = false)
        : QStyledItemDelegate(parent), m_foregroundRole(foregroundRole) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    bool m_foregroundRole;
};

}  // namespace orvex
