/*
 * Supplies the player's button and feedback pictures by name. picture() prefers what the image
 * store holds and otherwise calls drawn(), which picks a shape by name and paints it with
 * QPainter. The large feedback pictures go through feedbackPlate(), which lays down a dark rounded
 * square and lets a glyph function draw inside it; the small controls are painted directly. The
 * glyph helpers fill whatever box they are given, so the same shapes serve both sizes. Painted
 * pictures are not put in the store, so asking again paints again.
 */
#include "playback/QVPlayerPictures.h"

#include "core/QVImageStore.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <functional>

namespace QVPlayerPictures {

namespace {

constexpr int kFeedbackSide = 150;
const QColor kGlyph(240, 240, 240);

QImage blank(int width, int height)
{
    // A QImage made from a size holds uninitialised pixels, so it has to be filled before shapes
    // are painted over part of it.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void triangle(QPainter& p, const QRectF& box, bool pointsRight)
{
    QPainterPath path;
    if (pointsRight) {
        path.moveTo(box.left(), box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.left(), box.bottom());
    } else {
        path.moveTo(box.right(), box.top());
        path.lineTo(box.left(), box.center().y());
        path.lineTo(box.right(), box.bottom());
    }
    path.closeSubpath();
    p.fillPath(path, kGlyph);
}

void pauseBars(QPainter& p, const QRectF& box)
{
    // Two bars of 36% each leave a gap of 28%: in a box 70 wide, 25.2 for each bar and 19.6
    // between them.
    const double bar = box.width() * 0.36;
    p.fillRect(QRectF(box.left(), box.top(), bar, box.height()), kGlyph);
    p.fillRect(QRectF(box.right() - bar, box.top(), bar, box.height()), kGlyph);
}

void doubleTriangle(QPainter& p, const QRectF& box, bool pointsRight)
{
    const double half = box.width() / 2;
    triangle(p, QRectF(box.left(), box.top(), half, box.height()), pointsRight);
    triangle(p, QRectF(box.left() + half, box.top(), half, box.height()), pointsRight);
}

QImage feedbackPlate(const std::function<void(QPainter&, const QRectF&)>& glyph)
{
    QImage image = blank(kFeedbackSide, kFeedbackSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawRoundedRect(QRectF(0, 0, kFeedbackSide, kFeedbackSide), 22, 22);
    // A margin of 40 on each side leaves the glyph a box of 150 - 80 = 70 points square.
    glyph(p, QRectF(40, 40, kFeedbackSide - 80, kFeedbackSide - 80));
    return image;
}

QImage volumePlate(int level)
{
    return feedbackPlate([level](QPainter& p, const QRectF& box) {
        // A speaker above a row of 20 marks, as many lit as the level.
        QPainterPath speaker;
        const QRectF top(box.left() + 10, box.top(), box.width() - 20, box.height() * 0.6);
        speaker.moveTo(top.left(), top.top() + top.height() * 0.3);
        speaker.lineTo(top.left() + top.width() * 0.3, top.top() + top.height() * 0.3);
        speaker.lineTo(top.left() + top.width() * 0.6, top.top());
        speaker.lineTo(top.left() + top.width() * 0.6, top.bottom());
        speaker.lineTo(top.left() + top.width() * 0.3, top.top() + top.height() * 0.7);
        speaker.lineTo(top.left(), top.top() + top.height() * 0.7);
        speaker.closeSubpath();
        p.fillPath(speaker, kGlyph);
        // In the 70-point box a mark gets 3.5 points, of which 2.5 are filled and 1 is the gap to
        // the next.
        const double markWidth = box.width() / 20.0;
        for (int i = 0; i < 20; ++i) {
            const QRectF mark(box.left() + i * markWidth, box.bottom() - 10, markWidth - 1, 10);
            // Level 5 lights marks 0 to 4; level 0 lights none, and a level of 20 or more lights
            // the whole row.
            p.fillRect(mark, i < level ? kGlyph : QColor(255, 255, 255, 60));
        }
    });
}

// Answers a null image for a name it does not know.
QImage drawn(const QString& name)
{
    // One or two digits only: "7.tif" and "16.tif" are volume pictures, "100.tif" is not.
    static const QRegularExpression volumeName(QStringLiteral("^(\\d{1,2})\\.tif$"));
    if (const auto match = volumeName.match(name); match.hasMatch())
        return volumePlate(match.captured(1).toInt());
    if (name == kAppleRemotePause)
        return feedbackPlate(pauseBars);
    if (name == kAppleRemotePlay)
        return feedbackPlate([](QPainter& p, const QRectF& box) { triangle(p, box, true); });
    if (name == kAppleRemoteForward)
        return feedbackPlate([](QPainter& p, const QRectF& box) { doubleTriangle(p, box, true); });
    if (name == kAppleRemoteRewind)
        return feedbackPlate([](QPainter& p, const QRectF& box) { doubleTriangle(p, box, false); });

    QImage image;
    if (name == kPlayImage || name == kPauseImage || name == kForwardImage || name == kRewindImage) {
        image = blank(24, 24);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The box is centred in the 24-point picture. The double triangles widen it by 2 on each
        // side to 16, so each triangle is 8 wide and 12 high.
        const QRectF box(6, 6, 12, 12);
        if (name == kPlayImage)
            triangle(p, box, true);
        else if (name == kPauseImage)
            pauseBars(p, box);
        else
            doubleTriangle(p, box.adjusted(-2, 0, 2, 0), name == kForwardImage);
    } else if (name == kPlayerSroll || name == kVolumeController) {
        const int side = name == kPlayerSroll ? 12 : 10;
        image = blank(side, side);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(kGlyph);
        // The pen is 1 wide and centred on the outline, so an inset of half a point keeps the
        // whole stroke inside the image: for side 12 it covers 0 to 12.
        p.drawEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
    } else if (name == kVolumeTrack) {
        image = blank(70, 6);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(0, 0, 70, 6), 3, 3);
    } else if (name == kWindowModeImage || name == kfullScreenModeImage) {
        image = blank(24, 24);
        QPainter p(&image);
        p.setPen(QPen(kGlyph, 1.5));
        if (name == kWindowModeImage)
            p.drawRect(QRectF(7, 8, 10, 8));
        else
            p.drawRect(QRectF(4, 5, 16, 14));
    }
    return image;
}

} // namespace

QImage picture(const QString& name)
{
    QVImageStore& store = QVImageStore::imageStore();
    if (store.hasImageNamed(name))
        return store.imageNamed(name);
    return drawn(name);
}

// Must stay in step with the volume pattern in drawn(): levels 0 to 99 give names it can paint,
// while a negative or three-digit level gives one it does not know.
QString volumePictureName(int level)
{
    return QStringLiteral("%1.tif").arg(level);
}

} // namespace QVPlayerPictures
