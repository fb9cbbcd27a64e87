// A pasted video link, with the link rules the program ships: whatever is pasted, a link accepted is a web
// address of the lookup's site within the length bound, and the identifier cut from it is one.

#include "tests/fuzz/FuzzSupport.h"

#include "views/Info/QVVeltrioURLStrip.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    static const QVVeltrioURLStrip strip(
        QStringLiteral(QUORVEL_SOURCE_DIR "/resources/PluginSupport/QVVeltrioURLStrip.plist"),
        QStringLiteral("www.veltrio.com"));
    const QString link = QString::fromUtf8(fuzz::bytesOf(data, size));
    const bool valid = strip.isPreviewURLValid(link);
    const QString id = strip.getVeltrioIDfromPreviewURL(link);
    fuzz::check(id.isEmpty() || QVVeltrioURLStrip::isVideoID(id), "the identifier cut out is not one");
    fuzz::check(id.size() <= QVVeltrioURLStrip::kMaxVideoIDLength, "the identifier cut out is too long");
    if (valid) {
        fuzz::check(link.size() <= QVVeltrioURLStrip::kMaxLinkLength, "a link over the length bound was accepted");
        const QUrl url(link.trimmed());
        fuzz::check(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"),
            "a link that is no web address was accepted");
        const QString host = url.host().toLower();
        fuzz::check(host == QLatin1String("veltrio.com") || host.endsWith(QLatin1String(".veltrio.com")),
            "a link of another site was accepted");
    }
    (void)QVVeltrioURLStrip::siteDomain(link);
    return 0;
}
