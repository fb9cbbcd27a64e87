#pragma once

#include <QRectF>
#include <QString>
#include <Qt>

class QPainter;

// A list column's plain header: a grey base with the header image stretched over it and the title in bold with a
// white shadow, aligned by what the column shows. Main thread (painting).
class iTableColumnHeaderCell {
public:
    static constexpr qreal kTextInsetX = 5.0;
    static constexpr qreal kTextInsetY = 1.0;

    // A header made with no title shows a single space.
    explicit iTableColumnHeaderCell(const QString& title);
    virtual ~iTableColumnHeaderCell() = default;

    QString title() const { return mTitle; }

    // The frame inset by 0.4 points left and right: what the image covers.
    static QRectF imageRect(const QRectF& frame) { return frame.adjusted(0.4, 0, -0.4, 0); }
    // Where the title goes.
    static QRectF textRect(const QRectF& frame)
    {
        return imageRect(frame).adjusted(kTextInsetX, kTextInsetY, -kTextInsetX, -kTextInsetY);
    }
    // The title's alignment: left for names, descriptions, dates and categories, right for sizes and times (and,
    // in the plain header, dimensions); others keep the default (left).
    virtual Qt::Alignment alignment() const;

    virtual void drawWithFrame(QPainter& painter, const QRectF& frame, qreal headerWidth) const;

protected:
    // The grey base and the header image; the selected header uses its own shade and picture.
    void drawBackground(QPainter& painter, const QRectF& frame, qreal brightness, const QString& imageName) const;
    void drawTitle(QPainter& painter, const QRectF& textRect) const;

private:
    QString mTitle;
};
