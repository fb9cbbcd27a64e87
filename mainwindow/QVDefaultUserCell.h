#pragma once

#include <QRect>
#include <QStyledItemDelegate>

// Draws a row of the account sheet's table: the profile's name, tail-truncated, white on the selected row and
// black elsewhere, with the default mark ("Default_button_image.tif") before the default profile's name. The
// row's model gives the name as its display text and whether it is the default under kDefaultRole. Main thread.
class QVDefaultUserCell : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kDefaultRole = Qt::UserRole + 1;
    static constexpr int kNamePointSize = 12;
    static constexpr int kInset = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the name and the mark go in a cell's frame.
    static QRect nameRect(const QRect& frame)
    {
        return { frame.x() + 16, frame.y(), frame.width() - 10, frame.height() };
    }
    static QRect markRect(const QRect& frame) { return { frame.x(), frame.y() + 2, 11, 11 }; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
