#pragma once

// The fixed vocabulary between the application and its site plug-ins: request types, pending-data bits,
// dictionary keys and the error texts both sides compare whole and case-sensitively.

#include <QMetaType>
#include <QString>

#include <functional>

// See QVContract::kAdoptableFileCheckKey.
using QVAdoptableFileCheck = std::function<bool(const QString& path)>;
Q_DECLARE_METATYPE(QVAdoptableFileCheck)

namespace QVContract {

// Request types, carried by every request and handed back in every callback.
enum RequestType : int {
    kRequestSiteListing = 0,
    kRequestSearch = 1,
    kRequestSmartFolderQuery = 2,
    kRequestDownload = 3,
    kRequestThumbnail = 4,
    kRequestConversion = 5,
    kRequestSingleVideo = 6,
    kRequestPreviewLink = 7,
};

// Bits of the pendingData argument of QVDelegate::didEndWithDataPendingDataRequest.
enum PendingData : int {
    kPendingMoreResults = 1, // this execution will call again by itself
    kPendingNextPage = 2, // a further page exists; queue the same request again
};

// Kinds of QVDelegate::setPendingMetaDataType.
enum PendingMetaDataKind : int {
    kMetaDataDownloadUrl = 5,
    kMetaDataPreviewUrl = 7,
};

// Request-info dictionary keys.
inline const QString kSiteId = QStringLiteral("SiteId");
inline const QString kResponder = QStringLiteral("Responder");
inline const QString kResultCountKey = QStringLiteral("ResultCountKey");
inline const QString kUserName = QStringLiteral("UserName");
inline const QString kUserPassword = QStringLiteral("UserPassword");
inline const QString kSearchCriteria = QStringLiteral("SearchCriteria");
inline const QString kFilterRules = QStringLiteral("FilterRules");
inline const QString kPageNumberKey = QStringLiteral("PageNumberKey");
inline const QString kMediaId = QStringLiteral("MediaId");
inline const QString kMediaTitle = QStringLiteral("MediaTitle");
inline const QString kPluginData = QStringLiteral("PluginData");
inline const QString kHQVideo = QStringLiteral("HQVideo");
inline const QString kMediaPreviewUrl = QStringLiteral("MediaPreviewUrl");
inline const QString kDownloadLocationKey = QStringLiteral("DownloadLocationKey");
// A file already at a download's destination that the library does not know (a download whose save a crash
// lost), of the announced size and type, is taken as the download instead of a second copy beside it. The value
// (a QVAdoptableFileCheck) answers whether the library does not know the file at a path; any thread.
inline const QString kAdoptableFileCheckKey = QStringLiteral("AdoptableFileCheck");
// A download is written under a hidden temporary name in its folder, "." + the file name + this + six letters or
// digits, and renamed to its file name only when whole. The program removes such leftovers at start.
inline const QString kPartialDownloadInfix = QStringLiteral(".qvpart-");
inline const QString kMediaUrlKey = QStringLiteral("MediaUrlKey");
inline const QString kMediaSourcePath = QStringLiteral("MediaSourcePath");
inline const QString kMediaDestPath = QStringLiteral("MediaDestPath");
inline const QString kMediaQuality = QStringLiteral("MediaQuality");
inline const QString kConversionDelegate = QStringLiteral("ConversionDelegate");

// Item dictionary keys (what a listing or search answers per item).
inline const QString kMediaType = QStringLiteral("MediaType");
inline const QString kMediaPlaytime = QStringLiteral("MediaPlaytime");
inline const QString kMediaAuthor = QStringLiteral("MediaAuthor");
inline const QString kMediaDescription = QStringLiteral("MediaDescription");
inline const QString kMediaComment = QStringLiteral("MediaComment");
inline const QString kMediaCategory = QStringLiteral("MediaCategory");
inline const QString kMediaFileSize = QStringLiteral("MediaFileSize");
inline const QString kMediaRating = QStringLiteral("MediaRating");
inline const QString kMediaDateAdded = QStringLiteral("MediaDateAdded");
inline const QString kMediaDimension = QStringLiteral("MediaDimension");
inline const QString kMediaFormat = QStringLiteral("MediaFormat");
inline const QString kMediaDownloadUrl = QStringLiteral("MediaDownloadUrl");
inline const QString kMediaThumbnailUrl = QStringLiteral("MediaThumbnailUrl");
inline const QString kMediaLicense = QStringLiteral("MediaLicense");
// "MediaId", "MediaTitle", "PluginData" and "MediaPreviewUrl" are shared with the request-info keys above.

// Site-information keys.
inline const QString kSiteCapability = QStringLiteral("SiteCapability");
inline const QString kSiteURL = QStringLiteral("SiteURL");
inline const QString kSiteName = QStringLiteral("SiteName");
inline const QString kSiteType = QStringLiteral("SiteType");
inline const QString kSearchCapability = QStringLiteral("SearchCapability");
inline const QString kTitleFilter = QStringLiteral("TitleFilter");
inline const QString kAuthorFilter = QStringLiteral("AuthorFilter");
inline const QString kRatingFilter = QStringLiteral("RatingFilter");
inline const QString kUserInputRequired = QStringLiteral("UserInputRequired");
inline const QString kMediaInfoSupported = QStringLiteral("MediaInfoSupported");

// Site types of "SiteType".
enum SiteType : int { kVideoSite = 0, kPhotoSite = 1 };

// Error texts. The apostrophe of "can’t connect to host" is U+2019.
inline const QString kErrorTimedOut = QStringLiteral("timed out");
inline const QString kErrorCannotConnectToSite = QStringLiteral("Cannot connect to the site");
// The site was reached but answered with its own web page (a maintenance page, a login wall) where a feed belongs.
inline const QString kErrorSiteSentWebPage = QStringLiteral("The site answered with a web page");
inline const QString kErrorNoInternetConnection = QStringLiteral("no Internet connection");
inline const QString kErrorCantConnectToHost = QStringLiteral(u"can\u2019t connect to host");
inline const QString kErrorNoResultsFound = QStringLiteral("No Results Found");
inline const QString kErrorNoItemsFound = QStringLiteral("No Items Found");
inline const QString kErrorInvalidUser = QStringLiteral("Invalid User");
inline const QString kErrorCannotWriteFile = QStringLiteral("Cannot write file");
inline const QString kErrorCannotOpenFile = QStringLiteral("Cannot open file");
inline const QString kErrorURLNotFound = QStringLiteral("URL Not Found");
inline const QString kErrorDownloadFileNotFound = QStringLiteral("Download File Not Found");
inline const QString kErrorResultCount = QStringLiteral("Number of items required either exceeds or not specified");

} // namespace QVContract
