// The item commands' rules without windows: which command is enabled for which items in which collection, how
// the entries read, what a validation does to the rating and collection entries; which collections the
// "Add_to_Collection" submenu offers; the mail message; the desktop picture per desktop and the file reveal,
// both through a recording stand-in for the desktop.
#include "core/QVAggregate.h"
#include "core/QVDesktopPicture.h"
#include "core/QVFileReveal.h"
#include "core/QVMailLink.h"
#include "core/QVMediaItem.h"
#include "core/QVSystemCalls.h"
#include "support/RecordingSystemCalls.h"
#include "views/Commands/QVItemCommandMenu.h"
#include "views/Commands/QVItemCommandValidator.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Command = QVItemCommandValidator::Command;
using QVItemCommandValidator::ItemFacts;
using QVItemCommandValidator::Snapshot;

// Bit flags, each a separate power of two, so one row can join several with "|": kRestricted |
// kParentalOff is 1 + 16 = 17. A new condition needs the next free power of two, or it would
// switch on two others as well.
enum Condition : int {
    // With no bit set the surroundings are the favourable ones: window key, parental lock on,
    // transfer button on, file present, nothing burning or exporting. That is why several flags
    // are worded as something missing or off.
    kNone = 0,
    kRestricted = 1,
    kNoFile = 2, // downloaded once, but its file is gone
    kBurning = 4,
    kTransferButtonOff = 8,
    kParentalOff = 16,
    kPlayback = 32, // an item plays in place of the views
    kNotKey = 64,
    kExportRunning = 128,
};

// One selected item in that state, in a collection of that type and category.
Snapshot snapshotFor(int state, int type, int category, int conditions)
{
    // Fields that are not set below, such as moviePlaying and the item's rating, keep the defaults
    // of their types. A test that needs them sets them on the returned snapshot.
    Snapshot s;
    s.aggregateType = type;
    s.categoryType = category;
    ItemFacts item;
    item.state = state;
    // A downloading item counts as valid without a file, so kNoFile changes nothing for it. A
    // downloaded or viewed item needs its file, and an item in another state, such as the 0 of the
    // "not downloaded" rows, is invalid whatever the conditions.
    item.valid = state == QVMediaItem::kDownloading
        || ((state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed) && !(conditions & kNoFile));
    // The masked int turns into a bool, so a set bit of any value gives true. The other flags
    // below are read the same way.
    item.restricted = conditions & kRestricted;
    s.fullSelection = { item };
    // This selection goes by the state alone. With kNoFile a downloaded item is therefore still
    // listed here while its valid flag is false, and the tests rely on being able to tell these
    // two apart. Each list holds its own copy of the item, so a later change in one does not reach
    // the other.
    if (state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed)
        s.downloadedSelection = { item };
    s.mainWindowKey = !(conditions & kNotKey);
    // Fixed to true: no condition bit turns the network off, so nothing in this table covers
    // commands without a connection.
    s.networkReachable = true;
    s.burnInProgress = conditions & kBurning;
    s.transferButtonEnabled = !(conditions & kTransferButtonOff);
    s.parentalLockOn = !(conditions & kParentalOff);
    s.mainWindowPlayback = conditions & kPlayback;
    s.exportRunning = conditions & kExportRunning;
    return s;
}

// Short names keep each table row on one line. The library of the rows is the default aggregate.
constexpr int kLibrary = QVAggregate::kDefaultAggregate;
constexpr int kUser = QVAggregate::kUserAggregate;
constexpr int kSmart = QVAggregate::kSmartAggregate;
constexpr int kTrash = QVAggregate::kTrashAggregate;
constexpr int kListing = QVAggregate::kSiteListingAggregate;
constexpr int kSearch = QVAggregate::kSiteSearchAggregate;
constexpr int kBurn = QVAggregate::kBurnAggregate;
constexpr int kDownloads = QVAggregate::kDownloadingAggregate;
constexpr int kSearchIn = QVAggregate::kSearchInAggregate;
constexpr int kVideo = QVAggregate::kVideoCategory;
constexpr int kPhoto = QVAggregate::kPhotoCategory;
constexpr int kMixed = QVAggregate::kMixedCategory;

