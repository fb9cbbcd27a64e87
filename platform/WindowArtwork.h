#pragma once

#include <QHash>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// The program's chrome and small icons, drawn in code from one palette and found by the image names the windows
// use. Each piece draws in logical coordinates into a box of its natural size, so it is as crisp at 2x as at 1x.
// Larger pictures (the application icon, the thumbnail placeholders) are SVG files in the resources instead.
// Immutable once built; any thread. The engine's image store (core/QVImageStore) serves them by name.
class WindowArtwork {
public:
    using Draw = std::function<void(QPainter&, const QSizeF&)>;
    struct Piece {
        QSize size; // the natural size, in points
        Draw draw;
    };

    static const QHash<QString, Piece>& pieces();
    // Names that show another image under a second name (the bundle's icon is the application icon...).
    static const QHash<QString, QString>& aliases();
};
