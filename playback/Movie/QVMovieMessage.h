#pragma once

#include <QPointF>
#include <QWidget>

// Stands in for a movie that was deleted while its window showed it: a white view with the message in large grey
// letters, centred, growing with its window.
class QVMovieMessage : public QWidget {
    Q_OBJECT
public:
    explicit QVMovieMessage(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const { return mMessage; }

    // Where text of the size starts so that it sits in the middle of the rectangle.
    static QPointF drawStringOfSizeCenteredIn(const QSizeF& size, const QRectF& rect);
    // The font of the message.
    static QFont messageFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawInRectTheMessage(QPainter& painter, const QString& text);

    QString mMessage;
};
