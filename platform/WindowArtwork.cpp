/*
 * Paints interface pictures with QPainter: a table maps a picture name to a size and a function
 * that draws it into the size it is given. Glyph functions work on a 16 x 16 grid that inBox
 * scales; factories such as slice, glyph and withMark combine glyphs, bevelled faces and palette
 * colours into closures, which buildPieces stores by name. pieces() builds that table on its first
 * call and returns the same one afterwards; aliases() maps extra names to other names. The
 * closures leave pen, brush and sometimes the clip changed, so a caller that goes on drawing with
 * the same painter has to save and restore it.
 */
#include "platform/WindowArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <array>

namespace {

// ---- the palette: every piece takes its colours from here ----

const QColor kInk(45, 54, 64); // glyph lines on light chrome
// A quieter ink than kInk, for marks that should stay in the background such as the sort triangles
// and the disc mark on the burn folder.
const QColor kInkSoft(104, 115, 128);
const QColor kAccent(47, 125, 225); // videos, selection, the program's own blue
// The dark lower end of the progress bar's gradient, whose upper end is a lightened kAccent.
const QColor kAccentDeep(28, 92, 190);
const QColor kPhoto(31, 158, 137); // photos
const QColor kGold(233, 169, 58); // favourites and ratings
const QColor kAlert(240, 138, 36); // attention: new, missing, offline
const QColor kDanger(214, 69, 61); // badges, restriction
const QColor kDark(32, 38, 45); // player and overlay chrome
const QColor kWhite(255, 255, 255);

// The colours of one bevelled face: gradient ends, outline, and the ink for a glyph drawn on it.
// shadeOf fills the fields by position and they share one type, so reordering them would swap
// colours without a compile error.
struct Shade {
    QColor top;
    QColor bottom;
    QColor line;
    QColor ink;
};

// The two selected looks differ in more than the face: Selected is blue with white ink, while
// SelectedInactive is grey and keeps the dark ink of Normal.
enum class Look { Normal, Pressed, Disabled, Selected, SelectedInactive };

// Normal leaves the switch and takes the return at the end, so a Look added later without a case
// of its own is drawn like Normal.
Shade shadeOf(Look look)
{
    // There is no default label on purpose of coverage: the switch names every Look, and the
    // return below it serves as the fallback.
    switch (look) {
    case Look::Pressed:
        return { QColor(206, 214, 224), QColor(184, 195, 208), QColor(122, 134, 149), kInk };
    case Look::Disabled:
        return { QColor(246, 247, 248), QColor(236, 238, 241), QColor(201, 207, 214), QColor(172, 180, 190) };
    case Look::Selected:
        return { QColor(92, 157, 240), QColor(45, 113, 214), QColor(29, 84, 170), kWhite };
    case Look::SelectedInactive:
        return { QColor(214, 219, 226), QColor(196, 203, 212), QColor(150, 160, 172), kInk };
    case Look::Normal:
        break;
    }
    return { QColor(252, 253, 254), QColor(226, 231, 236), QColor(150, 161, 174), kInk };
}

// A rounded rectangle whose left and right corners can differ (segments are square where they meet).
QPainterPath roundedPath(const QRectF& r, qreal leftRadius, qreal rightRadius)
{
    // Runs clockwise from the end of the top left curve. Each curve uses the true corner as its
    // control point; with radius 0 both ends of the curve fall on that corner, which leaves it
    // square. The radii are used as given, without clamping to the size of r.
    QPainterPath path;
    path.moveTo(r.left() + leftRadius, r.top());
    path.lineTo(r.right() - rightRadius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + rightRadius);
    path.lineTo(r.right(), r.bottom() - rightRadius);
    path.quadTo(r.right(), r.bottom(), r.right() - rightRadius, r.bottom());
    path.lineTo(r.left() + leftRadius, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - leftRadius);
    path.lineTo(r.left(), r.top() + leftRadius);
    path.quadTo(r.left(), r.top(), r.left() + leftRadius, r.top());
    path.closeSubpath();
    return path;
}

// A bevelled face: vertical gradient, a one-point outline and a faint highlight under the top edge.
void bevel(QPainter& p, const QRectF& outer, qreal leftRadius, qreal rightRadius, const Shade& s)
{
    // A pen is centred on its path, so the one-point outline needs this half-point inset to stay
    // inside the box and fill whole pixels. A face 22 high gets a path from 0.5 to 21.5, whose
    // outline covers 0 to 22.
    const QRectF r = outer.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, s.top);
    fill.setColorAt(1, s.bottom);
    p.setPen(QPen(s.line, 1));
    p.setBrush(fill);
    p.drawPath(roundedPath(r, leftRadius, rightRadius));
    // The highlight is a translucent copy of kWhite, so it lightens the face colour below it and
    // works for the blue, grey and white faces alike.
    QColor shine = kWhite;
    shine.setAlphaF(0.55);
    p.setPen(QPen(shine, 1));
    // The line lies one point below the outline and stops where the corner curves begin; drawn
    // across the full width it would stick out of the rounded corners. It has to follow drawPath,
    // which would cover it.
    p.drawLine(QPointF(r.left() + leftRadius, r.top() + 1), QPointF(r.right() - rightRadius, r.top() + 1));
}

// One slice of a face wider than the slice, so that left, middle and right pieces join without a seam.
WindowArtwork::Draw slice(Look look, qreal radius, int part, qreal overhang = 40)
{
    // Draws a face 40 points too wide and slides it so that the wanted stretch lies in the
    // picture. A left piece 8 wide draws 48 from x = 0; a middle piece 4 wide draws 44 from x =
    // -20 and shows neither end; a right piece 8 wide starts at -40, so its right edge lands at 8.
    // Pieces of one height and radius get the same gradient and outline, which is why they join.
    return [=](QPainter& p, const QSizeF& size) {
        const qreal full = size.width() + overhang;
        const qreal x = part == 0 ? 0 : (part == 1 ? -overhang / 2 : -overhang);
        // Without the clip the overhang would be painted beside the slice. It replaces a clip set
        // earlier and is still in force after the closure returns.
        p.setClipRect(QRectF(QPointF(0, 0), size));
        bevel(p, QRectF(x, 0, full, size.height()), radius, radius, shadeOf(look));
    };
}

// ---- glyphs, each designed on a 16 x 16 grid and scaled into its box ----

using Glyph = std::function<void(QPainter&, const QColor&)>;

// Runs draw with the 16 x 16 grid mapped onto box. The save and restore pair undoes the transform
// and also the pen and brush the glyph sets, so code after an inBox call finds the painter as it
// was before. draw runs before the call returns, so it may capture locals by reference.
void inBox(QPainter& p, const QRectF& box, const std::function<void()>& draw)
{
    p.save();
    // The translation comes first, so that box.topLeft() is measured in picture units and not in
    // scaled ones. For a box at 2 with side 20 the scale is 1.25, and grid point 8 lands at 2 + 8
    // * 1.25 = 12.
    p.translate(box.topLeft());
    // Pen widths scale as well: a 1.6 stroke becomes 2 at a scale of 1.25. Width and height scale
    // separately, so a box that is not square stretches the glyph.
    p.scale(box.width() / 16.0, box.height() / 16.0);
    draw();
    p.restore();
}

// Round caps reach half the width past the end points, so glyph coordinates must leave that margin
// inside the grid: a line from 2 to 10 at width 1.8 covers 1.1 to 10.9.
QPen strokeOf(const QColor& c, qreal width = 1.6)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Fills without an outline, so the shape ends exactly at the given points; drawPolygon joins the
// last one to the first. The painter is left with no pen and the brush set to c, so a glyph that
// strokes lines afterwards has to set its pen again.
void polygon(QPainter& p, const QColor& c, std::initializer_list<QPointF> points)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

// The triangle reaches further right than left so that it looks centred: the mean of its corners
// is (5 + 13.5 + 5) / 3, about 7.8, close to the grid's middle.
void glyphPlay(QPainter& p, const QColor& c)
{
    polygon(p, c, { { 5, 3 }, { 13.5, 8 }, { 5, 13 } });
}

