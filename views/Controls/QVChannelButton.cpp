/*
 * Looks up a normal and a hover picture by tag and swaps the shown name as the mouse enters and
 * leaves. Both swaps and outside callers go through setImageName, which stores the name and
 * schedules a repaint. Painting stretches the stored picture over the button.
 */
#include "views/Controls/QVChannelButton.h"

#include "views/Controls/QVNamedImage.h"

#include <QPainter>

#include <array>

namespace {
struct Pictures {
    const char* normal;
    const char* hover;
};
// Indexed by tag, so the rows must keep the order of the Tag values; the lookups answer a tag
// outside 0 to 3 with an empty name.
constexpr std::array<Pictures, 4> kPictures { {
    { "channelMode_play.tif", "channelMode_play_click.tif" },
    { "channelMode_info.tif", "channelMode_info_click.tif" },
    { "scrollDown.tif", "channelMode_next_click.tif" },
    { "ScrollUp.tif", "channelMode_Previous_click.tif" },
} };
} // namespace

QVChannelButton::QVChannelButton(int tag, QWidget* parent)
    : QAbstractButton(parent)
    , mTag(tag)
    , mImageName(normalImageName(tag))
{
    setCursor(Qt::PointingHandCursor);
}

QString QVChannelButton::normalImageName(int tag)
{
    return tag >= 0 && tag < 4 ? QString::fromLatin1(kPictures.at(static_cast<std::size_t>(tag)).normal) : QString();
}

QString QVChannelButton::hoverImageName(int tag)
{
    return tag >= 0 && tag < 4 ? QString::fromLatin1(kPictures.at(static_cast<std::size_t>(tag)).hover) : QString();
}

void QVChannelButton::setImageName(const QString& name)
{
    mImageName = name;
    update();
}

QSize QVChannelButton::sizeHint() const
{
    // Taken from the normal picture whatever is shown, so hovering does not disturb the layout.
    return QVNamedImage::naturalSize(normalImageName(mTag));
}

void QVChannelButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A button that cannot act is drawn dimmed, as a disabled picture button is everywhere else.
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    QVNamedImage::drawInto(painter, mImageName, rect());
}

void QVChannelButton::enterEvent(QEnterEvent* event)
{
    if (isEnabled())
        setImageName(hoverImageName(mTag));
    // Set even while disabled, so that leaving puts the normal picture back in that case too.
    mMouseEntered = true;
    QAbstractButton::enterEvent(event);
}

void QVChannelButton::leaveEvent(QEvent* event)
{
    if (mMouseEntered) {
        setImageName(normalImageName(mTag));
        mMouseEntered = false;
    }
    QAbstractButton::leaveEvent(event);
}
