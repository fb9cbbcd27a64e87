/*
 * Swaps item views in and out of one pane by moving them between parents. Unless the same view and
 * strip are already up, showView() runs clear() first, which takes out what was on show, and then
 * lays the new view straight into the holder or into the strip container's slot. The strip
 * container itself moves between the keeper and the holder, and its parent tells isStripShown()
 * which arrangement is up.
 */
#include "mainwindow/QVContentViewHolder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QVContentViewHolder::QVContentViewHolder(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ContentCarrier"));
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);

    // In no layout and hidden for good: what is parented here is hidden with it, yet still owned
    // by the holder and destroyed with it.
    mKeeper = new QWidget(this);
    mKeeper->setObjectName(QStringLiteral("ContentKeeper"));
    mKeeper->hide();

    mStripContainer = new QWidget(mKeeper);
    mStripContainer->setObjectName(QStringLiteral("StripContainer"));
    auto* stripLayout = new QVBoxLayout(mStripContainer);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    mStripViewSlot = new QVBoxLayout;
    mStripViewSlot->setContentsMargins(0, 0, 0, 0);
    stripLayout->addLayout(mStripViewSlot, 1);
    mStripBand = new QWidget(mStripContainer);
    mStripBand->setObjectName(QStringLiteral("StripBand"));
    mStripBand->setFixedHeight(kStripHeight);
    auto* bandLayout = new QHBoxLayout(mStripBand);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(mStripBand);
}

bool QVContentViewHolder::isStripShown() const
{
    return mStripContainer->parentWidget() == this && mStripContainer->isVisibleTo(this);
}

void QVContentViewHolder::takeOut(QWidget* view)
{
    if (view == nullptr)
        return;
    // A marked view leaves without a parent, so destroying the holder does not delete it.
    if (view->property(kNotKeptProperty).toBool()) {
        view->hide();
        view->setParent(nullptr);
        return;
    }
    view->hide();
    view->setParent(mKeeper);
}

void QVContentViewHolder::clear()
{
    // A view that has moved on (into a split view) since it was shown here is no longer ours to take out.
    if (mCurrent && (mCurrent->parentWidget() == this || mCurrent->parentWidget() == mStripContainer))
        takeOut(mCurrent);
    mCurrent = nullptr;
    if (mStrip && mStrip->parentWidget() == mStripBand)
        takeOut(mStrip);
    mStrip = nullptr;
    if (mStripContainer->parentWidget() == this) {
        mLayout->removeWidget(mStripContainer);
        mStripContainer->hide();
        mStripContainer->setParent(mKeeper);
    }
}

void QVContentViewHolder::showView(QWidget* view, QWidget* strip)
{
    // The last test covers a strip destroyed elsewhere: mStrip is then null and equals a null
    // strip, but the container is still up and has to go.
    if (mCurrent != view || mStrip != strip || (strip != nullptr) != isStripShown())
        clear();
    else
        return;
    mCurrent = view;
    mStrip = strip;
    if (view == nullptr)
        return;
    if (strip != nullptr) {
        // The slot's layout belongs to the strip container, so adding the view makes the container
        // its parent, which clear() checks for.
        mStripViewSlot->addWidget(view);
        mStripBand->layout()->addWidget(strip);
        strip->show();
        mStripContainer->setParent(this);
        mLayout->addWidget(mStripContainer);
        mStripContainer->show();
    } else {
        view->setParent(this);
        mLayout->addWidget(view);
    }
    // takeOut() hid a kept view explicitly, and a new parent alone does not show it again.
    view->show();
}
