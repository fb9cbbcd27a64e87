#pragma once

// The Pictarn site's address rules: the thumbnail address cut out of a feed item's HTML image tag, and the
// full-size photo address derived from the thumbnail address.

#include <QString>

namespace QVPictarnAddresses {

// The image-tag markers of the media-key list.
struct ImageTagMarkers {
    QString source; // "ThumbnailAttr", the text before the quoted address ("src=")
    QString width; // "ImageSrcWidthAttr", "ImageSrcHeightAttr", "ImageSrcAltAttr": texts that may follow the
    QString height; // address; it ends before them
    QString alt;
};

// The address in an image tag such as <img src="ADDR" width="100" height="75" alt="x" />: the text after the
// first `source` marker (up to a second one), less its opening quote, cut before the first width, then height,
// then alt marker, less its closing quote. "&amp;" in it stands for "&" (the tag is HTML). Empty when the tag
// has no `source` marker or nothing is left.
QString thumbnailAddressFromImageTag(const QString& imageTag, const ImageTagMarkers& markers);

// The address constants of the full-size photos.
struct FullSizeServer {
    QString thumbnailMarker; // kMediaDownloadUrlAttrTag: the image servers' domain and "/"
    QString prefix; // kMediaDownloadUrlValue: scheme and host-name part before the server token
    QString part; // kMediaDownloadURLPart: host-name part after the server token, and "/"
};

// The full-size address of a thumbnail address. R is the text after the first marker (up to a second one) less
// its first two characters ("t/"). With a "/" in R the server token is R's first two characters and the path
// starts at its fourth; otherwise the token is its first character and the path starts at its third. The
// path's file name loses its last three characters before the extension for "_ph":
//   marker + "t/40/740/8/1234_th.jpg" -> prefix + "40" + part + "740/8/1234_ph.jpg".
// Empty when the thumbnail has no marker or is too short for these steps.
QString fullSizeAddressForThumbnail(const QString& thumbnail, const FullSizeServer& server);

// The extension of an address's file name (after its last "."; a query or fragment is not part of it), empty
// when it has none; `stem` gets the file name without it.
QString fileNameExtension(const QString& address, QString* stem = nullptr);

} // namespace QVPictarnAddresses
