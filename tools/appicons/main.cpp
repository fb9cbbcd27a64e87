// Draws the application icon at the sizes of the desktop's icon theme, for the launchers and software centres
// that read PNG only. Usage: quorvel-appicons ICON.svg OUTPUT_FOLDER SIZE...
// Writes OUTPUT_FOLDER/<size>x<size>/apps/quorvel.png for each size.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Drawing into an image needs no display and no window system: a build machine has neither.
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 3) {
        err << "usage: quorvel-appicons ICON.svg OUTPUT_FOLDER SIZE...\n";
        return 2;
    }
    QSvgRenderer renderer(arguments.at(0));
    if (!renderer.isValid()) {
        err << "quorvel-appicons: cannot read " << arguments.at(0) << '\n';
        return 1;
    }
    for (const QString& text : arguments.mid(2)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size <= 0) {
            err << "quorvel-appicons: not a size: " << text << '\n';
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments.at(1)).arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        if (!QDir().mkpath(folder) || !image.save(folder + QStringLiteral("/quorvel.png"))) {
            err << "quorvel-appicons: cannot write " << folder << "/quorvel.png\n";
            return 1;
        }
    }
    return 0;
}
