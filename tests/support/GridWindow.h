#pragma once

// The thumbnail grid as a window of its own over a fake content pane, for tests that click, drag, open menus
// and count paints; and the points where a cell's buttons are.

#include "support/FakeContentPane.h"
#include "views/Grid/QVItemDrawClass.h"
#include "views/Grid/QVThumnailBrowserView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <optional>

namespace qvtest {

// Records the regions a widget is asked to paint.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* target) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QList<QRegion> regions;
};

class GridWindow {
public:
    // A grid whose visible area is exactly `size`, showing the pane's items, active and at rest.
    explicit GridWindow(FakeContentPane& pane, QSize size = QSize(600, 400))
        : mPane(pane)
        , grid(std::make_unique<QVThumnailBrowserView>())
    {
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setContentPane(&pane);
        grid->setFocusOnView(true);
        grid->resize(size);
        grid->show();
        grid->activateWindow();
        active = QTest::qWaitForWindowActive(grid.get());
        grid->setFocus();
        grid->updateTheFrame(true);
        grid->updateTheFrame(false);
        grid->viewport()->repaint();
    }

    QWidget* viewport() const { return grid->viewport(); }
    int scroll() const { return grid->verticalScrollBar()->value(); }
    // Grid coordinates to the viewport's.
    QPoint toViewport(const QPointF& gridPoint) const { return (gridPoint - QPointF(0, scroll())).toPoint(); }
    QPoint pictureCentre(int index) const { return toViewport(grid->pictureRectForIndex(index).center()); }

    // A viewport point of item `index` where a click meets `hit` (the overlay showing, as under the pointer).
    std::optional<QPoint> pointForHit(int index, int hit) const
    {
        struct Delegate : QVItemDrawDelegate {
            int type = -1;
            int shownAggregateType() const override { return type; }
            QImage getOriginalImageForItem(const std::shared_ptr<QVMediaItem>&) override { return {}; }
            std::shared_ptr<QVThumbnailImageReceiver> thumbnailReceiver() override { return nullptr; }
        } delegate;
        delegate.type = mPane.mAggregateInfo.value(QStringLiteral("aggr_type"), -1).toInt();
        QVItemDrawClass& drawer = grid->itemDrawer();
        const QRectF cell = grid->layoutManager().imagePositionOnScreen(static_cast<unsigned>(index));
        const QRectF picture = grid->pictureRectForIndex(index);
        const auto item = mPane.itemAtIndex(index);
        std::optional<QPoint> found;
        drawer.setGlowPreviewButton(true);
        for (int y = int(picture.top()) + 1; y < int(picture.bottom()) && !found; y += 2)
            for (int x = int(picture.left()) + 1; x < int(picture.right()) && !found; x += 2)
                if (drawer.drawStateAndControlsForItem(nullptr, item, cell, QPointF(x, y), true, delegate, true, false)
                    == hit)
                    found = toViewport(QPointF(x, y));
        drawer.setGlowPreviewButton(false);
        return found;
    }

    // A pointer move with the left button held (a drag step) or with no button.
    void move(const QPoint& at, bool leftHeld, Qt::KeyboardModifiers modifiers = {}) const
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(viewport()->mapToGlobal(at)), Qt::NoButton,
            leftHeld ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton), modifiers);
        QApplication::sendEvent(viewport(), &event);
    }

    FakeContentPane& mPane;
    std::unique_ptr<QVThumnailBrowserView> grid;
    bool active = false;
};

} // namespace qvtest
