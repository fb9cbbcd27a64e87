#pragma once

#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QVMediaItem;
class QVThumbnailImageReceiver;

// What the cell asks of the grid while it draws an item.
class QVItemDrawDelegate {
public:
    virtual ~QVItemDrawDelegate() = default;
    // The type of the collection shown (6 trash and 7 burn collection get no overlay); -1 when none is.
    virtual int shownAggregateType() const = 0;
    // The downloaded file's picture for the full-image mode.
    virtual QImage getOriginalImageForItem(const std::shared_ptr<QVMediaItem>& item) = 0;
    // Hears of thumbnails that arrive for the items drawn.
    virtual std::shared_ptr<QVThumbnailImageReceiver> thumbnailReceiver() = 0;
};

// The rectangles of one grid cell, in the grid's coordinates (y grows downwards). Painting and hit testing both
// take them from here, so a click always meets what was drawn.
struct QVCellGeometry {
    QRectF cell; // C
    QRectF inner; // R: C inset by 6
    QRectF picture; // A: the top of R above the caption
    QRectF caption; // T: the bottom 39 points of R
    QRectF well; // W: A inset by 3
    QRectF frame; // F: W inset by 0.75
    QRectF wideBar; // B0: where a video's two overlay buttons sit
    QRectF offlineText; // N: anchor of "No network available"
    QRectF leftButton; // L: "Stream"
    QRectF rightButton; // D: "Download" or "Cancel"
    QRectF title;
    QRectF info; // a video's play time or size

    static QVCellGeometry forCell(const QRectF& cell, bool video);
    // The picture of a thumbnail of this size: a wide one fills the frame's width, a tall or square one is
    // 134 points on its long side, then squeezed to the frame's height when taller.
    QRectF thumbnailRect(const QSizeF& imageSize) const;
    // A full image of this size fitted into the frame without enlarging, centred.
    QRectF fullImageRect(const QSizeF& imageSize) const;
    // The centred overlay bar of natural size `barSize` under the picture `image`.
    QRectF centredBar(const QRectF& image, const QSizeF& barSize) const;
    // The picture area the rubber band and clicks test: the well inset by 0.75 (the frame).
    QRectF bandRect() const { return frame; }
};

// Draws one item of the thumbnail grid into its cell and, in the same pass, answers what a point hits: the
// picture, caption, selection frame, download progress, restriction and not-viewed badges, and, while the
// pointer rests on a cell whose real thumbnail is loaded, the overlay buttons. The grid owns one. Drawing changes
// nothing of the item: the grid's pre-paint step (prepareItemForDraw) does the pause and the measuring that
// drawing calls for. Main thread.
class QVItemDrawClass {
public:
    enum HitCode : int {
        kHitNothing = 0,
        kHitPicture = 1,
        kHitStream = 2,
        kHitPlayOrQuickLook = 3,
        kHitCancel = 4,
        kHitDownload = 6,
    };

    QVItemDrawClass();

    // Draws the item (painter may be null: then only the hit code is worked out). `point` is the mouse point in
    // the grid's coordinates, a null point when there is none; `create` lets the overlay show (only while the
    // grid rests); `keepGlow` shows the overlay even when the hover flag is off.
    int drawStateAndControlsForItem(QPainter* painter, const std::shared_ptr<QVMediaItem>& item, const QRectF& cell,
        const QPointF& point, bool selected, QVItemDrawDelegate& delegate, bool create, bool keepGlow);

    // The model steps the drawing of an item calls for, done before painting: a downloading item pauses while
    // the network is absent, and in the full-image mode an item without a dimension gets it from its file.
    void prepareItemForDraw(const std::shared_ptr<QVMediaItem>& item);

    void setNetworkStatusTo(bool present) { bNetworkPresent = present; }
    bool networkStatus() const { return bNetworkPresent; }
    void setGlowPreviewButton(bool glow) { bGlowPreview = glow; }
    bool glowPreviewButton() const { return bGlowPreview; }
    void showRealImage(bool on) { mShowOriginalImage = on; }
    bool isShowingRealImage() const { return mShowOriginalImage; }
    void setPlayButtonShowState(bool shown) { mShouldPlayButtonBeShown = shown; }
    void setQuicklookButtonShowState(bool shown) { mShouldQuicklookButtonBeShown = shown; }
    void setSelectionRectcolor(const QColor& color) { mSelectionRectColor = color; }
    QColor selectionRectColor() const { return mSelectionRectColor; }
    void setFromMenuFromEvent(bool fromMenu) { bMenuForEvent = fromMenu; }
    // Whether the last item drawn had its real thumbnail.
    bool loadingThumbNail() const { return bLoadingThumbNail; }

    static QSizeF scaledSizeWithSize(const QSizeF& size, double length);
    static QRectF rectCenteredInRectWithSize(const QRectF& rect, const QSizeF& size);
    static void drawProgressInRectForItem(QPainter& painter, const QRectF& rect, double progress);
    // The size a dimension text "WxH" gives; an empty size for any other form.
    static QSizeF sizeFromDimension(const QString& dimension);
    // A video's info text: its play time, else its size and " MB", else nothing.
    static QString infoTextForItem(const QVMediaItem& item);
    // The face a button's word is drawn in: the given one, or a smaller size of it when the word would run
    // wider than the room the button leaves it.
    static QFont labelFont(const QFont& font, const QString& text, double width);

    static inline const QColor kDefaultSelectionColor = QColor::fromRgbF(0.2627f, 0.5294f, 0.9098f, 1.0f);
    static inline const QColor kInactiveSelectionColor = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.5f);

private:
    // The picture scaled once per drawn size; repainting a cell only copies pixels.
    QPixmap scaledPicture(const QImage& image, const QSize& pixelSize);
    QRectF pictureForItem(const std::shared_ptr<QVMediaItem>& item, const QVCellGeometry& g,
        QVItemDrawDelegate& delegate, QImage* image) const;
    int drawOverlay(QPainter* painter, const QVMediaItem& item, const QVCellGeometry& g, const QRectF& image,
        const QPointF& point) const;

    bool bLoadingThumbNail = false;
    bool bNetworkPresent = false;
    bool bMenuForEvent = false;
    bool bGlowPreview = false;
    bool mShowOriginalImage = false;
    bool mShouldPlayButtonBeShown = false;
    bool mShouldQuicklookButtonBeShown = false;
    QColor mSelectionRectColor = kDefaultSelectionColor;

    struct ScaledKey {
        qint64 image;
        int width;
        int height;
        bool operator==(const ScaledKey&) const = default;
    };
    friend size_t qHash(const ScaledKey& key, size_t seed)
    {
        return qHashMulti(seed, key.image, key.width, key.height);
    }
    QCache<ScaledKey, QPixmap> mScaledPictures; // cost in KiB
};
