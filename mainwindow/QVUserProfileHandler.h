#pragma once

#include <QComboBox>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVAggregateController;
class QVAlbumoraTableView;
class QVOutlineViewController;
class QWidget;

// The user default holding the default account: {"aggr_name", "UserName", "aggr_key"}, never a password.
inline const QString kDefaultUserKey = QStringLiteral("Default_User");

// The accounts of the photo-album site. Each profile is {"aggr_name": display name, "UserName": the account's
// id, "UserPassword": only when one was given, "aggr_key": the key of the account's listing, the site id, the
// user id and the word "private" (with a password) or "public" run together}; a profile just added has only its
// name until it is applied.
//
// The handler keeps the profiles in row order, the switch-user pop-up (one entry per profile, tagged with its
// row; a disabled "no user account" entry while there is no usable profile; then a separator and the entry that
// opens the sheet), and the sheet in which profiles are added, edited, removed and made the default. Choosing a
// profile, in the pop-up or by Done, asks the source list to show that account's listing. Passwords stay in
// the profiles and the accounts' listings (which keep them in the keychain); they never reach the user
// defaults or a log. Main thread only.
class QVUserProfileHandler : public QObject {
    Q_OBJECT

public:
    // The pop-up entries' roles: the tag (a profile's row) and what choosing the entry does.
    static constexpr int kTagRole = Qt::UserRole + 1;
    static constexpr int kActionRole = Qt::UserRole + 2;
    enum EntryAction : int { kDisplay = 1, kNoUser = 2, kManage = 3 };

    // mainWindow: where the sheet opens (as a window-modal dialog) and whose activation greys the sheet.
    explicit QVUserProfileHandler(QWidget* mainWindow, QObject* parent = nullptr);
    ~QVUserProfileHandler() override;

    // The registry whose account listings the sheet deletes and renames; by default the installed one.
    void setRegistry(std::shared_ptr<QVAggregateController> registry) { mRegistry = std::move(registry); }

    // ---- from the source list, once the collections are loaded, in this order ----
    void setOutLineController(QVOutlineViewController* controller);
    void setProfileList(const QList<QVariantMap>& profiles);
    // The default profile, or nullopt.
    std::optional<QVariantMap> getDefaultUserDetails() const { return mDefaultUserDetails; }
    // The pop-up shows the default profile's entry (the first entry when there is no default).
    void setSelectedItem();

    // At quit: the default profile's record, when its listing still exists; else the record is removed.
    void writeToUserDefaults();

    // ---- the pop-up and the sheet ----
    QComboBox* switchUserButton() const { return mSwitchUserButton; }
    QDialog* userProfileWindow() const { return mUserProfileWindow; }
    void manageUserAccount();
    void display(int tag);
    void noUser();
    void addProfile();
    void removeProfile();
    void apply();
    void revert();
    void done();
    void setDefaultUser(bool ticked);
    // The main window lost or regained the keyboard: the sheet greys its labels and buttons, or restores them.
    void windowResignkey();
    void windowBecomekey();

    // ---- state, for the sheet's table and tests ----
    const QList<QVariantMap>& profileList() const { return mProfileList; }
    int getDefaultRow() const { return mDefaultRow; }
    int selectedRow() const;
    void selectRow(int row);
    QLineEdit* profileNameField() const { return mProfileName; }
    QLineEdit* userIdField() const { return mUserId; }
    QLineEdit* passwordField() const { return mPassword; }
    QCheckBox* defaultUserButton() const { return mDefaultUserButton; }
    QAbstractButton* addButton() const;
    QAbstractButton* removeButton() const;
    QAbstractButton* applyButton() const;
    QAbstractButton* revertButton() const;
    QAbstractButton* doneButton() const;
    QVAlbumoraTableView* tableView() const { return mUserProfileTableView; }

    // The listing key of an account: site id, user id and the (localised) "private" or "public".
    static QString accountKey(const QString& siteId, const QString& userId, bool withPassword);

private:
    class TableModel;

    std::shared_ptr<QVAggregateController> registry() const;
    void buildSheet();
    void buildPopUp();
    void tableViewSelectionDidChange();
    void controlTextDidChange();
    void validateButton();
    void enableButtons(bool enabled);
    void enableTextFields(bool enabled);
    void enableFields(bool enabled);
    void clearFields();
    void setStringsToFields(const QVariantMap& profile);
    void setTagForMenuItems(int removedRow);
    void createEmptyItem();
    bool shouldEnableAddUserButton() const;
    bool isUserIdExists(const QString& userId, int index) const;
    void removeAggregate(const QString& key);
    void setDefaultRow(int row) { mDefaultRow = row; }
    void setStateToDefaultButton(bool ticked, bool enabled);
    // The check box for the selected row: ticked and fixed on the default row; usable elsewhere on a finished
    // profile while there is more than one.
    void showDefaultStateOfRow(int row);
    void reloadTable();
    void showAlert(const QString& titleKey, const QString& messageKey);
    int entryIndexOfTag(int tag) const;
    bool firstEntryIsNoUser() const;
    void insertProfileEntry(int index, const QString& title, int tag);
    void onEntryActivated(int index);

    QPointer<QWidget> mMainWindow;
    std::shared_ptr<QVAggregateController> mRegistry;

    // The sheet (built in code; owned by the sheet dialog).
    QPointer<QDialog> mUserProfileWindow;
    QLabel* mUserProfileLabel = nullptr;
    QLabel* mProfileNameField = nullptr;
    QLabel* mUserIdField = nullptr;
    QLabel* mPasswordField = nullptr;
    QLabel* mPasswordDescriptionField = nullptr;
    QLineEdit* mProfileName = nullptr;
    QLineEdit* mUserId = nullptr;
    QLineEdit* mPassword = nullptr;
    QVAlbumoraTableView* mUserProfileTableView = nullptr;
    TableModel* mTableModel = nullptr;
    QPushButton* mDoneButton = nullptr;
    QPushButton* mRevertButton = nullptr;
    QPushButton* mApplyButton = nullptr;
    QToolButton* mAddUserButton = nullptr;
    QToolButton* mRemoveUserButton = nullptr;
    QCheckBox* mDefaultUserButton = nullptr;
    // The pop-up; the content pane places it in its top strip.
    QPointer<QComboBox> mSwitchUserButton;

    QList<QVariantMap> mProfileList;
    std::optional<QVariantMap> mDefaultUserDetails;
    QPointer<QVOutlineViewController> mOutlineController;
    int mDefaultRow = 0;
    bool mButtonState = false; // Apply and Revert were enabled when the window lost the keyboard
    bool mIsKey = true;
    std::optional<QVariantMap> mLastAddedOrEditedUserDetails;
    int mLAstAddedUser = -1;
};
