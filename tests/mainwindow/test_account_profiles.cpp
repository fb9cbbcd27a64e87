// The photo-album site's account profiles: the sheet driven through its fields and buttons, the switch-user
// pop-up, the default account in the user defaults, the registry calls for the accounts' listings, and the
// source list's selection of the site.

#include "ProfileTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVAlbumoraTableView.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "platform/Keychain.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "registry/RegistryTestKit.h"
#include "support/TestUtil.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace C = QVContract;
using profiletest::popUpEntries;

// Ids of the two sites the fixture marks as checked in the stored site information. The accounts
// all belong to kAlbumora, and its id is also the prefix of their keys, so changing this string
// changes each key expected below.
const QString kVideos = QStringLiteral("http://videos.example");
const QString kAlbumora = QStringLiteral("http://albumora.example");

// Builds the registry key expected for an account, using the handler's own rule. The key depends
// on the user id and on whether there is a password, not on the password's text. The table further
// down spells the results out: carol without a password ends in "carolpublic", dave with one in
// "daveprivate".
QString key(const QString& user, bool withPassword)
{
    return QVUserProfileHandler::accountKey(kAlbumora, user, withPassword);
}

// A source list over a registry that lists two Albumora accounts, the account sheet on a main window, and the
// user defaults in a file of the test's own.
class AccountProfiles : public qvtest::RegistryTest {
protected:
    // Prepares everything that must exist before build(): site list, stored site information,
    // alert presenter, and the listings of Ann (with a password) and Bob (without). No window or
    // handler exists yet, so a test can still add or delete accounts or store a default first.
    void SetUp() override
    {
        RegistryTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Redirected before any value is written, so the settings land in the temporary folder and
        // not in the user's own file.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(settingsPath());
        // The test kit's registry, with the photo-album site among its loaded sites.
        registry->uninstall();
        // The base fixture's options are extended and not replaced: its site map is copied, the
        // photo-album site is added to the copy, and a second registry is created from the result.
        // The first one is uninstalled beforehand, so only one is installed at a time.
        QVAggregateController::Options withAlbumora = options();
        QVariantMap sites = *withAlbumora.siteList;
        sites.insert(kAlbumora, profiletest::albumoraSite(kAlbumora));
        withAlbumora.siteList = sites;
        registry = QVAggregateController::create(withAlbumora);
        registry->install();
        // Listings the registry makes for itself, such as those for newly applied profiles, are
        // fakes too. The maker has to be set before the registry creates its predefined aggregates
        // below.
        registry->aggregateFactory().setMakerForType(
            QVAggregate::kSiteListingAggregate, [] { return std::make_shared<qvtest::FakeSiteAggregate>(); });
        // Both sites are stored as checked, ahead of the call that creates the predefined
        // aggregates.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("SiteInformation"),
            QVariantList { QVariantMap { { C::kSiteId, kVideos }, { QStringLiteral("checkboxstate"), true } },
                QVariantMap { { C::kSiteId, kAlbumora }, { QStringLiteral("checkboxstate"), true } } });
        AlertPresenter::setShared(presenter);
        registry->createPredefinedAggregatesWithOption(0);
        ann = addAccount(QStringLiteral("Ann"), QStringLiteral("ann"), QStringLiteral("pw-ann"));
        bob = addAccount(QStringLiteral("Bob"), QStringLiteral("bob"), {});
    }

    // Undoes the setup in dependency order. The controller was given the handler, and the window
    // owns the handler, so the controller goes first while the handler is still alive. The shared
    // presenter and storage path are put back before the base fixture takes down the registry.
    void TearDown() override
    {
        controller.reset();
        window.reset();
        AlertPresenter::setShared(nullptr);
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
        RegistryTest::TearDown();
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("prefs.ini")); }

    // An account listing as the registry holds one after its first results.
    std::shared_ptr<qvtest::FakeSiteAggregate> addAccount(
        const QString& name, const QString& user, const QString& password)
    {
        // The caller gets the same object the registry holds. A test can therefore still read its
        // cancel and password-removal counts after the registry has dropped it.
        auto listing = std::make_shared<qvtest::FakeSiteAggregate>();
        QVariantMap info { { kAggrType, QVAggregate::kSiteListingAggregate }, { kAggrCategory, 1 }, { kAggrName, name },
            { kAggrKey, key(user, !password.isEmpty()) }, { C::kUserName, user } };
        // An account without a password has no password entry at all, not an empty one. This
        // matches its key, which was built with the flag false.
        if (!password.isEmpty())
            info.insert(C::kUserPassword, password);
        listing->initWithInfo(info);
        registry->addAggregate(listing);
        return listing;
    }

    // Creates the window, handler and controller and selects the photo-album site. Tests call it
    // after seeding accounts and defaults. One that wants to see the first selection must create
    // its Notifications recorder before this call, and one that only wants later changes creates
    // it afterwards.
    void build()
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        window->show();
        window->activateWindow();
        // The tests type into fields and move the focus, which needs an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // The window is passed as the parent too, so it deletes the handler. That is why the
        // fixture keeps only a raw pointer.
        handler = new QVUserProfileHandler(window.get(), window.get());
        controller = std::make_unique<QVOutlineViewController>();
        controller->setRegistry(registry);
        controller->setUserProfileHandler(handler);
        // Posted by hand once the controller has its registry and handler, standing for the end of
        // loading. Only then is there a site row for selectSite to find.
        NotificationCenter::defaultCenter().post(kAggregatesDidLoadNotification);
        selectSite(QStringLiteral("Albumora"));
    }

    // Looks the row up by its displayed name, so tests don't depend on the site's position in the
    // list. If no row has the name, the selection stays as it is.
    void selectSite(const QString& name)
    {
        QVOutlineView* view = controller->outlineView();
        for (int row = 0; row < view->numberOfRows(); ++row) {
            if (view->nodeAtRow(row)->nameOfNode() == name)
                controller->selectRow(row);
        }
    }

    // Waits until the sheet is really visible, since keystrokes and clicks sent earlier could miss
    // it.
    void openSheet()
    {
        handler->manageUserAccount();
        ASSERT_TRUE(qvtest::waitUntil([&] { return handler->userProfileWindow()->isVisible(); }));
    }

    // Replaces the text with real key events, because QLineEdit reports textEdited for typing but
    // not for setText. The Backspace clears the selected text even when the new text is empty, so
    // retyping with an empty string leaves an empty field.
    static void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // Qt ignores a click on a disabled button, and the test would then fail somewhere later. The
    // check stops here and names the button instead.
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Adds a profile through the sheet and applies it.
    void addThroughSheet(const QString& name, const QString& user, const QString& password)
    {
        // Add must come first: it appends a new row and selects it, so the three fields then edit
        // that row and not the one selected before. Whether Apply accepts the values is left to
        // the caller to check.
        click(handler->addButton());
        retype(handler->profileNameField(), name);
        retype(handler->userIdField(), user);
        retype(handler->passwordField(), password);
        click(handler->applyButton());
    }

    QStringList profileNames() const
    {
        QStringList names;
        for (const QVariantMap& profile : handler->profileList())
            names.append(profile.value(kAggrName).toString());
        return names;
    }

    // Returns the raw bytes of the settings file, to search for passwords or compare two moments.
    // Synchronizing first brings pending writes to disk. A file that can't be opened yields an
    // empty array.
    QByteArray settingsFile() const
    {
        UserDefaults::standardUserDefaults().synchronize();
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order, so the folder outlives everything declared after it,
    // including the controller and window.
    QTemporaryDir folder;
    Keychain::ScopedInMemoryBackend keychain;
    // Collects the message keys of the alerts raised, which the table test compares with the
    // expected refusal.
    std::shared_ptr<profiletest::SheetPresenter> presenter = std::make_shared<profiletest::SheetPresenter>();
    std::shared_ptr<qvtest::FakeSiteAggregate> ann, bob;
    std::unique_ptr<QWidget> window;
    QVUserProfileHandler* handler = nullptr; // owned by the window
    std::unique_ptr<QVOutlineViewController> controller;
};

