#include "mainwindow/SmartFolders/QVBox.h"

#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

QVBox::QVBox(QWidget* parent)
    : QWidget(parent)
    , mLayout(new QVBoxLayout(this))
{
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void QVBox::addRow(QWidget* view)
{
    if (!view || mRows.contains(view))
        return;
    appendRow(view);
    updateHeight();
}

void QVBox::removeRow(QWidget* view)
{
    if (!mRows.contains(view))
        return;
    takeRow(view);
    updateHeight();
}

void QVBox::removeAllRows()
{
    const QList<QWidget*> rows = mRows;
    for (QWidget* view : rows)
        takeRow(view);
    updateHeight();
}

void QVBox::replaceRows(const QList<QWidget*>& views)
{
    const QList<QWidget*> rows = mRows;
    for (QWidget* view : rows) {
        if (!views.contains(view))
            takeRow(view);
    }
    mRows.clear();
    for (QWidget* view : views) {
        mLayout->removeWidget(view); // a kept row goes to its new place
        appendRow(view);
    }
    updateHeight();
}

void QVBox::increaseHeight(int delta)
{
    mExtraHeight += delta;
    updateHeight();
}

void QVBox::appendRow(QWidget* view)
{
    if (mRowHeight == 0)
        mRowHeight = view->sizeHint().height();
    view->setFixedHeight(mRowHeight);
    mRows.append(view);
    mLayout->addWidget(view);
    view->show();
}

void QVBox::takeRow(QWidget* view)
{
    mRows.removeOne(view);
    mLayout->removeWidget(view);
    view->hide(); // stays a child until its row deletes it: a "-" button may be removing its own row
}

void QVBox::updateHeight()
{
    const int rows = std::max<int>(1, static_cast<int>(mRows.size()));
    setFixedHeight(std::max(0, rows * mRowHeight + mExtraHeight));
    // The sheet grows or shrinks at its bottom now, not at the next event loop pass, so that it never shows a row
    // cut off; its width stays as the user left it.
    if (QWidget* top = window(); top != this && top->layout()) {
        top->layout()->activate();
        top->resize(top->width(), top->sizeHint().height());
    }
}
