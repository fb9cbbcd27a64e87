/*
 * Shows the attached engine's latest frame centred on black, or a message in its place. The
 * engine's signals drive it: a frame is stored and repainted, a failure drops the frame and shows
 * the reason, and a finished load takes the message away.
 */
#include "playback/Movie/MovieView.h"

#include "playback/Movie/MovieEngine.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

MovieView::MovieView(QWidget* parent)
    : QWidget(parent)
    , mMessage(new QLabel(this))
{
    // paintEvent fills the whole widget, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
    mMessage->setAlignment(Qt::AlignCenter);
    mMessage->setWordWrap(true);
    mMessage->setStyleSheet(QStringLiteral("color: white; font-size: 16px; background: transparent;"));
    mMessage->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(mMessage);
}

void MovieView::attach(MovieEngine* engine)
{
    // Cutting the old engine's connections keeps its late frames out of the new movie.
    if (mEngine)
        disconnect(mEngine, nullptr, this, nullptr);
    mEngine = engine;
    if (!engine)
        return;
    connect(engine, &MovieEngine::frameChanged, this, &MovieView::setFrame);
    connect(engine, &MovieEngine::failed, this, [this](const QString& text) {
        setFrame(QVideoFrame());
        showMessage(text);
    });
    connect(engine, &MovieEngine::loaded, this, [this] { showMessage(QString()); });
    // Without this a later attach() would call disconnect on a deleted engine.
    connect(engine, &QObject::destroyed, this, [this] { mEngine = nullptr; });
}

void MovieView::setFrame(const QVideoFrame& frame)
{
    mFrame = frame;
    update();
}

void MovieView::showMessage(const QString& text)
{
    mMessage->setText(text);
    mMessage->setVisible(!text.isEmpty());
}

QString MovieView::message() const
{
    // isHidden() looks at the label's own flag, so the answer holds even while the view is not on
    // screen.
    return mMessage->isHidden() ? QString() : mMessage->text();
}

QRect MovieView::fittedRect(const QSize& picture, const QRect& bounds)
{
    if (picture.isEmpty() || bounds.isEmpty())
        return {};
    // A 1920x1080 picture in 800x600 bounds becomes 800x450, with its top edge at (600 - 450) / 2
    // = 75.
    const QSize size = picture.scaled(bounds.size(), Qt::KeepAspectRatio);
    const QPoint topLeft(
        bounds.x() + (bounds.width() - size.width()) / 2, bounds.y() + (bounds.height() - size.height()) / 2);
    return QRect(topLeft, size);
}

void MovieView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!mFrame.isValid() || !mMessage->isHidden())
        return;
    const QRect target = fittedRect(mFrame.size(), rect());
    if (target.isEmpty())
        return;
    QVideoFrame frame = mFrame;
    QVideoFrame::PaintOptions options;
    options.aspectRatioMode = Qt::KeepAspectRatio;
    frame.paint(&painter, target, options);
}

void MovieView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}
