// Draws every picture the image store knows on one sheet: each at 1x and at 2x, on a light and a dark ground
// (white glyphs must show too), with its name and natural size below. Usage: quorvel-artsheet OUTPUT.png

#include "core/QVImageStore.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kColumns = 6;
constexpr int kCellWidth = 300;
constexpr int kLabelHeight = 30;
constexpr int kMargin = 10;

int cellHeight(const QSize& size)
{
    return std::max(size.height() * 2, 24) + kLabelHeight + 2 * kMargin;
}

void drawCell(QPainter& p, const QRect& cell, const QString& name, QVImageStore& store)
{
    const QSize size = store.naturalSize(name);
    const QImage one = store.imageNamed(name, 1.0);
    // The 2x picture is shown at its pixel size, so its detail can be judged.
    QImage two = store.imageNamed(name, 2.0);
    two.setDevicePixelRatio(1.0);
    const int half = cell.width() / 2;
    p.fillRect(QRect(cell.topLeft(), QSize(half, cell.height() - kLabelHeight)), QColor(238, 240, 243));
    p.fillRect(QRect(cell.topLeft() + QPoint(half, 0), QSize(half, cell.height() - kLabelHeight)), QColor(52, 58, 66));
    // Wide pictures get the whole cell width at 1x and are shown once.
    if (size.width() * 3 + 3 * kMargin > half) {
        p.drawImage(QPointF(cell.x() + kMargin, cell.y() + kMargin), one);
    } else {
        p.drawImage(QPointF(cell.x() + kMargin, cell.y() + kMargin), one);
        p.drawImage(QPointF(cell.x() + kMargin + size.width() + kMargin, cell.y() + kMargin), two);
        p.drawImage(QPointF(cell.x() + half + kMargin, cell.y() + kMargin), one);
        p.drawImage(QPointF(cell.x() + half + kMargin + size.width() + kMargin, cell.y() + kMargin), two);
    }
    p.setPen(QColor(30, 30, 30));
    const QString label = QStringLiteral("%1  %2x%3").arg(name).arg(size.width()).arg(size.height());
    p.drawText(QRect(cell.x() + 4, cell.bottom() - kLabelHeight + 4, cell.width() - 8, kLabelHeight - 4),
        Qt::AlignLeft | Qt::AlignTop, QFontMetrics(p.font()).elidedText(label, Qt::ElideMiddle, cell.width() - 8));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: quorvel-artsheet OUTPUT.png\n";
        return 2;
    }
    QVImageStore& store = QVImageStore::imageStore();
    const QStringList names = store.names();

    // Row heights follow the tallest picture of the row.
    QList<int> rowHeights;
    for (qsizetype i = 0; i < names.size(); i += kColumns) {
        int height = 0;
        for (qsizetype j = i; j < std::min(i + kColumns, names.size()); ++j)
            height = std::max(height, cellHeight(store.naturalSize(names.at(j))));
        rowHeights.append(height);
    }
    int total = 0;
    for (const int h : std::as_const(rowHeights))
        total += h;

    QImage sheet(kColumns * kCellWidth, total, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    int y = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int row = static_cast<int>(i / kColumns);
        if (i % kColumns == 0 && i > 0)
            y += rowHeights.at(row - 1);
        const QRect cell(static_cast<int>(i % kColumns) * kCellWidth, y, kCellWidth, rowHeights.at(row));
        drawCell(p, cell.adjusted(2, 2, -2, -2), names.at(i), store);
    }
    p.end();
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        err << "cannot write " << argv[1] << "\n";
        return 1;
    }
    err << names.size() << " pictures drawn to " << argv[1] << "\n";
    return 0;
}
