#pragma once

#include <QImage>
#include <QSizeF>
#include <QWidget>

class QVImageController;

// Draws the photo inside the full-screen display window, fitted (never enlarged) and centred on black, and turns
// keys, clicks and remote buttons into the photo player's commands. A photo that cannot be shown leaves the
// view black with a message saying why.
class QVImageView : public QWidget {
    Q_OBJECT
public:
    explicit QVImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return mImage; }
    // The photo's own pixel size, which the drawing fits into the view.
    void setSize(const QSizeF& size) { mSize = size; }
    QSizeF size() const { return mSize; }
    // Shown instead of a photo; empty for none.
    void setMessage(const QString& message);
    QString message() const { return mMessage; }
    // Commands go to this player. Not owned.
    void setDelegate(QVImageController* delegate) { mDelegate = delegate; }

    void onRemoteButtonDown(int button);

    // Where a photo of `photoSize` is drawn in `bounds`: shrunk to fit keeping its aspect, never enlarged, centred.
    static QRectF fittedRect(const QSizeF& photoSize, const QRectF& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Pointer movement shows the photo bar; leaving the picture hurries it away.
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage mImage;
    QSizeF mSize;
    QString mMessage;
    QVImageController* mDelegate = nullptr;
};
