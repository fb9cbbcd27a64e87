#pragma once

#include <QStyledItemDelegate>

// What the list's own cells share: the row's background and selection drawn as the table draws them, without the
// value's text, before a cell draws its own content. Main thread (painting).
class QVListCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void paintBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
};