void glyphPause(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(4, 3, 3, 10), 0.8, 0.8);
    p.drawRoundedRect(QRectF(9, 3, 3, 10), 0.8, 0.8);
}

void glyphStop(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(4, 4, 8, 8), 1.2, 1.2);
}

// The tip of the first triangle touches the base of the second at x = 8, which makes the pair read
// as one sign.
void glyphForward(QPainter& p, const QColor& c)
{
    polygon(p, c, { { 2, 4 }, { 8, 8 }, { 2, 12 } });
    polygon(p, c, { { 8, 4 }, { 14, 8 }, { 8, 12 } });
}

// The mirror image of glyphForward: every x is 16 minus the one there. A change to one should be
// carried over to the other.
void glyphRewind(QPainter& p, const QColor& c)
{
    polygon(p, c, { { 14, 4 }, { 8, 8 }, { 14, 12 } });
    polygon(p, c, { { 8, 4 }, { 2, 8 }, { 8, 12 } });
}

// The gap between arrow and base line depends on the stroke width: at 1.8 the arrow's tip reaches
// about 11.2 or slightly more and the line begins at 12.7. A much thicker pen would merge them.
void glyphDownload(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(8, 2), QPointF(8, 10));
    p.drawPolyline(QPolygonF({ QPointF(4.5, 6.8), QPointF(8, 10.3), QPointF(11.5, 6.8) }));
    p.drawLine(QPointF(3, 13.6), QPointF(13, 13.6));
}

// The ring has to be stroked before the triangle, because polygon turns the pen off and sets a
// solid brush, which would fill the circle.
void glyphStream(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 6.2, 6.2);
    polygon(p, c, { { 6.5, 5 }, { 11.2, 8 }, { 6.5, 11 } });
}

void glyphLens(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(6.8, 6.8), 4.3, 4.3);
    p.setPen(strokeOf(c, 2.3));
    p.drawLine(QPointF(10.2, 10.2), QPointF(14, 14));
}

void glyphBrokenLink(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 1.7));
    p.setBrush(Qt::NoBrush);
    QPainterPath left;
    left.moveTo(6.5, 4.5);
    left.lineTo(4.5, 4.5);
    // arcTo counts degrees counter-clockwise from three o'clock: 90 is the top, and a sweep of 180
    // goes round the left side to the bottom. The line before it ends at (4.5, 4.5), exactly where
    // the arc starts; otherwise arcTo would add a joining line.
    left.arcTo(QRectF(1, 4.5, 7, 7), 90, 180);
    left.lineTo(6.5, 11.5);
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(9.5, 4.5);
    right.lineTo(11.5, 4.5);
    // The negative sweep goes clockwise, so this half bulges to the right and mirrors the left
    // one.
    right.arcTo(QRectF(8, 4.5, 7, 7), 90, -180);
    right.lineTo(9.5, 11.5);
    p.drawPath(right);
    // The two short ticks above and below the gap use a thinner pen than the links, so the break
    // stays secondary to them.
    p.setPen(strokeOf(c, 1.2));
    p.drawLine(QPointF(8, 1), QPointF(8, 2.8));
    p.drawLine(QPointF(8, 13.2), QPointF(8, 15));
}

void glyphFolder(QPainter& p, const QColor& c)
{
    QPainterPath body;
    body.moveTo(1.5, 4);
    body.lineTo(6, 4);
    body.lineTo(7.5, 5.5);
    body.lineTo(14.5, 5.5);
    body.lineTo(14.5, 13.5);
    body.lineTo(1.5, 13.5);
    body.closeSubpath();
    // The outline and the fold line are derived from c, one darker and one lighter, so a folder in
    // another colour keeps its relief without more parameters.
    p.setPen(strokeOf(c.darker(140), 1));
    p.setBrush(c);
    p.drawPath(body);
    p.setPen(QPen(c.lighter(135), 1));
    p.drawLine(QPointF(2.2, 7), QPointF(13.8, 7));
}

void glyphFilm(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.2, 1.2);
    // The holes are painted white, not cut out, so they stay white on a coloured background. Four
    // of them start at 3, 6, 9 and 12; the last ends at 13.6, inside the body's edge at 14.5.
    p.setBrush(kWhite);
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(3 + i * 3, 4, 1.6, 1.4));
        p.drawRect(QRectF(3 + i * 3, 10.6, 1.6, 1.4));
    }
    p.setBrush(c.lighter(150));
    p.drawRect(QRectF(3, 6.2, 10, 3.6));
}

// Uses the same card outline as glyphFilm, so the photo and video icons have equal size and
// weight. The hills and the sun are white paint over the card, not openings in it.
void glyphPhoto(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.2, 1.2);
    p.setBrush(kWhite);
    p.drawPolygon(
        QPolygonF({ QPointF(3, 11.8), QPointF(6.8, 6.8), QPointF(9.6, 10.2), QPointF(11, 8.6), QPointF(13, 11.8) }));
    p.drawEllipse(QPointF(11, 6), 1.3, 1.3);
}

// Ten corners 36 degrees apart, even ones on the outer radius as tips and odd ones on the inner
// radius as notches. The start at -90 degrees puts the first tip straight up, since y grows
// downwards: with centre (8, 8.6) and outer 7 it is at (8, 1.6).
QPolygonF starPolygon(const QPointF& centre, qreal outer, qreal inner)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
        const qreal r = i % 2 == 0 ? outer : inner;
        star << QPointF(centre.x() + r * qCos(angle), centre.y() + r * qSin(angle));
    }
    return star;
}

void glyphStar(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(125), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    // The centre lies below 8 because a star reaches up by its full radius but down by only 0.81
    // of it: 8.6 - 7 = 1.6 and 8.6 + 5.7 = 14.3, so the figure's middle is near 8.
    p.drawPolygon(starPolygon(QPointF(8, 8.6), 7, 2.9));
}

void glyphHollowStar(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Smaller radii than in glyphStar make room for the wider pen, half of which lies outside the
    // polygon.
    p.drawPolygon(starPolygon(QPointF(8, 8.6), 6.6, 2.8));
}

void glyphTrash(QPainter& p, const QColor& c, bool full)
{
    p.setPen(strokeOf(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
    p.drawLine(QPointF(6.5, 2.3), QPointF(9.5, 2.3));
    p.drawPolygon(QPolygonF({ QPointF(3.8, 4), QPointF(12.2, 4), QPointF(11.3, 14), QPointF(4.7, 14) }));
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.7, 11.8));
    p.drawLine(QPointF(9.5, 6.5), QPointF(9.3, 11.8));
    // The papers come after the can, so that their lower edges, at y = 4, lie over the rim line.
    // They have fixed fills, white and kAlert; c gives their outline alone.
    if (full) {
        p.setPen(QPen(c, 0.9));
        p.setBrush(kAlert);
        p.drawPolygon(QPolygonF({ QPointF(4.5, 4), QPointF(6, 0.8), QPointF(8.5, 1.6), QPointF(8, 4) }));
        p.setBrush(kWhite);
        p.drawPolygon(QPolygonF({ QPointF(8.5, 4), QPointF(10.5, 0.6), QPointF(12.6, 2), QPointF(11.5, 4) }));
    }
}

void glyphLock(QPainter& p, const QColor& c, bool open)
{
    p.setPen(strokeOf(c, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    // Open moves the shackle 4.5 to the right and starts it at y = 5, which is the arc's own
    // starting height, so the left leg disappears. Closed starts at 7.5, and arcTo draws the left
    // leg by joining that point to the arc.
    const qreal shift = open ? 4.5 : 0;
    shackle.moveTo(5 + shift, open ? 5 : 7.5);
    // Begins at nine o'clock and sweeps clockwise over the top, so that the right leg can continue
    // straight down from the arc's end.
    shackle.arcTo(QRectF(5 + shift, 1.8, 6, 6.4), 180, -180);
    shackle.lineTo(11 + shift, 7.5);
    p.drawPath(shackle);
    // The body is drawn after the shackle and begins at y = 7, half a unit above the shackle's
    // ends, so it hides their round caps.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(3, 7, 10, 7.5), 1.5, 1.5);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(8, 10.3), 1.2, 1.2);
    p.drawRect(QRectF(7.5, 10.3, 1, 2.3));
}

void glyphGear(QPainter& p, const QColor& c)
{
    QPainterPath gear;
    QPolygonF teeth;
    // Thirty-two points in groups of four, two on the outer radius and then two on the inner, give
    // 32 / 4 = 8 teeth. The angle between points is 360 / 32 = 11.25 degrees; both numbers must
    // change together.
    for (int i = 0; i < 32; ++i) {
        const qreal angle = qDegreesToRadians(i * 11.25);
        const qreal r = (i % 4 == 0 || i % 4 == 1) ? 7.2 : 5.6;
        teeth << QPointF(8 + r * qCos(angle), 8 + r * qSin(angle));
    }
    gear.addPolygon(teeth);
    // addPolygon leaves its figure open, so it is closed here before the circle is added as a
    // second figure.
    gear.closeSubpath();
    gear.addEllipse(QPointF(8, 8), 2.3, 2.3);
    // With odd-even filling the circle inside the outline counts as outside, so the hub is a real
    // hole that shows the background.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(gear);
}

void glyphPlus(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 2));
    p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
    p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
}

