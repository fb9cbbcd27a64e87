/*
 * Fixes the table's look and selection at construction, then, on each key press, emits the removal
 * request first and passes the same event to the base class afterwards.
 */
#include "mainwindow/QVAlbumoraTableView.h"

#include <QHeaderView>
#include <QKeyEvent>

QVAlbumoraTableView::QVAlbumoraTableView(QWidget* parent)
    : QTableView(parent)
{
    horizontalHeader()->hide();
    // Lets the single column fill the width.
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void QVAlbumoraTableView::keyPressEvent(QKeyEvent* event)
{
    if (mTag == 1 && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace))
        Q_EMIT removeRequested();
    QTableView::keyPressEvent(event);
}