// Follows two loaded accounts from the registry to the profile list, the pop-up and the selection
// notification. The recorder is created before build() because that call makes the selection being
// checked.
TEST_F(AccountProfiles, TheLoadedAccountListingsBecomeProfilesAndPopUpEntries)
{
    // An aggregate of another type, which must not turn up as a third profile.
    make(QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, QStringLiteral("Not An Account"));
    qvtest::Notifications posted;
    build();

    EXPECT_EQ(profileNames(), (QStringList { QStringLiteral("Ann"), QStringLiteral("Bob") }));
    EXPECT_EQ(handler->profileList().at(0).value(C::kUserPassword), QStringLiteral("pw-ann"));
    // Bob's profile lacks the password entry altogether, so code can tell a public account by the
    // missing entry.
    EXPECT_FALSE(handler->profileList().at(1).contains(C::kUserPassword));
    EXPECT_EQ(popUpEntries(handler->switchUserButton()),
        (QStringList {
            QStringLiteral("Ann#0"), QStringLiteral("Bob#1"), QStringLiteral("---"), QStringLiteral("manage") }));
    // Without a stored default the first account is the default, and selecting the site shows it.
    ASSERT_TRUE(handler->getDefaultUserDetails().has_value());
    EXPECT_EQ(handler->getDefaultRow(), 0);
    const QVariantMap selection = posted.last(kHierarchySelectionChangedNotification).userInfo;
    EXPECT_EQ(selection.value(kAggrKey), key(QStringLiteral("ann"), true));
    EXPECT_EQ(selection.value(kAggrName), QStringLiteral("Ann"));
    EXPECT_EQ(selection.value(C::kUserName), QStringLiteral("ann"));
    EXPECT_EQ(selection.value(C::kUserPassword), QStringLiteral("pw-ann"));
    EXPECT_EQ(selection.value(C::kSiteId), kAlbumora);
    EXPECT_EQ(handler->switchUserButton()->currentText(), QStringLiteral("Ann"));
}

