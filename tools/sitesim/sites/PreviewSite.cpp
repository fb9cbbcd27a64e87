/*
 * Answers any path below one prefix with an HTML page generated from the id in that path, keeping
 * no state and no list of known ids.
 */
#include "tools/sitesim/sites/PreviewSite.h"

#include "tools/sitesim/SiteSimulator.h"

namespace qvsim {

namespace {

const QString kPreviewPrefix = QStringLiteral("/preview/");

} // namespace

QString PreviewSite::pageTitle(const QString& id)
{
    return id + QStringLiteral(" - Preview");
}

void PreviewSite::install(SiteSimulator& simulator)
{
    simulator.addPrefixRoute(kPreviewPrefix, [](const Request& request) {
        // Only the first segment after the prefix counts, so "/preview/abc/more" shows "abc". The
        // id is escaped here, once, before it goes into the title, the heading and the image
        // address.
        const QString id = request.path.mid(kPreviewPrefix.size()).section(QLatin1Char('/'), 0, 0).toHtmlEscaped();
        // The image address has no host, so the browser asks the same simulator for it. Both
        // values go in with one arg() call, which leaves a "%2" inside an id alone.
        const QString page = QStringLiteral(
            "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>%1</title>\n"
            "<style>body{font-family:sans-serif;background:#1d1f24;color:#e8e8e8;margin:24px}"
            "h1{font-size:22px;font-weight:600}.player{width:480px;height:270px;background:#000;display:flex;"
            "align-items:center;justify-content:center;border-radius:6px}"
            ".player img{width:480px;height:270px;object-fit:cover;border-radius:6px}"
            "p{color:#a8acb4}</style></head>\n"
            "<body><h1>%2</h1><div class=\"player\"><img src=\"/clipwell/thumbs/%2.jpg\" alt=\"\"></div>"
            "<p>A video of the simulated site, shown before it is downloaded.</p></body>\n</html>\n")
                                 .arg(pageTitle(id), id);
        return Response::html(200, page.toUtf8());
    });
}

} // namespace qvsim