// Rows are filled by position, and state, type, category and conditions are all plain ints. Two
// swapped values would still compile and would test a different case, so keep to this order.
struct Row {
    const char* name;
    Command command;
    // Written as a number in the table; the row names show 0 as not downloaded, 1 as downloading
    // and 4 as viewed.
    int state;
    int type;
    int category;
    int conditions;
    // The expected answer for the command, not a condition that goes into the snapshot.
    bool enabled;
};

// Rows mostly come in groups that differ in one respect, so a failure points at the rule that
// changed. For "info", state 1 is enabled in the library and disabled in the downloads collection,
// which shows that the collection decides there and not the item.
TEST(ItemCommandRules, CommandByItemStateCollectionTypeAndRestriction)
{
    // Worked example: "export, restricted, lock off" has conditions 17, so the snapshot holds a
    // restricted item with parentalLockOn false, and export is expected. The row before it has
    // conditions 1, which leaves the lock on, and the same item is refused.
    const Row rows[] = {
        // Sharing and opening need a valid item that is not restricted.
        { "mail, viewed, library", Command::MailLink, 4, kLibrary, kVideo, kNone, true },
        { "mail, restricted", Command::MailLink, 4, kLibrary, kVideo, kRestricted, false },
        { "mail, file gone", Command::MailLink, 3, kLibrary, kVideo, kNoFile, false },
        { "mail, not downloaded", Command::MailLink, 0, kLibrary, kVideo, kNone, false },
        { "copy, restricted, user collection", Command::CopyHyperlink, 3, kUser, kVideo, kRestricted, false },
        { "copy, user collection", Command::CopyHyperlink, 3, kUser, kVideo, kNone, true },
        { "reveal, smart folder", Command::ShowInFinder, 4, kSmart, kVideo, kNone, true },
        { "reveal, restricted", Command::ShowInFinder, 4, kSmart, kVideo, kRestricted, false },
        { "open, search inside", Command::OpenWithDefaultApplication, 3, kSearchIn, kMixed, kNone, true },
        { "open, restricted", Command::OpenWithDefaultApplication, 3, kSearchIn, kMixed, kRestricted, false },
        { "item page, restricted", Command::OpenLinkInSite, 3, kLibrary, kVideo, kRestricted, false },
        { "item page", Command::OpenLinkInSite, 3, kLibrary, kVideo, kNone, true },
        // Info, rating and marks stay for restricted items.
        { "info, restricted", Command::ShowInfo, 3, kLibrary, kVideo, kRestricted, true },
        { "info, downloading item", Command::ShowInfo, 1, kLibrary, kVideo, kNone, true },
        { "info, not downloaded", Command::ShowInfo, 0, kLibrary, kVideo, kNone, false },
        { "info, downloads collection", Command::ShowInfo, 1, kDownloads, kVideo, kNone, false },
        { "rating, not downloaded", Command::ApplyRating, 0, kLibrary, kVideo, kNone, true },
        { "rating, restricted", Command::ApplyRating, 3, kUser, kVideo, kRestricted, true },
        { "mark new, restricted", Command::MarkAsNew, 3, kLibrary, kVideo, kRestricted, true },
        { "mark new, not downloaded", Command::MarkAsNew, 0, kLibrary, kVideo, kNone, false },
        { "restrict, video", Command::MarkAsRestricted, 3, kSmart, kVideo, kNone, true },
        { "restrict, photos", Command::MarkAsRestricted, 3, kLibrary, kPhoto, kNone, false },
        { "restrict, mixed", Command::MarkAsRestricted, 4, kSearchIn, kMixed, kRestricted, true },
        // Site listings, site searches and the Trash take no item commands but play, export and link.
        { "mail, trash", Command::MailLink, 3, kTrash, kVideo, kNone, false },
        { "trash entry, trash", Command::MoveItemToTrash, 3, kTrash, kVideo, kNone, false },
        { "rating, site listing", Command::ApplyRating, 3, kListing, kVideo, kNone, false },
        { "info, site search", Command::ShowInfo, 3, kSearch, kVideo, kNone, false },
        { "play, trash", Command::PlayItem, 3, kTrash, kVideo, kNone, true },
        // The burn collection: only moving to the Trash, and not while burning.
        { "trash entry, burn", Command::MoveItemToTrash, 3, kBurn, kVideo, kNone, true },
        { "trash entry, burning", Command::MoveItemToTrash, 3, kBurn, kVideo, kBurning, false },
        { "info, burn", Command::ShowInfo, 3, kBurn, kVideo, kNone, false },
        { "trash entry, file gone", Command::MoveItemToTrash, 3, kUser, kVideo, kNoFile, true },
        // Main-window playback leaves play, export and link.
        { "mail, playback", Command::MailLink, 3, kLibrary, kVideo, kPlayback, false },
        { "export, playback", Command::ExportVideo, 3, kLibrary, kVideo, kPlayback, true },
        { "play, playback", Command::PlayItem, 3, kLibrary, kVideo, kPlayback, true },
        { "mail, window not key", Command::MailLink, 3, kLibrary, kVideo, kNotKey, false },
        // Play: downloaded videos only.
        { "play, photos", Command::PlayItem, 3, kLibrary, kPhoto, kNone, false },
        { "play, not downloaded", Command::PlayItem, 0, kLibrary, kVideo, kNone, false },
        { "play, restricted (the player refuses)", Command::PlayItem, 3, kLibrary, kVideo, kRestricted, true },
        // Export: one video of a library, not restricted while the parental lock is on, one at a time.
        { "export", Command::ExportVideo, 4, kLibrary, kVideo, kNone, true },
        { "export, restricted", Command::ExportVideo, 4, kLibrary, kVideo, kRestricted, false },
        { "export, restricted, lock off", Command::ExportVideo, 4, kLibrary, kVideo, kRestricted | kParentalOff, true },
        { "export, user collection", Command::ExportVideo, 4, kUser, kVideo, kNone, false },
        { "export, photos", Command::ExportVideo, 4, kLibrary, kPhoto, kNone, false },
        { "export, one running", Command::ExportVideo, 4, kLibrary, kVideo, kExportRunning, false },
        // The desktop picture: photo collections only, restriction not looked at.
        { "desktop picture, photos", Command::SetAsWallPaper, 3, kLibrary, kPhoto, kRestricted, true },
        { "desktop picture, videos", Command::SetAsWallPaper, 3, kLibrary, kVideo, kNone, false },
        { "desktop picture, mixed", Command::SetAsWallPaper, 3, kSearchIn, kMixed, kNone, false },
        // Transfer follows the pane's transfer button.
        { "transfer", Command::TransferToDestination, 3, kLibrary, kVideo, kNone, true },
        { "transfer, button off", Command::TransferToDestination, 3, kLibrary, kVideo, kTransferButtonOff, false },
        { "add to collection", Command::AddToSelectedCollection, 3, kUser, kVideo, kNone, true },
        { "add to collection, not downloaded", Command::AddToSelectedCollection, 0, kUser, kVideo, kNone, false },
    };
    // The checks are EXPECT and not ASSERT, so a wrong row does not hide the results of the rows
    // after it, and the row's name is printed to tell them apart.
    for (const Row& row : rows) {
        const QVItemCommandValidator::Verdict verdict = QVItemCommandValidator::validate(
            row.command, snapshotFor(row.state, row.type, row.category, row.conditions));
        EXPECT_EQ(verdict.enabled, row.enabled) << row.name;
    }
}

