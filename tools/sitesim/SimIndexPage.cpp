/*
 * Assembles the index page as UTF-8 HTML in three pieces: a head with the base address, one line
 * for each setting inside a preformatted block, and a fixed closing part.
 */
#include "tools/sitesim/SimIndexPage.h"

namespace qvsim::indexpage {

QByteArray html(const QString& baseUrl, const QStringList& settings)
{
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>quorvel-sitesim</title>"
                                  "</head>\n<body>\n<h1>quorvel-sitesim</h1>\n<p>A loopback web server playing the "
                                  "five media sites at %1.</p>\n<p>Settings that point the site plug-ins here "
                                  "(<code>quorvel-sitesim --write-settings HOME</code> writes them):</p>\n<pre>\n")
                       .arg(baseUrl.toHtmlEscaped());
    // Settings are escaped because an ampersand or angle bracket would be read as markup; the
    // newline alone separates them.
    for (const QString& setting : settings)
        page += setting.toHtmlEscaped() + QLatin1Char('\n');
    page += QStringLiteral("</pre>\n<p>Test accounts, search words that play faults and the routes of each site: "
                           "tools/sitesim/README.md.</p>\n</body></html>\n");
    return page.toUtf8();
}

} // namespace qvsim::indexpage
