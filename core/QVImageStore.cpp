/*
 * Resolves picture names to a drawn or SVG source, renders them on demand and keeps the results.
 * The public lookups take mLock and run loadSourcesLocked() before resolveLocked(), because the
 * Locked helpers take no lock themselves. imageNamed() then answers from mImages or renders and
 * stores the picture.
 */
#include "core/QVImageStore.h"

#include "platform/AppPaths.h"
#include "platform/WindowArtwork.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtMath>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcImages, "quorvel.images")

const QString kSvgSuffix = QStringLiteral(".svg");

// "download_alert.png" -> "download_alert"; a name without a short extension is its own base.
QString baseOf(const QString& name)
{
    // Two to four letters count as an extension, so digits after a dot, as in "a.12", stay part of
    // the name.
    static const QRegularExpression extension(QStringLiteral("\\.[A-Za-z]{2,4}$"));
    QString base = name;
    base.remove(extension);
    return base;
}

} // namespace

QVImageStore& QVImageStore::imageStore()
{
    static QVImageStore store;
    return store;
}

QImage QVImageStore::missingImage()
{
    static const QImage image = [] {
        // Cells are 4 pixels wide: (0,0) is magenta, (4,0) black and (4,4) magenta again. The
        // square is 16 pixels at any requested ratio.
        QImage square(16, 16, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                square.setPixel(x, y, ((x / 4 + y / 4) % 2 == 0) ? qRgb(255, 0, 255) : qRgb(0, 0, 0));
        return square;
    }();
    return image;
}

void QVImageStore::loadSourcesLocked()
{
    if (mLoaded)
        return;
    // Set before the work, so the folder is listed once and SVG files added later are not picked
    // up.
    mLoaded = true;
    const QHash<QString, WindowArtwork::Piece>& pieces = WindowArtwork::pieces();
    for (auto it = pieces.cbegin(); it != pieces.cend(); ++it)
        mSources.insert(it.key(), { QString(), it.value().size });

    const QDir folder(AppPaths::resourcesDir() + QStringLiteral("/images"));
    const QStringList files = folder.entryList({ QStringLiteral("*.svg") }, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        const QString path = folder.filePath(file);
        const QSvgRenderer renderer(path);
        if (!renderer.isValid() || renderer.defaultSize().isEmpty()) {
            qCWarning(lcImages).noquote() << "cannot read the picture" << path;
            continue;
        }
        // Runs after the drawn pieces, so an SVG file with the same name replaces the drawn one.
        // "download_alert.png.svg" is stored as "download_alert.png".
        mSources.insert(file.chopped(kSvgSuffix.size()), { path, renderer.defaultSize() });
    }

    // Base names in sorted order, so a base shared by two pictures always answers with the same one.
    QStringList all = mSources.keys();
    std::sort(all.begin(), all.end());
    for (const QString& name : std::as_const(all)) {
        const QString base = baseOf(name);
        if (!mBaseNames.contains(base))
            mBaseNames.insert(base, name);
    }
}

// Tries the exact name, its alias, the name without extension, then a picture sharing that base.
// The result is a key of mSources, or a null string when all four fail.
QString QVImageStore::resolveLocked(const QString& name) const
{
    if (mSources.contains(name))
        return name;
    QString alias = WindowArtwork::aliases().value(name);
    if (!alias.isEmpty() && mSources.contains(alias))
        return alias;
    QString base = baseOf(name);
    if (mSources.contains(base))
        return base;
    return mBaseNames.value(base);
}

QImage QVImageStore::renderLocked(const QString& resolved, qreal devicePixelRatio)
{
    const Source source = mSources.value(resolved);
    // Rounded up so that a fractional size loses no edge: 15 points at ratio 1.5 give 22.5, hence
    // 23 pixels.
    const QSize pixels(qCeil(source.size.width() * devicePixelRatio), qCeil(source.size.height() * devicePixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The scale is ours: Qt's painter scales an image by its ratio only above 1, so a picture asked for below its
    // natural size (a small application icon) would come out as its top-left corner.
    painter.scale(devicePixelRatio, devicePixelRatio);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF(0, 0), QSizeF(source.size));
    if (source.svgPath.isEmpty()) {
        WindowArtwork::pieces().value(resolved).draw(painter, box.size());
    } else {
        QSvgRenderer renderer(source.svgPath);
        renderer.render(&painter, box);
    }
    painter.end();
    // Set once painting has ended, so the ratio is not applied on top of the explicit scale above.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage QVImageStore::imageNamed(const QString& name, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    std::lock_guard guard(mLock);
    loadSourcesLocked();
    const QString resolved = resolveLocked(name);
    if (resolved.isEmpty()) {
        if (!mReportedMissing.contains(name)) {
            mReportedMissing.insert(name);
            qCWarning(lcImages).noquote() << "no picture named" << name;
        }
        return missingImage();
    }
    // Keyed by the resolved name, so an alias and the full name share one image per ratio.
    const QString key = resolved + QLatin1Char('@') + QString::number(devicePixelRatio);
    const auto found = mImages.constFind(key);
    if (found != mImages.cend())
        return found.value();
    QImage image = renderLocked(resolved, devicePixelRatio);
    mImages.insert(key, image);
    return image;
}

QSize QVImageStore::naturalSize(const QString& name)
{
    std::lock_guard guard(mLock);
    loadSourcesLocked();
    // An unresolved name finds no source, and the default one returned instead carries an invalid
    // size.
    return mSources.value(resolveLocked(name)).size;
}

bool QVImageStore::hasImageNamed(const QString& name)
{
    std::lock_guard guard(mLock);
    loadSourcesLocked();
    return !resolveLocked(name).isEmpty();
}

QStringList QVImageStore::names()
{
    std::lock_guard guard(mLock);
    loadSourcesLocked();
    QStringList all = mSources.keys();
    std::sort(all.begin(), all.end());
    return all;
}