TEST(ItemCommandRules, TitlesFollowTheCollection)
{
    // The defaults describe a downloaded item with no film playing, so a call names just what
    // differs. The title is read whether or not the command is enabled.
    const auto title = [](Command command, int type, int category, int state = 3, bool moviePlaying = false) {
        Snapshot s = snapshotFor(state, type, category, kNone);
        // Set after snapshotFor, as there is no condition bit for a playing film.
        s.moviePlaying = moviePlaying;
        return QVItemCommandValidator::validate(command, s).titleKey;
    };
    // The key follows the collection's category: photo, video, or the neutral title for a mixed
    // collection, where neither word would fit.
    EXPECT_EQ(title(Command::TransferToDestination, kLibrary, kPhoto), QStringLiteral("Transfer_Photo_Title"));
    EXPECT_EQ(title(Command::TransferToDestination, kLibrary, kVideo), QStringLiteral("Transfer_Video_Title"));
    EXPECT_EQ(title(Command::TransferToDestination, kSearchIn, kMixed), QStringLiteral("Transfer_Title"));
    // State 0 leaves downloadedSelection empty and the item invalid. The neutral title is then
    // expected even though the collection holds photos.
    EXPECT_EQ(title(Command::OpenWithDefaultApplication, kLibrary, kPhoto, 0), QStringLiteral("Open_Title"))
        << "no current items";
    EXPECT_EQ(title(Command::MailLink, kUser, kVideo), QStringLiteral("Mail_Link_Video_Title"));
    // The dots are a separate flag of the verdict and not part of the title key, so whoever shows
    // the entry has to add them.
    EXPECT_TRUE(QVItemCommandValidator::validate(Command::MailLink, snapshotFor(3, kUser, kVideo, kNone)).ellipsis);
    // One command with two titles: in the library the item moves to the Trash, while in a user
    // collection the entry reads as a deletion.
    EXPECT_EQ(title(Command::MoveItemToTrash, kLibrary, kVideo), QStringLiteral("MoveToTrashTitle"));
    EXPECT_EQ(title(Command::MoveItemToTrash, kUser, kVideo), QStringLiteral("DeleteMenuTitle"));
    EXPECT_EQ(title(Command::PlayItem, kLibrary, kVideo), QStringLiteral("Play"));
    EXPECT_EQ(title(Command::PlayItem, kLibrary, kVideo, 3, true), QStringLiteral("Pause"));
}