// The default record is stored before build(), so it is there when the accounts load. Bob is in
// row 1, which tells a stored choice apart from the fallback to row 0.
TEST_F(AccountProfiles, TheStoredDefaultIsChosenByItsKey)
{
    UserDefaults::standardUserDefaults().setValue(kDefaultUserKey,
        QVariantMap { { kAggrName, QStringLiteral("Bob") }, { C::kUserName, QStringLiteral("bob") },
            { kAggrKey, key(QStringLiteral("bob"), false) } });
    qvtest::Notifications posted;
    build();
    EXPECT_EQ(handler->getDefaultRow(), 1);
    EXPECT_EQ(posted.last(kHierarchySelectionChangedNotification).userInfo.value(kAggrKey),
        key(QStringLiteral("bob"), false));
    // The selection for an account without a password carries no password entry either.
    EXPECT_FALSE(posted.last(kHierarchySelectionChangedNotification).userInfo.contains(C::kUserPassword));
    EXPECT_EQ(handler->switchUserButton()->currentText(), QStringLiteral("Bob"));
}

// Both listings are deleted before build(), leaving the site without accounts. The selection then
// carries the site's own id as its key instead of an account key, and there is no default to set.
TEST_F(AccountProfiles, WithoutAccountsThePopUpOffersNoUser)
{
    registry->deleteAggregateForKey(ann->aggregateKey());
    registry->deleteAggregateForKey(bob->aggregateKey());
    qvtest::Notifications posted;
    build();
    EXPECT_TRUE(handler->profileList().isEmpty());
    EXPECT_EQ(popUpEntries(handler->switchUserButton()),
        (QStringList { QStringLiteral("-none-"), QStringLiteral("---"), QStringLiteral("manage") }));
    EXPECT_FALSE(handler->getDefaultUserDetails().has_value());
    EXPECT_EQ(posted.last(kHierarchySelectionChangedNotification).userInfo.value(kAggrKey), kAlbumora);
    EXPECT_FALSE(handler->defaultUserButton()->isEnabled());
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. Refused rows leave the two stored values empty, since the test
// returns before reading them.
struct ApplyCase {
    const char* name;
    QString userId;
    QString password;
    QString alert; // the refusal's message key; empty when the profile is applied
    QString storedUser;
    QString storedKey;
};

class ApplyTable : public AccountProfiles, public ::testing::WithParamInterface<ApplyCase> { };

// Runs one row through Add, typing and Apply. The fixture is set up anew for each row, so the new
// profile is always the third, at index 2 after Ann and Bob.
TEST_P(ApplyTable, AddsAndAppliesAProfile)
{
    const ApplyCase& c = GetParam();
    build();
    openSheet();
    // Taken after the sheet has opened, so the later comparison covers just what adding and
    // applying write.
    const QByteArray before = settingsFile();
    addThroughSheet(QStringLiteral("New one"), c.userId, c.password);
    if (!c.alert.isEmpty()) {
        EXPECT_EQ(presenter->alerts, QStringList { c.alert });
        // A refusal does not remove the row that Add made. It stays in the list without a user id,
        // and Apply stays enabled so the entry can be corrected.
        ASSERT_EQ(handler->profileList().size(), 3);
        EXPECT_FALSE(handler->profileList().at(2).contains(C::kUserName)) << "the sheet stays as it was";
        EXPECT_TRUE(handler->applyButton()->isEnabled());
        // Four entries are Ann, Bob, the separator and "manage": the refused profile is not
        // offered in the pop-up.
        EXPECT_EQ(popUpEntries(handler->switchUserButton()).size(), 4);
        return;
    }
    EXPECT_TRUE(presenter->alerts.isEmpty());
    ASSERT_EQ(handler->profileList().size(), 3);
    const QVariantMap applied = handler->profileList().at(2);
    EXPECT_EQ(applied.value(kAggrName), QStringLiteral("New one"));
    EXPECT_EQ(applied.value(C::kUserName), c.storedUser);
    EXPECT_EQ(applied.value(kAggrKey), c.storedKey);
    // A password of spaces only counts as none, while any other is kept exactly as typed: " s3cret
    // " keeps both its spaces. A missing entry converts to an empty string, so the same line
    // covers both cases.
    EXPECT_EQ(applied.value(C::kUserPassword).toString(), c.password.trimmed().isEmpty() ? QString() : c.password);
    EXPECT_EQ(popUpEntries(handler->switchUserButton()),
        (QStringList { QStringLiteral("Ann#0"), QStringLiteral("Bob#1"), QStringLiteral("New one#2"),
            QStringLiteral("---"), QStringLiteral("manage") }));
    // With the values applied there is nothing left to apply, and Add is released again for the
    // next profile.
    EXPECT_FALSE(handler->applyButton()->isEnabled());
    EXPECT_TRUE(handler->addButton()->isEnabled());
    // Applying keeps the password in the profile only: nothing reaches the settings or the keychain.
    if (!c.password.isEmpty()) {
        EXPECT_FALSE(settingsFile().contains(c.password.toUtf8()));
    }
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(keychain.backend().itemCount(), 0);
}

// Ids are trimmed before they are stored or compared: "  carol " is stored as "carol", and " bob "
// is refused because it equals the existing "bob". The comparison minds case, so "Ann" is accepted
// beside "ann". An id that is empty after trimming is refused whether or not a password was typed.
INSTANTIATE_TEST_SUITE_P(Ids, ApplyTable,
    ::testing::Values(ApplyCase { "PublicAccountTrimmed", QStringLiteral("  carol "), QString(), QString(),
                          QStringLiteral("carol"), kAlbumora + QStringLiteral("carolpublic") },
        ApplyCase { "PrivateAccountKeepsThePasswordsSpaces", QStringLiteral("dave"), QStringLiteral(" s3cret "),
            QString(), QStringLiteral("dave"), kAlbumora + QStringLiteral("daveprivate") },
        ApplyCase { "PasswordOfSpacesOnlyIsNone", QStringLiteral("erin"), QStringLiteral("   "), QString(),
            QStringLiteral("erin"), kAlbumora + QStringLiteral("erinpublic") },
        ApplyCase { "IdsDifferingInCaseAreDifferent", QStringLiteral("Ann"), QString(), QString(),
            QStringLiteral("Ann"), kAlbumora + QStringLiteral("Annpublic") },
        ApplyCase { "IdOfSpacesIsRefused", QStringLiteral("   "), QString(),
            QStringLiteral("ALBUMORA_INVALID_USERID_MESSAGE"), QString(), QString() },
        ApplyCase { "EmptyIdIsRefused", QString(), QStringLiteral("pw"),
            QStringLiteral("ALBUMORA_INVALID_USERID_MESSAGE"), QString(), QString() },
        ApplyCase { "AnIdInUseIsRefused", QStringLiteral(" bob "), QString(),
            QStringLiteral("ALBUMORA_USER_EXISTS_MESSAGE"), QString(), QString() }),
    [](const ::testing::TestParamInfo<ApplyCase>& param) { return std::string(param.param.name); });

// While a new profile has not been applied, neither Add nor the default check box is available, so
// there is at most one unfinished row. A name of spaces only is not an error: Apply keeps the
// earlier name, puts it back in the field and accepts the rest.
TEST_F(AccountProfiles, AnUnfinishedProfileHoldsBackAddAndAnEmptyNameKeepsTheOld)
{
    build();
    openSheet();
    click(handler->addButton());
    EXPECT_EQ(profileNames().last(), Localization::string(QStringLiteral("Untitled")));
    EXPECT_EQ(handler->selectedRow(), 2);
    EXPECT_FALSE(handler->addButton()->isEnabled());
    EXPECT_FALSE(handler->defaultUserButton()->isEnabled());
    retype(handler->profileNameField(), QStringLiteral("   "));
    retype(handler->userIdField(), QStringLiteral("zed"));
    click(handler->applyButton());
    EXPECT_EQ(profileNames().last(), Localization::string(QStringLiteral("Untitled")));
    EXPECT_EQ(handler->profileNameField()->text(), Localization::string(QStringLiteral("Untitled")));
    EXPECT_TRUE(handler->addButton()->isEnabled());
}

// The name is no part of the key, so a rename must not replace the listing. Ann is also the
// default here, and the new name has to reach the list, the default's details, the pop-up and the
// listing itself.
TEST_F(AccountProfiles, RenamingAnAccountKeepsItsListing)
{
    build();
    openSheet();
    // Created after the sheet is open, so the count of one below covers the rename alone.
    qvtest::Notifications posted;
    handler->selectRow(0);
    retype(handler->profileNameField(), QStringLiteral("Ann's photos"));
    click(handler->applyButton());

    // Same id and password: the listing, with its items and keychain item, stays and is renamed.
    EXPECT_EQ(registry->aggregateForKey(key(QStringLiteral("ann"), true)), ann);
    EXPECT_EQ(ann->cancels, 0);
    EXPECT_EQ(ann->passwordRemovals, 0);
    ASSERT_EQ(posted.countOf(QString(kQVAggregateTitleDidChangeNotification)), 1);
    const QVNotification title = posted.last(QString(kQVAggregateTitleDidChangeNotification));
    EXPECT_EQ(title.userInfo.value(kAggrKey), key(QStringLiteral("ann"), true));
    EXPECT_EQ(title.userInfo.value(kAggrName), QStringLiteral("Ann's photos"));
    EXPECT_EQ(ann->aggregateName(), QStringLiteral("Ann's photos"));
    EXPECT_EQ(handler->getDefaultUserDetails()->value(kAggrName), QStringLiteral("Ann's photos"));
    EXPECT_EQ(popUpEntries(handler->switchUserButton()).first(), QStringLiteral("Ann's photos#0"));
    EXPECT_TRUE(handler->defaultUserButton()->isChecked());
}

// The counterpart of the rename: a change of id or password gives the profile a new key, and the
// old listing leaves the registry. For "ann" to "anna" the key's user part changes.
TEST_F(AccountProfiles, ChangingTheAccountReplacesItsListing)
{
    build();
    openSheet();
    handler->selectRow(0);
    retype(handler->userIdField(), QStringLiteral("anna"));
    click(handler->applyButton());
    EXPECT_EQ(registry->aggregateForKey(key(QStringLiteral("ann"), true)), nullptr);
    // The fetch may be cancelled more than once, but the stored password has to be removed exactly
    // once.
    EXPECT_GE(ann->cancels, 1);
    EXPECT_EQ(ann->passwordRemovals, 1);
    EXPECT_EQ(handler->profileList().at(0).value(kAggrKey), key(QStringLiteral("anna"), true));

    // A new password for the same id also replaces it (the listing was fetched with the old one).
    handler->selectRow(1);
    // Bob had no password, so giving him one turns his key from the public form into the private
    // one, though his id is the same.
    retype(handler->passwordField(), QStringLiteral("pw-bob"));
    click(handler->applyButton());
    EXPECT_EQ(registry->aggregateForKey(key(QStringLiteral("bob"), false)), nullptr);
    EXPECT_EQ(handler->profileList().at(1).value(kAggrKey), key(QStringLiteral("bob"), true));
}

// An edit that has not been applied enables Revert. Reverting fills the field from the profile
// again, and Apply goes back to disabled because nothing differs any more.
TEST_F(AccountProfiles, RevertRefillsTheFields)
{
    build();
    openSheet();
    handler->selectRow(1);
    retype(handler->userIdField(), QStringLiteral("robert"));
    EXPECT_TRUE(handler->revertButton()->isEnabled());
    click(handler->revertButton());
    EXPECT_EQ(handler->userIdField()->text(), QStringLiteral("bob"));
    EXPECT_FALSE(handler->applyButton()->isEnabled());
}

// Moves the default from Ann to Bob and back, then stores it. The check box is disabled on the row
// that is already the default, so the default can't be unticked, only moved by ticking another
// row.
TEST_F(AccountProfiles, TheCheckBoxMakesTheDefaultAndTheDefaultIsStoredWithoutPassword)
{
    build();
    openSheet();
    handler->selectRow(1);
    EXPECT_FALSE(handler->defaultUserButton()->isChecked());
    click(handler->defaultUserButton());
    EXPECT_EQ(handler->getDefaultRow(), 1);
    EXPECT_FALSE(handler->defaultUserButton()->isEnabled());

    handler->selectRow(0);
    click(handler->defaultUserButton());
    EXPECT_EQ(handler->getDefaultRow(), 0);
    handler->writeToUserDefaults();
    const QVariantMap record = UserDefaults::standardUserDefaults().value(kDefaultUserKey).toMap();
    // Comparing the whole map shows that the record holds just these three entries. The key still
    // ends in the private form, which tells that Ann has a password without storing it.
    EXPECT_EQ(record,
        (QVariantMap { { kAggrName, QStringLiteral("Ann") }, { C::kUserName, QStringLiteral("ann") },
            { kAggrKey, key(QStringLiteral("ann"), true) } }));
    EXPECT_FALSE(settingsFile().contains("pw-ann"));

    // A default whose listing is gone is not kept.
    registry->deleteAggregateForKey(ann->aggregateKey());
    // Writing again after Ann's listing has been deleted removes the earlier record, so no default
    // pointing at a missing account is left behind.
    handler->writeToUserDefaults();
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(kDefaultUserKey));
}

