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
    // A little air between the table's edge and the mark.
    const QRect frame = option.rect.adjusted(kInset, 0, 0, 0);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QFont font = option.font;
    font.setPixelSize(kNamePointSize); // the size is given in the source platform's points, which are pixels
    painter->setFont(font);
    painter->setPen(selected ? Qt::white : Qt::black);
    const QRect names = nameRect(frame);
    const QString name
        = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, names.width());
    painter->drawText(names, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (index.data(kDefaultRole).toBool()) {
        // The row is taller than the mark: the mark keeps its size and sits on the row's middle.
        const QRect mark = markRect(frame);
        const QRect placed(mark.x(), frame.center().y() - mark.height() / 2 + 1, mark.width(), mark.height());
        painter->setRenderHint(QPainter::Antialiasing);
        if (selected) {
            // The mark's colour is the highlight's: a white disc keeps it readable there.
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::white);
            painter->drawEllipse(QRectF(placed).adjusted(-1.5, -1.5, 1.5, 1.5));
        }
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawImage(placed,
            QVImageStore::imageStore().imageNamed(
                QStringLiteral("Default_button_image.tif"), painter->device()->devicePixelRatioF()));
    }
    painter->restore();
}