// A validation answers more than its own entry: the verdict also carries changes for the rating
// entries and for the collection submenu. These tests pin which command brings which change.
TEST(ItemCommandRules, ValidationSetsTheRatingAndCollectionEntries)
{
    // A closed gate on Transfer takes the rating and collection entries with it.
    QVItemCommandValidator::Verdict v
        = QVItemCommandValidator::validate(Command::TransferToDestination, snapshotFor(3, kTrash, kVideo, kNone));
    // The comparison is with an optional holding false, so an empty optional fails here. The
    // verdict has to switch the entries off and not merely leave them unmentioned.
    EXPECT_EQ(v.ratingItemsEnabled, std::optional<bool>(false));
    EXPECT_EQ(v.addToCollectionEnabled, std::optional<bool>(false));
    // A valid downloaded item: the collection submenus are made again.
    v = QVItemCommandValidator::validate(Command::TransferToDestination, snapshotFor(4, kUser, kVideo, kNone));
    // State 4 with its file present is both valid and in the downloaded selection. The case below
    // differs just in kNoFile.
    EXPECT_TRUE(v.rebuildCollections);
    v = QVItemCommandValidator::validate(Command::TransferToDestination, snapshotFor(4, kUser, kVideo, kNoFile));
    // The item is still in downloadedSelection but no longer valid. That is enough to stop the
    // rebuild and to switch the submenu off.
    EXPECT_FALSE(v.rebuildCollections);
    EXPECT_EQ(v.addToCollectionEnabled, std::optional<bool>(false));
    // Info decides the rating entries.
    v = QVItemCommandValidator::validate(Command::ShowInfo, snapshotFor(3, kDownloads, kVideo, kNone));
    // The item is a downloaded one in both Info checks; moving from the downloads collection to
    // the library flips the answer from false to true.
    EXPECT_EQ(v.ratingItemsEnabled, std::optional<bool>(false));
    v = QVItemCommandValidator::validate(Command::ShowInfo, snapshotFor(3, kLibrary, kVideo, kNone));
    EXPECT_EQ(v.ratingItemsEnabled, std::optional<bool>(true));
    // The check mark shows one valid item's rating.
    Snapshot one = snapshotFor(3, kLibrary, kVideo, kNone);
    // Changes the copy in fullSelection alone; the one in downloadedSelection keeps its default
    // rating. The check mark is thus shown to come from the full selection.
    one.fullSelection[0].rating = 4;
    // The third argument is the rating the menu entry stands for. The item has 4, so the entry for
    // 4 is checked and the entry for 3 is expressly unchecked, not left empty.
    EXPECT_EQ(QVItemCommandValidator::validate(Command::ApplyRating, one, 4).checked, std::optional<bool>(true));
    EXPECT_EQ(QVItemCommandValidator::validate(Command::ApplyRating, one, 3).checked, std::optional<bool>(false));
    // The second item is a copy and also rated 4. The mark still goes, so it depends on there
    // being one item and not on the ratings agreeing.
    one.fullSelection.append(one.fullSelection.first());
    EXPECT_EQ(QVItemCommandValidator::validate(Command::ApplyRating, one, 4).checked, std::optional<bool>(false))
        << "two items";
}