// Removes profiles until none is left. Three accounts are needed to have a row above the default:
// with Cid as default in row 2, removing row 0 must move the default to row 1, not leave it at an
// index past the end.
TEST_F(AccountProfiles, RemovingProfilesKeepsTheDefaultAndThePopUpInStep)
{
    addAccount(QStringLiteral("Cid"), QStringLiteral("cid"), {});
    build();
    openSheet();
    EXPECT_EQ(profileNames(), (QStringList { QStringLiteral("Ann"), QStringLiteral("Bob"), QStringLiteral("Cid") }));
    handler->selectRow(2);
    click(handler->defaultUserButton()); // Cid is the default

    // A row above the default: the same profile stays the default.
    handler->selectRow(0);
    click(handler->removeButton());
    EXPECT_EQ(registry->aggregateForKey(key(QStringLiteral("ann"), true)), nullptr);
    EXPECT_EQ(ann->passwordRemovals, 1);
    EXPECT_EQ(handler->getDefaultRow(), 1);
    EXPECT_EQ(handler->getDefaultUserDetails()->value(kAggrName), QStringLiteral("Cid"));
    // The selection stays at index 0, which is now Bob, and the fields have to be refilled for
    // him.
    EXPECT_EQ(handler->selectedRow(), 0);
    EXPECT_EQ(handler->userIdField()->text(), QStringLiteral("bob"));
    EXPECT_EQ(popUpEntries(handler->switchUserButton()),
        (QStringList {
            QStringLiteral("Bob#0"), QStringLiteral("Cid#1"), QStringLiteral("---"), QStringLiteral("manage") }));

    // The default row itself, with the Delete key: the first profile becomes the default.
    handler->selectRow(1);
    // Key events go to the table, so it needs the focus. The Delete key has to do the same work as
    // the remove button.
    handler->tableView()->setFocus();
    QTest::keyClick(handler->tableView(), Qt::Key_Delete);
    EXPECT_EQ(profileNames(), QStringList { QStringLiteral("Bob") });
    EXPECT_EQ(handler->getDefaultRow(), 0);
    EXPECT_EQ(handler->getDefaultUserDetails()->value(kAggrName), QStringLiteral("Bob"));

    // The last one: a consistent empty state.
    click(handler->removeButton());
    EXPECT_TRUE(handler->profileList().isEmpty());
    EXPECT_FALSE(handler->getDefaultUserDetails().has_value());
    EXPECT_EQ(popUpEntries(handler->switchUserButton()),
        (QStringList { QStringLiteral("-none-"), QStringLiteral("---"), QStringLiteral("manage") }));
    EXPECT_TRUE(handler->addButton()->isEnabled());
    EXPECT_FALSE(handler->removeButton()->isEnabled());
    EXPECT_FALSE(handler->userIdField()->isEnabled());
    EXPECT_EQ(registry->aggregateForKey(key(QStringLiteral("bob"), false)), nullptr);
}

