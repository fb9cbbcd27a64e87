#pragma once

#include "views/List/QVListCellDelegate.h"
#include "views/List/QVListCellMark.h"

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class QTextLayout;

class QVContentPane;
class QVListViewClass;
class QVMediaItem;

// The "Name" column: the item's title, a missing-file alert for a downloaded item whose file is gone, and for an
// item not downloaded a Download / Cancel button. The button has no tracking of its own: the list stores each
// click point in the pane, and the cell acts when the stored point lies in a row's button (see actOnStoredPoint).
// Main thread.
class QVTextImageCell : public QVListCellDelegate {
    Q_OBJECT

public:
    static constexpr qreal kButtonRoom = 80.0;
    static constexpr qreal kAlertRoom = 20.0;

    // Where the cell's parts go in a frame.
    struct Layout {
        QRectF titleRect;
        bool hasAlert = false; // a downloaded item's file is gone
        QRectF alertRect;
        bool hasButton = false; // items not downloaded
        QRectF buttonRect;
        QString buttonText; // "Download" or "Cancel", not localised
        QPointF buttonTextOrigin;
        bool networkBreak = false;
        QRectF networkBreakRect;
    };

    QVTextImageCell(QVContentPane& pane, QVListViewClass& list);

    static Layout layoutFor(int state, bool fileExists, bool networkPresent, const QRectF& frame);

    // The click stored in the pane acts on this row when it lies in the row's button: a Download starts the
    // download, a Cancel cancels it; the stored point is cleared then, so a click acts once. Nothing while the
    // network is absent (the point stays, to act once it returns). True when it acted.
    bool actOnStoredPoint(int row, const QRectF& frame);
    // Whether the stored click lies in this row's button, acting on nothing.
    bool storedPointInButton(int row, const QRectF& frame) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A row's title shaped and laid out for its width, kept while its text, width and font hold: a repaint draws
    // it without shaping it again.
    struct ShapedTitle {
        QString title;
        qreal width = 0;
        QFont font;
        int dpi = 0;
        std::shared_ptr<QTextLayout> layout; // one line, at the origin
    };
    static constexpr int kMaxShapedTitles = 512; // a few pages of rows; past it the kept titles go

    const ShapedTitle& shapedTitle(const QVMediaItem* item, const QString& title, qreal width, const QFont& font,
        const QPaintDevice* device) const;

    QVContentPane& mPane;
    QVListViewClass& mList;
    mutable QHash<const QVMediaItem*, ShapedTitle> mShapedTitles;
};