// The list mixes collections that qualify with ones that fail for a single reason each, so a rule
// that is dropped shows up as an extra key in the result.
TEST(ItemCommandRules, CollectionsOfferedForAdding)
{
    // Builds the map form in which collections are handed over. The test reads back just the key;
    // type and category are what the offer is decided on.
    const auto info = [](const char* key, int type, int category) {
        return QVariantMap { { QStringLiteral("aggr_key"), QString::fromLatin1(key) },
            { QStringLiteral("aggr_name"), QString::fromLatin1(key) + QStringLiteral(" name") },
            { QStringLiteral("aggr_type"), type }, { QStringLiteral("aggr_category"), category } };
    };
    // Two user collections of videos are needed: one is the collection left out by its key, the
    // other shows that its type is still offered.
    const QVariantList all { info("Aggregate1", kUser, kVideo), info("Aggregate2", kUser, kVideo),
        info("Aggregate3", kUser, kPhoto), info("Aggregate4", QVAggregate::kSlideShowAggregate, kVideo),
        info("Aggregate5", kBurn, kVideo), info("Aggregate6", kSmart, kVideo), info("Aggregate7", kLibrary, kVideo) };
    // Keeps the order of the offered list, so the comparisons below also check that collections
    // stay in the order they came in.
    const auto keys = [](const QVariantList& offered) {
        QStringList out;
        for (const QVariant& each : offered)
            out << each.toMap().value(QStringLiteral("aggr_key")).toString();
        return out;
    };
    // Aggregate1 goes because its key is the one passed in, 3 because it holds photos, 6 and 7
    // because smart folders and libraries are not offered. User, slide show and burn collections
    // of the right category remain: 2, 4 and 5.
    EXPECT_EQ(keys(QVItemCommandMenu::collectionsToOffer(all, QStringLiteral("Aggregate1"), kVideo, false)),
        (QStringList { QStringLiteral("Aggregate2"), QStringLiteral("Aggregate4"), QStringLiteral("Aggregate5") }));
    EXPECT_EQ(keys(QVItemCommandMenu::collectionsToOffer(all, QStringLiteral("Aggregate1"), kVideo, true)),
        (QStringList { QStringLiteral("Aggregate2"), QStringLiteral("Aggregate4") }))
        << "no burn collection while burning";
}