// Done selects the account last applied in this sheet if it still exists, and otherwise the
// default. Applying alone changes no selection: add, apply and Done together post a single
// selection change.
TEST_F(AccountProfiles, DoneShowsTheAppliedAccountOrElseTheDefault)
{
    build();
    openSheet();
    qvtest::Notifications posted;
    addThroughSheet(QStringLiteral("Carol"), QStringLiteral("carol"), QStringLiteral("pw-carol"));
    click(handler->doneButton());
    EXPECT_FALSE(handler->userProfileWindow()->isVisible());
    ASSERT_EQ(posted.countOf(kHierarchySelectionChangedNotification), 1);
    QVariantMap shown = posted.last(kHierarchySelectionChangedNotification).userInfo;
    EXPECT_EQ(shown.value(kAggrKey), key(QStringLiteral("carol"), true));
    EXPECT_EQ(shown.value(C::kUserPassword), QStringLiteral("pw-carol"));
    EXPECT_EQ(handler->switchUserButton()->currentText(), QStringLiteral("Carol"));

    // An account applied and then removed in the same sheet is not brought back by Done.
    openSheet();
    addThroughSheet(QStringLiteral("Dan"), QStringLiteral("dan"), {});
    click(handler->removeButton());
    click(handler->doneButton());
    shown = posted.last(kHierarchySelectionChangedNotification).userInfo;
    // Dan was applied and then removed, so the choice falls to the default, Ann, and not to Carol,
    // who was shown before the sheet opened again.
    EXPECT_EQ(shown.value(kAggrKey), key(QStringLiteral("ann"), true));
    EXPECT_EQ(handler->switchUserButton()->currentText(), QStringLiteral("Ann"));
}

