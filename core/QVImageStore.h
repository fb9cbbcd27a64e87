#pragma once

#include <QBrush>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <mutex>

// The application's images, found by the names the windows and the engine use. A name is looked up as given
// first ("download_alert.png" and "download_alert.tif" are two pictures), then by its base name without the
// extension ("scrollBar_enable_top" is "scrollBar_enable_top.tif", "loading1.gif" is "loading1"). The pictures
// come from the artwork drawn in code and from the SVG files in the resources' "images" folder, named by the
// image name plus ".svg". A name nothing answers logs once and gives a small magenta-and-black square, so a gap
// shows on screen.
//
// Images are QImages (any thread may ask: thumbnails are made on workers); each (name, pixel ratio) is made once
// and the same image is returned afterwards, so callers may recognise it by its cache key. Guarded by mLock.
class QVImageStore {
public:
    static QVImageStore& imageStore();

    QVImageStore(const QVImageStore&) = delete;
    QVImageStore& operator=(const QVImageStore&) = delete;

    // The picture at its natural size in points, rendered for the device pixel ratio (2 for a HiDPI screen).
    QImage imageNamed(const QString& name, qreal devicePixelRatio = 1.0);
    // The natural size in points; invalid when no picture has the name.
    QSize naturalSize(const QString& name);
    bool hasImageNamed(const QString& name);
    // Every name the store can draw, sorted (for the contact sheet and the checks).
    QStringList names();

    // The square shown for a name nothing answers.
    static QImage missingImage();

    // The main window's frame (for a device of the given pixel ratio) and the scroller knob, by their accessors.
    QImage bottomLeftImageForAppWindow(qreal ratio = 1.0) { return imageNamed(QStringLiteral("bottom_left"), ratio); }
    QImage bottomMiddleImageForAppWindow(qreal ratio = 1.0)
    {
        return imageNamed(QStringLiteral("bottom_middle"), ratio);
    }
    QImage bottomRightImageForAppWindow(qreal ratio = 1.0) { return imageNamed(QStringLiteral("bottom_right"), ratio); }
    QImage topLeftImageForAppWindow(qreal ratio = 1.0) { return imageNamed(QStringLiteral("top_left"), ratio); }
    QImage topMiddleImageForAppWindow(qreal ratio = 1.0) { return imageNamed(QStringLiteral("top_middle"), ratio); }
    QImage topRightImageForAppWindow(qreal ratio = 1.0) { return imageNamed(QStringLiteral("top_right"), ratio); }
    QImage topScrollBarEnableImage() { return imageNamed(QStringLiteral("scrollBar_enable_top")); }
    QImage topScrollBarDisableImage() { return imageNamed(QStringLiteral("scrollBar_disable_top")); }
    QImage bottomScrollBarEnableImage() { return imageNamed(QStringLiteral("scrollBar_enable_bottom")); }
    QImage bottomScrollBarDisableImage() { return imageNamed(QStringLiteral("scrollBar_disable_bottom")); }
    QImage middleScrollBarEnableImage() { return imageNamed(QStringLiteral("scrollBar_enable_middle")); }
    QImage middleScrollBarDisableImage() { return imageNamed(QStringLiteral("scrollBar_disable_middle")); }
    // Brushes that tile the middle frame pieces across the window's width.
    QBrush bottomMiddleColorPattern() { return QBrush(bottomMiddleImageForAppWindow()); }
    QBrush topMiddleColorPattern() { return QBrush(topMiddleImageForAppWindow()); }

private:
    QVImageStore() = default;

    struct Source {
        QString svgPath; // empty for artwork drawn in code
        QSize size;
    };
    void loadSourcesLocked();
    QString resolveLocked(const QString& name) const;
    QImage renderLocked(const QString& resolved, qreal devicePixelRatio);

    std::mutex mLock;
    bool mLoaded = false;
    QHash<QString, Source> mSources; // image name -> where its picture comes from
    QHash<QString, QString> mBaseNames; // base name without extension -> image name
    QHash<QString, QImage> mImages; // "<name>@<ratio>" -> the made image
    QSet<QString> mReportedMissing;
};