std::shared_ptr<QVMediaItem> linkItem(const QString& address, bool restricted = false)
{
    auto item = std::make_shared<QVMediaItem>();
    item->setPreviewURL(address);
    item->setState(QVMediaItem::kDownloading); // valid without a file
    item->setIsRestricted(restricted);
    return item;
}

// Passed to previewLinkText as its validity check, so no file is looked for. What can still drop
// an item in the mail test is its restriction or its missing address.
bool alwaysValid(const std::shared_ptr<QVMediaItem>&)
{
    return true;
}

TEST(ItemCommandRules, MailMessageForTwoItems)
{
    // Four items go in and two links come out: the second is restricted and the third has no
    // address. The first address carries "?", "=" and "&" on purpose, for the escaping checks
    // below.
    const QList<std::shared_ptr<QVMediaItem>> items { linkItem(QStringLiteral("http://127.0.0.1/v?id=1&x=2")),
        linkItem(QStringLiteral("http://127.0.0.1/hidden"), true), linkItem(QString()),
        linkItem(QStringLiteral("http://127.0.0.1/v?id=3")) };
    const QString links = QVMailLink::previewLinkText(items, &alwaysValid);
    // Each link ends in a blank and a line end, the last one too, and a dropped item leaves no
    // empty line behind.
    EXPECT_EQ(links, QStringLiteral("http://127.0.0.1/v?id=1&x=2 \nhttp://127.0.0.1/v?id=3 \n"));

    const QString body = QVMailLink::mailBody(links, QStringLiteral("https://quorvel.invalid/"));
    EXPECT_EQ(body,
        QVMailLink::kGreeting + QStringLiteral(" \n \n") + links
            + QStringLiteral(" \n----\nUse Quorvel to locate your favorite videos and photos\n"
                             "https://quorvel.invalid/\n"));

    const QUrl mailto = QVMailLink::mailtoUrl(QVMailLink::kSubject, body);
    // The encoded bytes are checked because a QUrl turned into a plain string may show some
    // escapes decoded.
    const QByteArray encoded = mailto.toEncoded();
    EXPECT_TRUE(encoded.startsWith("mailto:?subject=Quorvel%3A%20Preview%20Links&body="));
    // The link's own "?", "&" and "=" are escaped, so the body is one parameter.
    EXPECT_TRUE(encoded.contains("v%3Fid%3D1%26x%3D2%20%0A")) << encoded.constData();
    // The one "&" separates subject from body and the one "?" starts the parameters. An unescaped
    // "&" from the first link would make two, and a mail program would cut the body at "id=1".
    EXPECT_EQ(encoded.count('&'), 1);
    EXPECT_EQ(encoded.count('?'), 1);
    // The body is the last parameter, so all that follows "&body=" belongs to it. This decoding
    // leaves "+" as it is, so the comparison also requires blanks to be written as %20.
    const QString decodedBody
        = QUrl::fromPercentEncoding(encoded.mid(encoded.indexOf("&body=") + int(qstrlen("&body="))));
    EXPECT_EQ(decodedBody, body);
}

using RecordingDesktop = qvtest::RecordingSystemCalls;

// Sets the picture and answers the result the desktop's tools gave.
QVDesktopPicture::Result setPicture(const QString& path, const QVSystemCalls& calls, const QString& desktop)
{
    // The callback writes into this local through a reference, so it has to run before
    // SetDesktopPicture returns. Empty means that no answer came.
    std::optional<QVDesktopPicture::Result> answer;
    QVDesktopPicture::SetDesktopPicture(
        path, 0, calls, desktop, [&answer](const QVDesktopPicture::Result& result) { answer = result; });
    EXPECT_TRUE(answer.has_value()) << "a desktop answering at once is answered at once";
    // The fallback avoids reading an empty optional. Its code is not zero, which would satisfy a
    // test that merely expects a failure, but the check above has already failed by then.
    return answer.value_or(QVDesktopPicture::Result { -999, QStringLiteral("no answer") });
}