TEST_F(AccountProfiles, ThePopUpShowsTheChosenAccount)
{
    build();
    qvtest::Notifications posted;
    QComboBox* popUp = handler->switchUserButton();
    popUp->show();
    popUp->setCurrentIndex(1);
    // Changing a combo box's index in code does not emit activated, which Qt reserves for a user's
    // choice, so the test emits it itself. Index 1 is Bob.
    Q_EMIT popUp->activated(1);
    const QVariantMap shown = posted.last(kHierarchySelectionChangedNotification).userInfo;
    EXPECT_EQ(shown.value(kAggrKey), key(QStringLiteral("bob"), false));
    EXPECT_EQ(shown.value(kAggrName), QStringLiteral("Bob"));
    // The last entry opens the sheet.
    Q_EMIT popUp->activated(popUp->count() - 1);
    EXPECT_TRUE(qvtest::waitUntil([&] { return handler->userProfileWindow()->isVisible(); }));
    popUp->hide();
}

// Calls the handler's two window methods directly, so the result doesn't depend on the desktop
// moving the focus. The edit made beforehand matters: it enables Apply and Revert, so the test can
// show that their state comes back, not just that of the buttons that need no edit.
TEST_F(AccountProfiles, LosingTheKeyboardGreysTheSheetAndRegainingItRestoresIt)
{
    build();
    openSheet();
    handler->selectRow(1);
    retype(handler->userIdField(), QStringLiteral("robert"));
    handler->windowResignkey();
    EXPECT_FALSE(handler->applyButton()->isEnabled());
    EXPECT_FALSE(handler->addButton()->isEnabled());
    EXPECT_FALSE(handler->doneButton()->isEnabled());
    handler->windowBecomekey();
    EXPECT_TRUE(handler->applyButton()->isEnabled());
    EXPECT_TRUE(handler->revertButton()->isEnabled());
    EXPECT_TRUE(handler->addButton()->isEnabled());
    EXPECT_TRUE(handler->doneButton()->isEnabled());
    EXPECT_TRUE(handler->removeButton()->isEnabled());
}

// Grabs the sheet twice: first as it opens, then with row 1 selected while the default is still
// row 0, so that the default's mark and the selection fall on different rows.
TEST_F(AccountProfiles, TheSheetDrawsItsRows)
{
    build();
    openSheet();
    EXPECT_TRUE(profiletest::grabPicture(handler->userProfileWindow(), QStringLiteral("account-sheet")));
    // The default's mark on a row that is not selected.
    handler->selectRow(1);
    EXPECT_TRUE(profiletest::grabPicture(handler->userProfileWindow(), QStringLiteral("account-sheet-other")));
}

} // namespace
