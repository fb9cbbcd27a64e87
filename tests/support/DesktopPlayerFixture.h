#pragma once

// The content pane with the real players joined to it as the program joins them, for tests that run on a
// desktop (a virtual X display with a window manager: ctest runs them through desktop-session.sh), and the long
// clip such tests play. Header only: its users link the application library.

#include "support/ContentPaneTestKit.h"

#include "app/Middleware/QVPlayHost.h"
#include "core/QVAppStatus.h"
#include "core/QVExternalTool.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace qvtest {

class DesktopPlayerFixture : public ContentPaneFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display with a window manager (ctest runs it through desktop-session.sh)";
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
        ContentPaneFixture::SetUp();
        mHandler.setPlayerMakers(
            &QVMovieController::makeMovieController, [] { return std::make_unique<QVImageController>(); });
        mHost = std::make_unique<QVPlayHost>(mHandler, *mPane, mPaneView.get());
    }

    void TearDown() override
    {
        if (!mRegistry)
            return;
        mHost.reset();
        ContentPaneFixture::TearDown();
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    }

    // A clip long enough to be still playing when the busiest machine has brought its window up.
    static bool makeLongClip(const QString& path)
    {
        QProcess ffmpeg;
        ffmpeg.start(QVExternalTool::ffmpegPath(),
            { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=160x120:rate=4:duration=120"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"), path });
        return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0 && QFile::exists(path);
    }

    QVMovieController* movie() const { return dynamic_cast<QVMovieController*>(mHandler.movieController()); }
    QVImageController* photos() const { return dynamic_cast<QVImageController*>(mHandler.imageController()); }

    QVPlayHandler mHandler;
    std::unique_ptr<QVPlayHost> mHost;
};

} // namespace qvtest