TEST(ItemCommandRules, DesktopPictureBackEndFollowsTheDesktop)
{
    QTemporaryDir folder;
    // The blank in the name tells the two spellings apart: the address has "a%20picture.png", the
    // plain path keeps the blank.
    const QString path = folder.filePath(QStringLiteral("a picture.png"));
    QFile file(path);
    // An ASSERT, because without the file the calls below would end in the parameter error and say
    // nothing about the desktops.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte is enough: the calls below are expected to succeed, so the content does not have to
    // be a real image.
    file.write("x");
    file.close();
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);

    struct Case {
        const char* desktop;
        QVDesktopPicture::Desktop kind;
    };
    // The name may be a list parted by colons, as in "ubuntu:GNOME", and case does not matter:
    // "xfce" is recognised here and "XFCE" further down. LXQt stands for a desktop with no back
    // end.
    for (const Case& c :
        { Case { "GNOME", QVDesktopPicture::Desktop::Gnome }, Case { "ubuntu:GNOME", QVDesktopPicture::Desktop::Gnome },
            Case { "KDE", QVDesktopPicture::Desktop::Kde }, Case { "xfce", QVDesktopPicture::Desktop::Xfce },
            Case { "LXQt", QVDesktopPicture::Desktop::Other }, Case { "", QVDesktopPicture::Desktop::Other } })
        EXPECT_EQ(QVDesktopPicture::desktopFor(QString::fromLatin1(c.desktop)), c.kind) << c.desktop;

    // Each desktop gets its own recorder, so a call left over from one case cannot appear in the
    // list of the next.
    RecordingDesktop gnome;
    EXPECT_EQ(setPicture(path, gnome.seam(), QStringLiteral("ubuntu:GNOME")).code, 0);
    // Two settings are written, for the light and the dark style, both with the same encoded
    // address. The comparison covers their order too.
    EXPECT_EQ(gnome.calls,
        (QStringList { QStringLiteral("/usr/bin/gsettings set org.gnome.desktop.background picture-uri ") + uri,
            QStringLiteral("/usr/bin/gsettings set org.gnome.desktop.background picture-uri-dark ") + uri }));

    RecordingDesktop kde;
    EXPECT_EQ(setPicture(path, kde.seam(), QStringLiteral("KDE")).code, 0);
    // Stops the test when the count is wrong, as the next lines index the first call.
    ASSERT_EQ(kde.calls.size(), 1);
    EXPECT_TRUE(kde.calls[0].startsWith(
        QStringLiteral("dbus org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell evaluateScript var all")));
    // The address sits in the script between double quotes, which is why the escaping checked by
    // the next test matters.
    EXPECT_TRUE(kde.calls[0].contains(QStringLiteral("writeConfig(\"Image\", \"") + uri + QStringLiteral("\")")));

    RecordingDesktop xfce;
    // This is what the listing call will answer. Two of the three properties end in "last-image";
    // "image-style" is there to show that other properties are left alone.
    xfce.toolOutput = "/backdrop/screen0/monitor0/workspace0/last-image\n/backdrop/screen0/monitor0/image-style\n"
                      "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n";
    EXPECT_EQ(setPicture(path, xfce.seam(), QStringLiteral("XFCE")).code, 0);
    // The listing comes first because the property names are taken from it, then follows one write
    // per matching property. Here the plain path is passed, not the encoded address used for the
    // other desktops.
    EXPECT_EQ(xfce.calls,
        (QStringList { QStringLiteral("/usr/bin/xfconf-query -c xfce4-desktop -l"),
            QStringLiteral("/usr/bin/xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image "
                           "-s ")
                + path,
            QStringLiteral("/usr/bin/xfconf-query -c xfce4-desktop -p "
                           "/backdrop/screen0/monitorHDMI-1/workspace0/last-image -s ")
                + path }));

    RecordingDesktop other;
    const QVDesktopPicture::Result refused = setPicture(path, other.seam(), QStringLiteral("LXQt"));
    // The refusal comes before any tool is run, and the text names the desktop so that the user
    // can see what was not supported.
    EXPECT_EQ(refused.code, QVDesktopPicture::kUnsupportedDesktop);
    EXPECT_TRUE(refused.errorText.contains(QStringLiteral("LXQt")));
    EXPECT_TRUE(other.calls.isEmpty());

    RecordingDesktop noTool;
    // The recorder plays a system without this program. Just a non-zero code is required, along
    // with the tool's name in the error text.
    noTool.missingPrograms = { QStringLiteral("gsettings") };
    const QVDesktopPicture::Result missingTool = setPicture(path, noTool.seam(), QStringLiteral("GNOME"));
    EXPECT_NE(missingTool.code, 0);
    EXPECT_TRUE(missingTool.errorText.contains(QStringLiteral("gsettings")));

    RecordingDesktop gone;
    // A path with no file behind it is refused before the desktop is asked, even though the
    // desktop itself is supported.
    EXPECT_EQ(setPicture(folder.filePath(QStringLiteral("gone.png")), gone.seam(), QStringLiteral("GNOME")).code,
        QVDesktopPicture::kParameterError);
    EXPECT_TRUE(gone.calls.isEmpty());
}

