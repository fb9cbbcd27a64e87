#include "mainwindow/QVDefaultUserCell.h"

#include "core/QVImageStore.h"

#include <QApplication>
#include <QPainter>

void QVDefaultUserCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QFont font = option.font;
    font.setPointSize(kNamePointSize);
    painter->setFont(font);
    painter->setPen(selected ? Qt::white : Qt::black);
    const QRect names = nameRect(option.rect);
    const QString name
        = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, names.width());
    painter->drawText(names, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (index.data(kDefaultRole).toBool()) {
        const QRect mark = markRect(option.rect);
        // The frame's row is taller than the mark: centre it on the row, keeping its size.
        const QRect placed(mark.x(), option.rect.center().y() - mark.height() / 2, mark.width(), mark.height());
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawImage(placed,
            QVImageStore::imageStore().imageNamed(
                QStringLiteral("Default_button_image.tif"), painter->device()->devicePixelRatioF()));
    }
    painter->restore();
}