void glyphMinus(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 2));
    p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
}

// The dot and the stem are white whatever c is. With a transparent c the disc vanishes and the
// white letter is left, which the round channel mode buttons use because they supply their own
// face.
void glyphInfo(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 8), 7, 7);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(8, 4.6), 1.2, 1.2);
    p.drawRoundedRect(QRectF(7, 6.8, 2, 5.8), 0.6, 0.6);
}

void glyphSpeaker(QPainter& p, const QColor& c)
{
    polygon(p, c, { { 1.5, 6 }, { 4.5, 6 }, { 8.5, 2.5 }, { 8.5, 13.5 }, { 4.5, 10 }, { 1.5, 10 } });
    // The pen is set after the cone because polygon has just switched it off; without this the
    // sound waves would not appear.
    p.setPen(strokeOf(c, 1.3));
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, unlike QPainterPath::arcTo. The arc runs from 50
    // degrees below three o'clock to 50 degrees above it.
    p.drawArc(QRectF(6.5, 4.5, 6, 7), -50 * 16, 100 * 16);
    p.drawArc(QRectF(6, 2, 9, 12), -50 * 16, 100 * 16);
}

// Painted from back to front: the pale card, the full-coloured one over it, then the white
// triangle, whose middle height 9.25 is that of the front card, 5 + 8.5 / 2.
void glyphSlideshow(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(130), 0.9));
    p.setBrush(c.lighter(140));
    p.drawRoundedRect(QRectF(4, 1.5, 11, 8), 1, 1);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1, 5, 11, 8.5), 1, 1);
    polygon(p, kWhite, { { 5, 7 }, { 9, 9.25 }, { 5, 11.5 } });
}

void glyphDisc(QPainter& p, const QColor& c)
{
    // The gradient starts up and left of the disc's centre, so the light seems to come from the
    // top left, as it does in knob.
    QRadialGradient shine(QPointF(6, 6), 8);
    shine.setColorAt(0, c.lighter(170));
    shine.setColorAt(1, c);
    QPainterPath disc;
    disc.addEllipse(QPointF(8, 8), 6.8, 6.8);
    disc.addEllipse(QPointF(8, 8), 1.6, 1.6);
    // The inner ellipse becomes an open centre hole through odd-even filling, as in glyphGear.
    disc.setFillRule(Qt::OddEvenFill);
    p.setPen(QPen(c.darker(140), 0.8));
    p.setBrush(shine);
    p.drawPath(disc);
}

void glyphGlobe(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.drawEllipse(QPointF(8, 8), 2.8, 6.5);
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    // The ends are fitted to the circle: 3.5 from the centre its half width is the root of 6.5
    // squared less 3.5 squared, about 5.5, so it spans 2.5 to 13.5 and a line from 2.8 to 13.2
    // stays inside.
    p.drawLine(QPointF(2.8, 4.5), QPointF(13.2, 4.5));
    p.drawLine(QPointF(2.8, 11.5), QPointF(13.2, 11.5));
}

// The two directions mirror each other about y = 8 (10.5 against 5.5, and 6 against 10), so an up
// and a down chevron in equal boxes match.
void glyphChevron(QPainter& p, const QColor& c, bool up)
{
    p.setPen(strokeOf(c, 2));
    p.setBrush(Qt::NoBrush);
    if (up)
        p.drawPolyline(QPolygonF({ QPointF(3.5, 10.5), QPointF(8, 6), QPointF(12.5, 10.5) }));
    else
        p.drawPolyline(QPolygonF({ QPointF(3.5, 5.5), QPointF(8, 10), QPointF(12.5, 5.5) }));
}

void glyphFullScreen(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 1.6));
    p.setBrush(Qt::NoBrush);
    // The corner brackets are one shape turned in quarter steps about (8, 8), with (x, y) becoming
    // (16 - y, x): the first one's (2, 6) becomes (10, 2) in the second.
    p.drawPolyline(QPolygonF({ QPointF(2, 6), QPointF(2, 2), QPointF(6, 2) }));
    p.drawPolyline(QPolygonF({ QPointF(10, 2), QPointF(14, 2), QPointF(14, 6) }));
    p.drawPolyline(QPolygonF({ QPointF(14, 10), QPointF(14, 14), QPointF(10, 14) }));
    p.drawPolyline(QPolygonF({ QPointF(6, 14), QPointF(2, 14), QPointF(2, 10) }));
}

void glyphWindow(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 3, 12, 10), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The title bar is filled after the frame and without a pen, and its box has the frame's left,
    // top and width so that the edges agree.
    p.drawRect(QRectF(2, 3, 12, 2.6));
}

void glyphCheck(QPainter& p, const QColor& c)
{
    p.setPen(strokeOf(c, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(3.5, 8.5), QPointF(6.8, 11.5), QPointF(12.5, 4.5) }));
}

void glyphNoEntry(QPainter& p, const QColor& c)
{
    // The white rim sets the sign off from a picture it is laid over; the bar is painted after the
    // disc to stay on top.
    p.setPen(QPen(kWhite, 1.2));
    p.setBrush(c);
    p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(3.6, 6.6, 8.8, 2.8), 0.8, 0.8);
}

void glyphWarning(QPainter& p, const QColor& c)
{
    QPainterPath triangle;
    triangle.moveTo(8, 1.2);
    triangle.lineTo(15, 14.2);
    triangle.lineTo(1, 14.2);
    triangle.closeSubpath();
    p.setPen(QPen(c.darker(125), 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawRoundedRect(QRectF(7.1, 5, 1.8, 5.2), 0.8, 0.8);
    p.drawEllipse(QPointF(8, 12), 1.05, 1.05);
}

void glyphShield(QPainter& p, const QColor& c)
{
    QPainterPath shield;
    shield.moveTo(8, 1.2);
    shield.lineTo(14, 3.5);
    // The two curves mirror each other about x = 8 and meet in the point at the bottom.
    // closeSubpath then draws the straight top left edge from (2, 3.5) to the start.
    shield.cubicTo(14, 10, 11, 13.2, 8, 15);
    shield.cubicTo(5, 13.2, 2, 10, 2, 3.5);
    shield.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(shield);
    p.setPen(strokeOf(kWhite, 1.6));
    p.drawPolyline(QPolygonF({ QPointF(5, 8), QPointF(7.3, 10.3), QPointF(11, 5.8) }));
}

void glyphList(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Bullets and lines have different tops so that their middles agree: 2.5 + 1 = 3.5 against 2.9
    // + 0.65 = 3.55. Row four begins at 2.5 + 3 * 3.2 = 12.1 and ends at 14.1, inside the grid.
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(2, 2.5 + i * 3.2, 2, 2));
        p.drawRect(QRectF(5.5, 2.9 + i * 3.2, 8.5, 1.3));
    }
}

void glyphListThumbnails(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Fewer and taller rows than glyphList. A picture's middle is at 2 + 1.7 = 3.7 and its line's
    // at 3.1 + 0.65 = 3.75; the last picture ends at 14.2.
    for (int i = 0; i < 3; ++i) {
        p.drawRect(QRectF(1.5, 2 + i * 4.4, 4.4, 3.4));
        p.drawRect(QRectF(7.5, 3.1 + i * 4.4, 7, 1.3));
    }
}

