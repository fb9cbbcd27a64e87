#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QLabel;

// A black view that shows either one centred message or, while something loads, the centred loading picture.
// The cover flow puts it in the flow's place while the shown collection is empty, and shows the collection's
// name under the flow with one. Setting the text or the mode does not redraw; the caller asks for that.
// Main thread.
class QVMessageView : public QWidget {
    Q_OBJECT

public:
    inline static const QString kLoadingOrSearching = QStringLiteral("loading1");
    static constexpr int kFontPixelSize = 26;
    static constexpr qreal kTextAlpha = 0.2;
    static constexpr qreal kSideInset = 20; // the one-line test leaves this much free at each side
    static constexpr qreal kWrapMargin = 60; // a wrapped message keeps this much free at each side
    static constexpr qreal kWrapRise = 20; // a wrapped message's first line starts this far above the middle
    static constexpr qreal kElideBelowHeight = 50;

    explicit QVMessageView(QWidget* parent = nullptr);

    void setDisplayMsg(bool displayMessage);
    bool displayMsg() const { return mDisplayMsg; }
    void setMessageStringTo(const QString& message) { mMessageString = message; }
    QString messageString() const { return mMessageString; }

    // Where a message goes in a view of this size, measured with the message's own font.
    struct TextLayout {
        QRectF rect;
        bool wrapped = false; // drawn word-wrapped into rect
        bool elided = false; // cut at its end to one line (a view too low for more)
    };
    static TextLayout layoutForText(const QSizeF& viewSize, const QSizeF& textSize);
    static QFont messageFont();
    // The top-left point of a text of this size centred in the rectangle.
    static QPointF drawStringOfSizeCenteredIn(const QSizeF& size, const QRectF& rect);
    static QRectF rectCenteredInRectWithSize(const QRectF& rect, const QSizeF& size);

    // The loading picture's child (shown in picture mode only); for tests.
    QLabel* imageView() const { return mImageView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeImageView();
    void drawInRectTheMessage(QPainter& painter, const QString& message);

    QString mMessageString;
    bool mDisplayMsg = true;
    QLabel* mImageView = nullptr;
};
