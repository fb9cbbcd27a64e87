// Writes a file the way the program's outside writes do, until it is killed: a slideshow movie of the photos
// given, or a conversion of a downloaded video. It prints "writing" once the write has started and "done" if it
// ever ends.
//
// usage: partfile_writer slideshow <movie> <photo>...
//        partfile_writer convert <source> <encoder>

#include "conversion/ConversionTestKit.h"
#include "core/QVConversionProxy.h"
#include "core/QVExternalTool.h"
#include "slideshow/QVSlideshowCreator.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The user-data folder of the test that started it: the same home, the same test mode.
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const auto say = [](const char* what) {
        std::printf("%s\n", what);
        std::fflush(stdout);
    };

    if (args.at(1) == QLatin1String("slideshow")) {
        QVSlideshowCreator creator;
        creator.setImages(args.mid(3));
        creator.setDelay(30.0f); // long enough to be killed in the middle
        QObject::connect(&creator, &QVSlideshowCreator::finished, &app, [&](bool, const QString&) {
            say("done");
            app.quit();
        });
        if (!creator.createMovieAt(args.at(2)))
            return 1;
        say("writing");
        return app.exec();
    }
    if (args.at(1) == QLatin1String("convert")) {
        QVExternalTool::setFfmpegPath(args.at(3));
        const auto delegate = std::make_shared<convkit::RecordingDelegate>();
        const auto proxy = std::make_shared<QVConversionProxy>();
        proxy->setRequestInfo(convkit::conversionInfo(args.at(2), args.at(2), 0, delegate));
        proxy->executeRequest();
        say("writing");
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (delegate->calls() > 0) {
                say("done");
                app.quit();
            }
        });
        poll.start(50);
        return app.exec();
    }
    return 2;
}
