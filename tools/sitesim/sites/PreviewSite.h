#pragma once

// Web pages for the preview window, for the loopback simulator: a small page per video, with a title the tests
// read back and a body that looks like a video page.
//
//   qvsim::PreviewSite::install(simulator);
//
// Routes:
//   /preview/<id>          the video's page: title "<id> - Preview", a heading, the video's thumbnail and a line
//                          of text (the thumbnail is the Clipwell site's, when that site is installed)

#include <QString>

namespace qvsim {

class SiteSimulator;

class PreviewSite {
public:
    static void install(SiteSimulator& simulator);
    // The page's title for a video.
    static QString pageTitle(const QString& id);
};

} // namespace qvsim
