#pragma once

#include <QString>
#include <Qt>

// One column of the list view as the content pane sets it up. The identifier names the column (and is its header
// text unless a title is given); the cell kind picks how its cells are drawn. Widths are in points.
struct QVListColumn {
    // How the column's cells are drawn.
    enum Cell : int {
        kTextCell = 0, // the value as text
        kControlsCell = 1, // the item's marks ("State Controls")
        kTextImageCell = 2, // the title with the Download / Cancel button ("Name")
        kRatingCell = 3, // the value 0-5 as stars
        kProgressCell = 4 // the value 0.0-1.0 as a bar
    };

    QString identifier;
    QString title; // header text; the identifier when empty
    int width = 150;
    int minWidth = 65;
    int maxWidth = 250;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Cell cell = kTextCell;
    bool editable = false;
    // The cells' font (size in points, which are the list's pixels); an empty family keeps the list's own font.
    QString fontFamily;
    double fontPointSize = 0.0;

    QString headerTitle() const { return title.isEmpty() ? identifier : title; }
};