void glyphThumbnails(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRect(QRectF(2 + col * 6.5, 2.5 + row * 6, 5.5, 5));
}

void glyphCoverFlow(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(5, 3, 6, 8));
    // The side covers are 5 high at the outer edge and 7 at the inner one, which makes them look
    // turned towards the middle cover.
    p.drawPolygon(QPolygonF({ QPointF(1, 4.5), QPointF(4, 3.5), QPointF(4, 10.5), QPointF(1, 9.5) }));
    p.drawPolygon(QPolygonF({ QPointF(15, 4.5), QPointF(12, 3.5), QPointF(12, 10.5), QPointF(15, 9.5) }));
    QColor shadow = c;
    // Scaled by the alpha of c, so that a translucent ink gives a shadow that is fainter still
    // instead of one stronger than the covers.
    shadow.setAlphaF(0.35 * c.alphaF());
    p.setBrush(shadow);
    p.drawRect(QRectF(5, 11.6, 6, 2.2));
}

// Drawn from the back card to the front one, each over the last. The tints go from 150 through 120
// to the plain colour, so the cards stay distinct while following c.
void glyphStack(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(130), 0.9));
    p.setBrush(c.lighter(150));
    p.drawRoundedRect(QRectF(4.5, 1.5, 10, 8), 1, 1);
    p.setBrush(c.lighter(120));
    p.drawRoundedRect(QRectF(3, 3.5, 10, 8), 1, 1);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 5.5, 10, 8.5), 1, 1);
}

// ---- composed icons ----

WindowArtwork::Draw glyph(const Glyph& g, const QColor& c, qreal inset = 0)
{
    // The outer closure copies the glyph, colour and inset because it runs after this function has
    // returned; the inner one may use references because inBox calls it at once. The inset is in
    // picture units: 2 in a 24 x 24 picture leaves a 20 x 20 box.
    return [=](QPainter& p, const QSizeF& size) {
        inBox(p, QRectF(QPointF(0, 0), size).adjusted(inset, inset, -inset, -inset), [&] { g(p, c); });
    };
}

// A glyph with a small second glyph at its lower right (smart folders, searches, new collections).
WindowArtwork::Draw withMark(const Glyph& main, const QColor& mainColour, const Glyph& mark, const QColor& markColour)
{
    return [=](QPainter& p, const QSizeF& size) {
        inBox(p, QRectF(QPointF(0, 0), size), [&] { main(p, mainColour); });
        // The mark takes the lower right part by proportion. In a 16 x 16 picture its square
        // starts at 7.2 with side 9.28, and the one-point inset below leaves the mark about 8.2 to
        // 15.5.
        const QRectF corner(size.width() * 0.45, size.height() * 0.45, size.width() * 0.58, size.height() * 0.58);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        // A white disc between the two glyphs keeps the mark readable where both have similar
        // colours. It has to be painted after the main glyph and before the mark.
        p.drawEllipse(corner.center(), corner.width() * 0.46, corner.height() * 0.46);
        inBox(p, corner.adjusted(1, 1, -1, -1), [&] { mark(p, markColour); });
    };
}

// A round button face of the dark overlays, white glyph; the hover/pressed look fills it with the accent.
WindowArtwork::Draw roundButton(const Glyph& g, bool lit)
{
    return [=](QPainter& p, const QSizeF& size) {
        // The one-point inset leaves room for the outer half of the 1.2-wide rim, 0.6, so the
        // circle is not cut at the picture's edges.
        const QRectF r = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
        QColor face = lit ? kAccent : kDark;
        // The lit face is nearly opaque, while the resting one lets the picture behind it show
        // through.
        face.setAlphaF(lit ? 0.95 : 0.78);
        p.setPen(QPen(QColor(255, 255, 255, lit ? 230 : 150), 1.2));
        p.setBrush(face);
        p.drawEllipse(r);
        // Taking 24 percent off each side leaves 52 percent for the glyph: in a 32 x 32 button the
        // face is 30 wide and the glyph box 15.6.
        inBox(p, r.adjusted(r.width() * 0.24, r.height() * 0.24, -r.width() * 0.24, -r.height() * 0.24),
            [&] { g(p, kWhite); });
    };
}

// The big translucent square that shows remote-control feedback over a playing movie.
WindowArtwork::Draw remoteFeedback(const Glyph& g)
{
    return [=](QPainter& p, const QSizeF& size) {
        QColor face = kDark;
        face.setAlphaF(0.72);
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        // The corner radius and the glyph box follow the picture's size: at 96 x 96 the radius is
        // about 15 and the glyph fills the middle from 24 to 72.
        p.drawRoundedRect(QRectF(QPointF(0, 0), size), size.width() * 0.16, size.width() * 0.16);
        inBox(p, QRectF(size.width() * 0.25, size.height() * 0.25, size.width() * 0.5, size.height() * 0.5),
            [&] { g(p, kWhite); });
    };
}

// The volume feedback: a speaker and a row of sixteen cells, the first `level` of them lit (up to 20 when the
// volume is above full).
WindowArtwork::Draw volumeFeedback(int level)
{
    return [=](QPainter& p, const QSizeF& size) {
        // Uses the plate alone, with an empty glyph, because the speaker sits higher than
        // remoteFeedback would put it. The call also leaves the painter without a pen, which the
        // cells below rely on to have no outline.
        remoteFeedback([](QPainter&, const QColor&) {})(p, size);
        inBox(p, QRectF(size.width() * 0.3, size.height() * 0.16, size.width() * 0.4, size.height() * 0.4),
            [&] { glyphSpeaker(p, kWhite); });
        // The row takes 70 percent of the width between margins of 15 percent. At 96 points a cell
        // is 4.2 wide and its rectangle 2.7, the difference being the gap.
        const qreal cellWidth = size.width() * 0.7 / 16;
        for (int i = 0; i < 16; ++i) {
            QColor cell = i < level ? kWhite : QColor(255, 255, 255, 60);
            // Above 16 the test i < level holds for all sixteen cells, so levels 17 to 20 give the
            // same picture, a full row in kAlert. Level 10 gives ten white cells and six faint
            // ones, level 0 none lit.
            if (i < level && level > 16)
                cell = kAlert;
            p.setBrush(cell);
            p.drawRect(QRectF(
                size.width() * 0.15 + i * cellWidth + 0.5, size.height() * 0.7, cellWidth - 1.5, size.height() * 0.1));
        }
    };
}

// A count badge: a red pill with a white rim, sized by the count's number of digits.
WindowArtwork::Draw badge()
{
    return [](QPainter& p, const QSizeF& size) {
        const QRectF r = QRectF(QPointF(0, 0), size).adjusted(1, 1, -1, -1);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, kDanger.lighter(118));
        fill.setColorAt(1, kDanger.darker(110));
        // The rim grows with the badge: 2 points at height 22 and 4 at height 44.
        p.setPen(QPen(kWhite, size.height() / 11));
        p.setBrush(fill);
        // A radius of half the height makes the ends semicircles, so a square badge becomes a disc
        // and a wider one a pill. The digits are not painted here.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    };
}

// A small capsule for the list's download button, pressed or not.
WindowArtwork::Draw pill(Look look)
{
    return [=](QPainter& p, const QSizeF& size) {
        // Shares bevel and shadeOf with the push buttons, so a palette change there reaches this
        // capsule as well.
        bevel(p, QRectF(QPointF(0, 0), size), size.height() / 2, size.height() / 2, shadeOf(look));
    };
}

// A knob: a shaded disc with a fine rim.
WindowArtwork::Draw knob(const QColor& colour)
{
    return [=](QPainter& p, const QSizeF& size) {
        const QRectF r = QRectF(QPointF(0, 0), size).adjusted(0.75, 0.75, -0.75, -0.75);
        // The light spot is shifted up and left of the centre. For an 11 x 11 knob the disc is 9.5
        // wide, the spot lies near (3.6, 3.1) and the shading ends 7.6 away from it.
        QRadialGradient shade(r.center() - QPointF(r.width() * 0.2, r.height() * 0.25), r.width() * 0.8);
        // White cannot get lighter, so on a white knob the shading comes from the darker end and
        // the rim.
        shade.setColorAt(0, colour.lighter(125));
        shade.setColorAt(1, colour.darker(115));
        p.setPen(QPen(colour.darker(160), 0.9));
        p.setBrush(shade);
        p.drawEllipse(r);
    };
}

