#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// One row of the channel list: the item's thumbnail with a restricted badge over it, its title and, below the
// title, a second line (a video's play time). The second line shows only in the draw that follows its setting.
class QVChannelTableCell {
public:
    static inline const QString kRestrictedBadge = QStringLiteral("Restricted_Video_Icon.tif");
    static constexpr double kTitleFontSize = 14.0;
    static constexpr double kSecondaryFontSize = 11.0;
    static constexpr double kThumbnailLength = 60.0 - 10.0; // the longer side of a drawn thumbnail

    void setImage(const QImage& image) { mChannelImage = image; }
    void settingPrimaryTextToCell(const QString& text) { mPrimaryTextForCell = text; }
    // A null text leaves the line as it was.
    void settingSecondaryTextForCell(const QString& text);
    void setItemRestricted(bool restricted) { mItemIsRestricted = restricted; }
    QString secondaryText() const { return mSecondaryTextForcell; }

    void drawWithFrame(QPainter& painter, const QRectF& frame);

    // ---- geometry ----
    static QRectF thumbnailRect(const QRectF& frame);
    static QRectF textRect(const QRectF& frame);
    // The thumbnail scaled so that its longer side is kThumbnailLength (small ones grow), centred in the area.
    static QRectF drawnThumbnailRect(const QSizeF& imageSize, const QRectF& thumbnailArea);
    static QRectF badgeRect(const QRectF& thumbnailArea);

private:
    QImage mChannelImage;
    QString mPrimaryTextForCell;
    QString mSecondaryTextForcell;
    bool mItemIsRestricted = false;
};
