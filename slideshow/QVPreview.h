#pragma once

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QVMediaItem;
class QVSlideshowHandler;

// The slideshow editor's large preview: the pressed photo fitted into the view with its true pixel proportions
// (never enlarged) and centred on black, or a short message when the photo's file is gone or no photo is
// selected. Main thread.
class QVPreview : public QWidget {
    Q_OBJECT
public:
    explicit QVPreview(QVSlideshowHandler& controller, QWidget* parent = nullptr);

    // The pixel size of a photo: its dimension text ("1600x1200") when it splits into two numbers, else read
    // from the file and stored on the item as that text. Nothing when neither gives one.
    static std::optional<QSize> pixelSizeOfItem(QVMediaItem& item);
    // Where a photo of that pixel size is drawn in the bounds.
    static QRectF photoRect(const QSizeF& pixelSize, const QRectF& bounds);
    // The message the preview shows now (empty when it shows a photo or nothing).
    QString messageText() const;
    // How many times a photo file was read; the preview reads a photo again only when another is pressed.
    int decodeCount() const { return mDecodeCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The photo at the path, read upright once and kept until another path (or a changed file) is asked for.
    const QImage& decodedPhoto(const QString& path) const;

    QVSlideshowHandler& mViewController;
    mutable QString mDecodedPath;
    mutable QDateTime mDecodedModified;
    mutable QImage mDecoded;
    mutable int mDecodeCount = 0;
};