// A slider groove: a sunken rounded bar.
WindowArtwork::Draw groove(const QColor& colour)
{
    return [=](QPainter& p, const QSizeF& size) {
        const QRectF r = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        // Dark above and light below, the reverse of bevel, is what makes the bar look sunken.
        fill.setColorAt(0, colour.darker(125));
        fill.setColorAt(1, colour);
        p.setPen(QPen(colour.darker(150), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    };
}

// The still spinner: twelve spokes fading round the circle.
WindowArtwork::Draw spinner(const QColor& colour)
{
    return [=](QPainter& p, const QSizeF& size) {
        const QPointF centre(size.width() / 2, size.height() / 2);
        // The shorter side sets the radius, so the spinner stays round in a picture that is not
        // square.
        const qreal outer = qMin(size.width(), size.height()) / 2 - 0.5;
        for (int i = 0; i < 12; ++i) {
            QColor spoke = colour;
            // Opacity rises evenly from 0.18 for the first spoke to 0.18 + 0.82 = 1 for the last,
            // and it replaces any alpha the colour came with.
            spoke.setAlphaF(0.18 + 0.82 * i / 11.0);
            p.setPen(QPen(spoke, outer * 0.22, Qt::SolidLine, Qt::RoundCap));
            // Spokes start at twelve o'clock and go clockwise in steps of 360 / 12 = 30 degrees.
            const qreal angle = qDegreesToRadians(i * 30.0 - 90);
            // A spoke stops at 88 percent of the radius because its round cap adds another 11
            // percent. At 16 x 16 the radius is 7.5: the spoke runs from 3.75 to 6.6 and the cap
            // ends at about 7.4.
            p.drawLine(centre + QPointF(qCos(angle), qSin(angle)) * outer * 0.5,
                centre + QPointF(qCos(angle), qSin(angle)) * (outer - outer * 0.12));
        }
    };
}

// A scroller knob piece. Vertical pieces: 0 top cap, 1 middle, 2 bottom cap; horizontal: 0 left, 1 middle, 2
// right. The enable look is the accent's grey-blue, the disable look a pale grey.
WindowArtwork::Draw knobPiece(bool horizontal, int part, bool enable)
{
    return [=](QPainter& p, const QSizeF& size) {
        const QColor base = enable ? QColor(120, 140, 165) : QColor(196, 202, 209);
        p.setClipRect(QRectF(QPointF(0, 0), size));
        const qreal thick = horizontal ? size.height() : size.width();
        const qreal along = horizontal ? size.width() : size.height();
        const qreal overhang = 40;
        // The same sliding as in slice, but along the knob's own axis: the caps show one end of an
        // over-long capsule and the middle piece neither.
        const qreal start = part == 0 ? 0 : (part == 1 ? -overhang / 2 : -overhang);
        QRectF capsule
            = horizontal ? QRectF(start, 0, along + overhang, thick) : QRectF(0, start, thick, along + overhang);
        // Leaves a 1.5-point margin round the capsule. With a thickness of 12 it is 9 across, and
        // the radius below, (12 - 3) / 2 = 4.5, is half of that, so the ends are semicircles.
        capsule.adjust(1.5, 1.5, -1.5, -1.5);
        // The gradient runs across the knob, not along it, so the colours are constant along its
        // length and the three pieces meet without a step.
        QLinearGradient fill(capsule.topLeft(), horizontal ? capsule.bottomLeft() : capsule.topRight());
        fill.setColorAt(0, base.lighter(118));
        fill.setColorAt(1, base.darker(108));
        p.setPen(QPen(base.darker(135), 1));
        p.setBrush(fill);
        p.drawRoundedRect(capsule, (thick - 3) / 2, (thick - 3) / 2);
    };
}

// One segment of the view-type switch: number 1 to 4 (list, list with thumbnails, thumbnails, cover flow),
// rounded on the outer ends only.
WindowArtwork::Draw segment(int number, Look look)
{
    // Built once and shared by the closures; being static, it is used directly and not copied into
    // them. The order fixes which number shows which glyph. A number outside 1 to 4 makes at()
    // throw, and that happens when the piece is drawn, not when it is registered.
    static const std::array<Glyph, 4> glyphs { glyphList, glyphListThumbnails, glyphThumbnails, glyphCoverFlow };
    return [=](QPainter& p, const QSizeF& size) {
        const Shade s = shadeOf(look);
        // Inner edges get radius 0, so neighbouring segments meet flush; segment 1 is rounded on
        // the left and segment 4 on the right.
        const qreal left = number == 1 ? 4 : 0;
        const qreal right = number == 4 ? 4 : 0;
        bevel(p, QRectF(QPointF(0, 0), size), left, right, s);
        // The glyph stays square, leaves 4 points above and below and does not grow past 16. In a
        // 32 x 22 segment the side is 14 and the box starts at (9, 4).
        const qreal side = qMin(size.height() - 8, 16.0);
        const QRectF box((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        inBox(p, box, [&] { glyphs.at(number - 1)(p, s.ink); });
    };
}

// The stepper: two halves with chevrons; `pressed` 1 lights the upper half, 2 the lower.
WindowArtwork::Draw stepper(int pressed, bool enabled)
{
    // Paints the whole face twice, each time clipped to one half. So each half can have its own
    // look while outline, corners and gradient stay those of a single control.
    return [=](QPainter& p, const QSizeF& size) {
        const qreal half = size.height() / 2;
        // Disabled wins over pressed, so a pressed value passed along with enabled = false has no
        // effect.
        const Look up = !enabled ? Look::Disabled : (pressed == 1 ? Look::Pressed : Look::Normal);
        const Look down = !enabled ? Look::Disabled : (pressed == 2 ? Look::Pressed : Look::Normal);
        p.save();
        p.setClipRect(QRectF(0, 0, size.width(), half));
        bevel(p, QRectF(QPointF(0, 0), size), 4, 4, shadeOf(up));
        // Drops the clip of the upper half. The second restore does the same for the lower one;
        // otherwise the divider and the chevrons would be cut to that half.
        p.restore();
        p.save();
        p.setClipRect(QRectF(0, half, size.width(), half));
        bevel(p, QRectF(QPointF(0, 0), size), 4, 4, shadeOf(down));
        p.restore();
        p.setPen(QPen(shadeOf(up).line, 1));
        p.drawLine(QPointF(1, half), QPointF(size.width() - 1, half));
        const qreal side = size.width() - 4;
        // The chevron boxes sit half a point off the divider on either side. At 13 x 22 the side
        // is 9: the upper box spans 1.5 to 10.5 and the lower one 11.5 to 20.5.
        inBox(p, QRectF(2, half - side - 0.5, side, side), [&] { glyphChevron(p, shadeOf(up).ink, true); });
        inBox(p, QRectF(2, half + 0.5, side, side), [&] { glyphChevron(p, shadeOf(down).ink, false); });
    };
}

// The pop-up's right end: the cap with a divider and the up-down arrows.
WindowArtwork::Draw popupRight(Look look)
{
    return [=](QPainter& p, const QSizeF& size) {
        const Shade s = shadeOf(look);
        // Radius 4 is also that of the left and middle pop-up pieces, so the three join. The clip
        // set by slice still holds for the divider and arrows below.
        slice(look, 4, 2)(p, size);
        p.setPen(QPen(s.line, 1));
        p.drawLine(QPointF(2.5, 4), QPointF(2.5, size.height() - 4));
        const QRectF box(5, size.height() / 2 - 7, 12, 12);
        // The two boxes overlap but the arrows do not, since a chevron fills the middle of its
        // box. At height 20 the scale is 0.75: the upper one's points lie from 5 to 8.4, the lower
        // one's from 10.6 to 14.
        inBox(p, box.translated(0, -2.5), [&] { glyphChevron(p, s.ink, true); });
        inBox(p, box.translated(0, 3.5), [&] { glyphChevron(p, s.ink, false); });
    };
}

// A window-frame piece: the toolbar gradient (top) or the bottom bar, with rounded outer corners.
WindowArtwork::Draw framePiece(bool top, int part)
{
    return [=](QPainter& p, const QSizeF& size) {
        // Hides the 40-point overhang at the sides and the 10 extra points above or below, which
        // are there to push unwanted corners and outlines out of sight.
        p.setClipRect(QRectF(QPointF(0, 0), size));
        const qreal overhang = 40;
        const qreal x = part == 0 ? 0 : (part == 1 ? -overhang / 2 : -overhang);
        // A top piece begins at 0.5 and ends 10 points below the picture, so its lower corners are
        // cut off. A bottom piece begins at -10 and ends half a point above the lower edge, so
        // there the lower corners show.
        const QRectF r(x + 0.5, top ? 0.5 : -10, size.width() + overhang - 1, size.height() + 10 - 0.5);
        // Spans the picture and not the larger rectangle r, so the two colours are reached exactly
        // at the visible edges.
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, top ? QColor(238, 241, 245) : QColor(214, 220, 227));
        fill.setColorAt(1, top ? QColor(208, 215, 223) : QColor(192, 199, 208));
        p.setPen(QPen(QColor(150, 160, 172), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 5, 5);
        if (top) {
            p.setPen(QPen(QColor(255, 255, 255, 170), 1));
            // Lies just under the outline and keeps 4 points from the ends of the over-wide bar,
            // clear of its rounded corners. In the middle piece both ends are out of sight, so the
            // line runs through.
            p.drawLine(QPointF(x + 4, 1.5), QPointF(x + size.width() + overhang - 4, 1.5));
        }
    };
}

// Column header backgrounds: plain and the sorted column's tint.
WindowArtwork::Draw header(bool selected)
{
    return [=](QPainter& p, const QSizeF& size) {
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, selected ? QColor(222, 234, 250) : QColor(250, 251, 252));
        fill.setColorAt(1, selected ? QColor(190, 210, 238) : QColor(226, 230, 235));
        p.fillRect(QRectF(QPointF(0, 0), size), fill);
        p.setPen(QPen(QColor(170, 178, 188), 1));
        // The half-point offset puts a one-point line exactly on the last pixel row; the separator
        // on the right uses it for the last column.
        p.drawLine(QPointF(0, size.height() - 0.5), QPointF(size.width(), size.height() - 0.5));
        p.setPen(QPen(QColor(200, 206, 213), 1));
        // The column separator stops 3 points short at top and bottom, so it reads as a divider
        // within the header and not as a cell border.
        p.drawLine(QPointF(size.width() - 0.5, 3), QPointF(size.width() - 0.5, size.height() - 3));
    };
}

// The points keep one unit from the edges: at 9 x 7 the upward one is (1, 6), (4.5, 1), (8, 6).
WindowArtwork::Draw triangle(bool up)
{
    return [=](QPainter& p, const QSizeF& size) {
        const qreal w = size.width();
        const qreal h = size.height();
        if (up)
            polygon(p, kInkSoft, { { 1, h - 1 }, { w / 2, 1 }, { w - 1, h - 1 } });
        else
            polygon(p, kInkSoft, { { 1, 1 }, { w / 2, h - 1 }, { w - 1, 1 } });
    };
}

// The dark translucent pill behind the grid's hover buttons.
void overlayPill(QPainter& p, const QSizeF& size)
{
    // This function already has the signature of a Draw, so it is registered as it stands and
    // needs no factory. The half-point inset keeps the one-point rim inside the picture.
    const QRectF r = QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(58, 66, 76, 220));
    fill.setColorAt(1, QColor(22, 26, 31, 220));
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// A strip of rating stars for the rating menu items.
WindowArtwork::Draw stars(int count)
{
    // Stars are square cells as wide as the picture is high, set from the left. The registered
    // width has to be count times the height, as 36 x 12 for three, or the strip would be cut or
    // leave a gap.
    return [=](QPainter& p, const QSizeF& size) {
        const qreal side = size.height();
        for (int i = 0; i < count; ++i)
            inBox(p, QRectF(i * side, 0, side, side), [&] { glyphStar(p, kGold); });
    };
}

// Fills the table with names, sizes and closures; nothing is painted yet. The names are lookup
// keys, compared exactly and with case, so their spelling, spaces and extensions must stay as the
// callers use them: "popup_left_Disable" and "popup_middle_disable" differ on purpose of lookup.
QHash<QString, WindowArtwork::Piece> buildPieces()
{
    QHash<QString, WindowArtwork::Piece> all;
    const auto add = [&all](const QString& name, QSize size, WindowArtwork::Draw draw) {
        // insert replaces an earlier entry of the same name, so registering a name twice silently
        // keeps the later picture.
        all.insert(name, { size, std::move(draw) });
    };
    // Turns plain character pointers into QString, which QStringLiteral cannot do for the names
    // held in the arrays below.
    const auto s = [](const char* text) { return QString::fromLatin1(text); };

    // Scroller knobs (vertical and horizontal), three pieces in two looks.
    const std::array<const char*, 3> parts { "top", "middle", "bottom" };
    // The pieces share a thickness of 12. The middle needs little length because it looks the same
    // all along.
    const std::array<QSize, 3> vertical { QSize(12, 10), QSize(12, 4), QSize(12, 11) };
    for (int i = 0; i < 3; ++i) {
        for (const bool enable : { true, false }) {
            const QString look = enable ? s("enable") : s("disable");
            // The two-argument form of arg fills both places in one pass, giving names such as
            // "scrollBar_enable_top.tif".
            add(s("scrollBar_%1_%2.tif").arg(look, s(parts.at(i))), vertical.at(i), knobPiece(false, i, enable));
            // The horizontal "top" is the right end and "bottom" the left end.
            const int hpart = i == 0 ? 2 : (i == 2 ? 0 : 1);
            add(s("Horizontal_scrollBar_%1_%2.tif").arg(look, s(parts.at(i))), i == 1 ? QSize(4, 12) : QSize(10, 12),
                knobPiece(true, hpart, enable));
        }
    }

    // Three-slice push buttons and pop-ups.
    const std::array<const char*, 3> sides { "left", "middle", "right" };
    // The outer pieces are 8 wide to hold the whole corner of radius 5; the straight middle piece
    // is 4 wide.
    const std::array<QSize, 3> buttonSizes { QSize(8, 22), QSize(4, 22), QSize(8, 22) };
    for (int i = 0; i < 3; ++i) {
        add(s("normal_%1").arg(s(sides.at(i))), buttonSizes.at(i), slice(Look::Normal, 5, i));
        add(s("click_%1").arg(s(sides.at(i))), buttonSizes.at(i), slice(Look::Pressed, 5, i));
        add(s("disable_%1").arg(s(sides.at(i))), buttonSizes.at(i), slice(Look::Disabled, 5, i));
    }
    add(s("popup_left_normal"), QSize(8, 20), slice(Look::Normal, 4, 0));
    add(s("popup_left_click"), QSize(8, 20), slice(Look::Pressed, 4, 0));
    add(s("popup_left_Disable"), QSize(8, 20), slice(Look::Disabled, 4, 0));
    add(s("popup_middle_normal"), QSize(4, 20), slice(Look::Normal, 4, 1));
    add(s("popup_middle_click"), QSize(4, 20), slice(Look::Pressed, 4, 1));
    add(s("popup_middle_disable"), QSize(4, 20), slice(Look::Disabled, 4, 1));
    add(s("popup_right_normal"), QSize(20, 20), popupRight(Look::Normal));
    add(s("popup_right_click"), QSize(20, 20), popupRight(Look::Pressed));
    add(s("popup_right_disable"), QSize(20, 20), popupRight(Look::Disabled));

    // The view-type switch: five looks of four segments.
    for (int n = 1; n <= 4; ++n) {
        add(s("Normal-%1.tif").arg(n), QSize(32, 22), segment(n, Look::Normal));
        add(s("Normal_Segment_Click_%1.tif").arg(n), QSize(32, 22), segment(n, Look::Pressed));
        add(s("Selected-%1.tif").arg(n), QSize(32, 22), segment(n, Look::Selected));
        // Despite its name this picture uses the grey SelectedInactive look with dark ink, not the
        // pale Disabled one.
        add(s("SelectDisable-%1.tif").arg(n), QSize(32, 22), segment(n, Look::SelectedInactive));
        add(s("Disable-%1.tif").arg(n), QSize(32, 22), segment(n, Look::Disabled));
    }

    // Stepper.
    add(s("stepperControl_normal"), QSize(13, 22), stepper(0, true));
    add(s("stepperControl_ClickUP"), QSize(13, 22), stepper(1, true));
    add(s("stepperControl_ClickDown"), QSize(13, 22), stepper(2, true));
    add(s("stepperControl_disable"), QSize(13, 22), stepper(0, false));

    // Window frame.
    for (int i = 0; i < 3; ++i) {
        // As with the buttons, the outer pieces have room for the corner, here of radius 5.
        const int width = i == 1 ? 4 : 8;
        const QString side = i == 0 ? s("left") : (i == 1 ? s("middle") : s("right"));
        add(s("top_%1").arg(side), QSize(width, 56), framePiece(true, i));
        add(s("bottom_%1").arg(side), QSize(width, 24), framePiece(false, i));
    }

    // Sliders, progress and busy pictures.
    add(s("Knob_ImageZoomSlider-N.tiff"), QSize(11, 11), knob(QColor(236, 239, 243)));
    add(s("scrollbar.png"), QSize(90, 5), groove(QColor(196, 203, 212)));
    add(s("playerScroll.tif"), QSize(11, 11), knob(kWhite));
    add(s("volumeController.tif"), QSize(9, 9), knob(kWhite));
    add(s("VolumeControl_Slide.tif"), QSize(50, 5), groove(QColor(90, 100, 112)));
    add(s("progress_indicator.tif"), QSize(16, 16), spinner(kInk));
    add(s("progress_indicator_white.tif"), QSize(16, 16), spinner(kWhite));
    add(s("loading1"), QSize(32, 32), spinner(QColor(200, 206, 214)));
    add(s("thumbnail_progressIndicator_3"), QSize(118, 14), [](QPainter& p, const QSizeF& size) {
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, kAccent.lighter(130));
        fill.setColorAt(1, kAccentDeep);
        p.fillRect(QRectF(QPointF(0, 0), size), fill);
    });

    // Column headers.
    add(s("headerImage"), QSize(8, 18), header(false));
    add(s("SelectedHeaderImage"), QSize(8, 18), header(true));
    add(s("ascending"), QSize(9, 7), triangle(true));
    add(s("descending"), QSize(9, 7), triangle(false));

    // Grid cell overlay and badges.
    add(s("Buttons.png"), QSize(84, 22), overlayPill);
    add(s("Stream1.png"), QSize(14, 14), glyph(glyphStream, kWhite));
    add(s("Download.png"), QSize(14, 14), glyph(glyphDownload, kWhite));
    add(s("Stop.png"), QSize(14, 14), glyph(glyphStop, kWhite));
    add(s("Arrow.png"), QSize(14, 14), glyph(glyphPlay, kWhite));
    add(s("View.png"), QSize(14, 14), glyph(glyphLens, kWhite));
    add(s("NetworkBreak.png"), QSize(14, 14), glyph(glyphBrokenLink, kAlert));
    // The extension is part of the key: this .png is a disc with a white rim, while the .tif of
    // the same stem is a smaller plain dot of radius 16 * 0.22, about 3.5.
    add(s("download_alert.png"), QSize(20, 20), [](QPainter& p, const QSizeF& size) {
        p.setPen(QPen(kWhite, 2));
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2));
    });
    add(s("download_alert.tif"), QSize(16, 16), [](QPainter& p, const QSizeF& size) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QPointF(size.width() / 2, size.height() / 2), size.width() * 0.22, size.height() * 0.22);
    });
    add(s("Restricted_Video_Icon30.png"), QSize(30, 30), glyph(glyphNoEntry, kDanger));
    add(s("Restricted_Video_Icon16.png"), QSize(16, 16), glyph(glyphNoEntry, kDanger));
    add(s("Restricted_Video_Icon.tif"), QSize(30, 30), glyph(glyphNoEntry, kDanger));
    add(s("videoicon.tif"), QSize(16, 12), glyph(glyphFilm, kInkSoft));
    add(s("alert_List.png"), QSize(10, 10), glyph(glyphWarning, kAlert));
    add(s("Download_Up.png"), QSize(60, 16), pill(Look::Normal));
    add(s("Download_down.png"), QSize(60, 16), pill(Look::Pressed));
    // One painter serves the badge sizes. Height is fixed within a family, 22 for drag and 44 for
    // dock, and the width grows for longer counts.
    add(s("dragBadge1-2.tiff"), QSize(22, 22), badge());
    add(s("dragBadge3.tiff"), QSize(30, 22), badge());
    add(s("dragBadge4.tiff"), QSize(38, 22), badge());
    add(s("dragBadge5.tiff"), QSize(46, 22), badge());
    add(s("dockBadge1&2.tiff"), QSize(44, 44), badge());
    add(s("dockBadge3.tiff"), QSize(60, 44), badge());
    add(s("dockBadge4.tiff"), QSize(72, 44), badge());
    add(s("dockBadge5.tiff"), QSize(84, 44), badge());

    // Source-list icons.
    const QColor folder(118, 160, 214);
    add(s("downloads.tif"), QSize(16, 16), [](QPainter& p, const QSizeF& size) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5));
        // The inset of 3 leaves a 10 x 10 box, so the arrow stays well inside the 15-point disc.
        inBox(p, QRectF(QPointF(0, 0), size).adjusted(3, 3, -3, -3), [&] { glyphDownload(p, kWhite); });
    });
    add(s("favorites"), QSize(16, 16), glyph(glyphStar, kGold));
    add(s("panel_folder.tif"), QSize(16, 16), glyph(glyphFolder, folder));
    add(s("burn_folder.tif"), QSize(16, 16), withMark(glyphFolder, folder, glyphDisc, kInkSoft));
    add(s("burn_progress.tif"), QSize(16, 16), withMark(glyphDisc, kInkSoft, glyphPlay, kAlert));
    // glyphTrash takes an extra flag and so does not fit Glyph; the lambda fixes the flag. The
    // lock and chevron glyphs are wrapped in the same way.
    add(s("panel_trash.tif"), QSize(16, 16),
        glyph([](QPainter& p, const QColor& c) { glyphTrash(p, c, false); }, kInk));
    add(s("trash_full_icon.tif"), QSize(16, 16),
        glyph([](QPainter& p, const QColor& c) { glyphTrash(p, c, true); }, kInk));
    add(s("panel_allVideos.tif"), QSize(16, 16), glyph(glyphFilm, kAccent));
    add(s("panel_allImages.tif"), QSize(16, 16), glyph(glyphPhoto, kPhoto));
    add(s("panel_myProjects.tif"), QSize(16, 16), glyph(glyphStack, folder));
    add(s("panel_slideshow.tif"), QSize(16, 16), glyph(glyphSlideshow, kPhoto));
    add(s("movieSite_Icon.tif"), QSize(16, 16), withMark(glyphGlobe, kAccent, glyphPlay, kAccent));
    add(s("panel_photoSite.tif"), QSize(16, 16), withMark(glyphGlobe, kPhoto, glyphPhoto, kPhoto));
    add(s("smartFolder_movie.tif"), QSize(16, 16), withMark(glyphFolder, kAccent, glyphGear, kInk));
    add(s("smartFolder_photo.tif"), QSize(16, 16), withMark(glyphFolder, kPhoto, glyphGear, kInk));
    add(s("video_nw_elapsed.tif"), QSize(16, 16), withMark(glyphFolder, kAccent, glyphWarning, kAlert));
    add(s("photo_nw_elapsed.tif"), QSize(16, 16), withMark(glyphFolder, kPhoto, glyphWarning, kAlert));
    add(s("Video_Search.tif"), QSize(16, 16), withMark(glyphFilm, kAccent, glyphLens, kInk));
    add(s("Image_Search.tif"), QSize(16, 16), withMark(glyphPhoto, kPhoto, glyphLens, kInk));
    add(s("new_videoCollections.tif"), QSize(16, 16), withMark(glyphFolder, folder, glyphFilm, kAccent));
    add(s("new_photoCollections.tif"), QSize(16, 16), withMark(glyphFolder, folder, glyphPhoto, kPhoto));

    // Buttons under the list and in the content pane's bar (key and not-key looks).
    const QColor off(172, 180, 190);
    add(s("Leapord_Add_normal.tif"), QSize(22, 18), glyph(glyphPlus, kInk, 2));
    add(s("Leapord_Add_Disable.tif"), QSize(22, 18), glyph(glyphPlus, off, 2));
    add(s("Leapord_Delete_normal.tif"), QSize(22, 18), glyph(glyphMinus, kInk, 2));
    add(s("Leapord_Delete_Disable.tif"), QSize(22, 18), glyph(glyphMinus, off, 2));
    add(s("slideShow_enable.tiff"), QSize(24, 20), glyph(glyphSlideshow, kPhoto, 2));
    add(s("slideShow_disable.tiff"), QSize(24, 20), glyph(glyphSlideshow, off, 2));
    add(s("transferITunes_enable.tiff"), QSize(24, 20), withMark(glyphFilm, kAccent, glyphDownload, kInk));
    // The disabled twin passes the grey for both glyphs; the white disc behind the mark stays as
    // it is.
    add(s("transferITunes_disable.tiff"), QSize(24, 20), withMark(glyphFilm, off, glyphDownload, off));
    add(s("transferIPhoto_enable.tiff"), QSize(24, 20), withMark(glyphPhoto, kPhoto, glyphDownload, kInk));
    add(s("transferIPhoto_disable.tiff"), QSize(24, 20), withMark(glyphPhoto, off, glyphDownload, off));
    add(s("Default_button_image.tif"), QSize(11, 11), glyph(glyphCheck, kAccent));

    // Player controls, remote feedback and channel mode.
    add(s("playButton.tif"), QSize(24, 24), glyph(glyphPlay, kWhite, 2));
    add(s("pause.tif"), QSize(24, 24), glyph(glyphPause, kWhite, 2));
    add(s("normalMode.tif"), QSize(20, 16), glyph(glyphWindow, kWhite, 1));
    add(s("fullScreenMode.tif"), QSize(20, 16), glyph(glyphFullScreen, kWhite, 1));
    add(s("17_pause.tif"), QSize(96, 96), remoteFeedback(glyphPause));
    add(s("18_play.tif"), QSize(96, 96), remoteFeedback(glyphPlay));
    add(s("19_forward.tif"), QSize(96, 96), remoteFeedback(glyphForward));
    add(s("20_rewind.tif"), QSize(96, 96), remoteFeedback(glyphRewind));
    // The names are the bare level numbers, "0.tif" to "20.tif", twenty-one pictures in all, so a
    // level can be turned directly into a name.
    for (int level = 0; level <= 20; ++level)
        add(s("%1.tif").arg(level), QSize(96, 96), volumeFeedback(level));
    add(s("channelMode_play.tif"), QSize(32, 32), roundButton(glyphPlay, false));
    add(s("channelMode_play_click.tif"), QSize(32, 32), roundButton(glyphPlay, true));
    // The transparent colour drops glyphInfo's own disc and leaves the white letter on the
    // button's face. The white that roundButton passes is ignored, since it would hide the letter.
    add(s("channelMode_info.tif"), QSize(32, 32),
        roundButton([](QPainter& p, const QColor&) { glyphInfo(p, QColor(0, 0, 0, 0)); }, false));
    add(s("channelMode_info_click.tif"), QSize(32, 32),
        roundButton([](QPainter& p, const QColor&) { glyphInfo(p, QColor(0, 0, 0, 0)); }, true));
    const Glyph down = [](QPainter& p, const QColor& c) { glyphChevron(p, c, false); };
    const Glyph up = [](QPainter& p, const QColor& c) { glyphChevron(p, c, true); };
    // The resting and lit pictures of one button have unrelated names: scrollDown.tif pairs with
    // channelMode_next_click.tif, and ScrollUp.tif with channelMode_Previous_click.tif.
    add(s("scrollDown.tif"), QSize(32, 32), roundButton(down, false));
    add(s("channelMode_next_click.tif"), QSize(32, 32), roundButton(down, true));
    add(s("ScrollUp.tif"), QSize(32, 32), roundButton(up, false));
    add(s("channelMode_Previous_click.tif"), QSize(32, 32), roundButton(up, true));

    // Ratings.
    add(s("ratings.tiff"), QSize(12, 12), glyph(glyphStar, kGold));
    add(s("rating_star_disable.tif"), QSize(12, 12), glyph(glyphHollowStar, off));
    add(s("ratingstar.tif"), QSize(12, 12), glyph(glyphStar, kWhite));
    add(s("dot.tif"), QSize(12, 12), [](QPainter& p, const QSizeF& size) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QPointF(size.width() / 2, size.height() / 2), 1.6, 1.6);
    });
    // Starts at one star; there is no "star0.tif". The width of 12 * n matches the square cells
    // that stars() lays out.
    for (int n = 1; n <= 5; ++n)
        add(s("star%1.tif").arg(n), QSize(12 * n, 12), stars(n));

    // Preferences and small marks.
    add(s("preference_general"), QSize(32, 32), glyph(glyphGear, kInkSoft, 2));
    add(s("preference_playBack"), QSize(32, 32), glyph(glyphStream, kAccent, 2));
    add(s("preference_parental"), QSize(32, 32), glyph(glyphShield, kPhoto, 2));
    add(s("Lock"), QSize(16, 16), glyph([](QPainter& p, const QColor& c) { glyphLock(p, c, false); }, kInk));
    add(s("unlock"), QSize(16, 16), glyph([](QPainter& p, const QColor& c) { glyphLock(p, c, true); }, kInk));
    add(s("App_Version_Info"), QSize(14, 14), glyph(glyphInfo, kAccent));

    // Backgrounds.
    add(s("strip"), QSize(8, 32), [](QPainter& p, const QSizeF& size) {
        QLinearGradient fill(0, 0, 0, size.height());
        fill.setColorAt(0, QColor(70, 78, 88));
        fill.setColorAt(1, kDark);
        p.fillRect(QRectF(QPointF(0, 0), size), fill);
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        p.drawLine(QPointF(0, 0.5), QPointF(size.width(), 0.5));
    });
    add(s("Shading"), QSize(256, 256), [](QPainter& p, const QSizeF& size) {
        // Centred at 30 percent with the full width as radius. At 256 points the far corner is 0.7
        // * 256 * 1.41, about 253, from the centre, so the shading fades out almost exactly there.
        QRadialGradient fill(QPointF(size.width() * 0.3, size.height() * 0.3), size.width());
        fill.setColorAt(0, QColor(255, 255, 255, 200));
        fill.setColorAt(0.6, QColor(200, 200, 200, 90));
        fill.setColorAt(1, QColor(0, 0, 0, 0));
        p.fillRect(QRectF(QPointF(0, 0), size), fill);
    });
    return all;
}

} // namespace

const QHash<QString, WindowArtwork::Piece>& WindowArtwork::pieces()
{
    // A local static is initialised once, on the first call, even when several threads call
    // together. The reference stays valid until the program ends, so callers need not copy the
    // table.
    static const QHash<QString, Piece> all = buildPieces();
    return all;
}

// The values are names, not pictures, so a caller looks the result up in turn: "pop-norm-mid"
// gives "popup_middle_normal", which is a key of pieces(). A renamed pop-up piece must be changed
// here too.
const QHash<QString, QString>& WindowArtwork::aliases()
{
    static const QHash<QString, QString> all {
        { QStringLiteral("NSApplicationIcon"), QStringLiteral("zerath") },
        { QStringLiteral("pop-norm-left"), QStringLiteral("popup_left_normal") },
        { QStringLiteral("pop-norm-mid"), QStringLiteral("popup_middle_normal") },
        { QStringLiteral("pop-norm-right"), QStringLiteral("popup_right_normal") },
    };
    return all;
}