TEST(ItemCommandRules, PlasmaScriptKeepsTheAddressOneString)
{
    // Quotes, backslashes and line ends in a name cannot end the script's string.
    const QString script = QVDesktopPicture::plasmaScript(QStringLiteral("file:///a\"b\\c\nd"));
    EXPECT_TRUE(script.contains(QStringLiteral("writeConfig(\"Image\", \"file:///a\\\"b\\\\c\\nd\")")))
        << qPrintable(script);
}

TEST(ItemCommandRules, RevealAsksTheFileManagerThenOpensTheFolder)
{
    QTemporaryDir folder;
    // The file is not created. Revealing passes its address on and is expected to succeed all the
    // same, unlike setting the picture.
    const QString path = folder.filePath(QStringLiteral("clip 1.mp4"));
    RecordingDesktop desktop;
    EXPECT_TRUE(QVFileReveal::revealFile(path, desktop.seam()));
    // The whole list is compared, so a file manager that answers must not be followed by a second
    // call that opens the folder. The blank at the end is part of the recorded text.
    EXPECT_EQ(desktop.calls,
        QStringList { QStringLiteral("dbus org.freedesktop.FileManager1 /org/freedesktop/FileManager1 "
                                     "org.freedesktop.FileManager1 ShowItems ")
            + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QLatin1Char(' ') });

    RecordingDesktop noService;
    // With an error from the bus the first call is still recorded, so the fallback shows up as the
    // second entry.
    noService.dbusError = QStringLiteral("The name is not activatable");
    EXPECT_TRUE(QVFileReveal::revealFile(path, noService.seam()));
    ASSERT_EQ(noService.calls.size(), 2);
    // The fallback opens the folder and not the file itself, which would start a player instead of
    // showing where the file lies.
    EXPECT_EQ(
        noService.calls[1], QStringLiteral("open ") + QUrl::fromLocalFile(folder.path()).toString(QUrl::FullyEncoded));

    // The bus error is still set on this recorder, so now both ways fail. That is the case in
    // which false is returned; a failed bus call alone still ended in true above.
    noService.openAnswer = false;
    EXPECT_FALSE(QVFileReveal::revealFile(path, noService.seam()));
}

} // namespace
