/*
 * Copies the row's style option, strips its text and icon and has the widget's style draw what is
 * left, so a cell can paint its own content over the table's normal background.
 */
#include "views/List/QVListCellDelegate.h"

#include <QApplication>
#include <QStyle>

void QVListCellDelegate::paintBackground(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    background.features &= ~QStyleOptionViewItem::HasDisplay;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
}
