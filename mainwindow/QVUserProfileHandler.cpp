/*
 * Manages a site's user accounts through a window-modal sheet, where profiles are added, edited,
 * removed and made the default, and a pop-up that switches between them. Both work on
 * mProfileList: the table model reads it directly, and a profile's row number is also the tag of
 * its pop-up entry and the value kept in mDefaultRow, so insertions and removals have to keep the
 * three in step. Typed text stays in the fields until apply() stores it in the list, the registry
 * and the pop-up. display() and done() then pass the chosen account to the source list's
 * controller.
 */
#include "mainwindow/QVUserProfileHandler.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVAlbumoraTableView.h"
#include "mainwindow/QVDefaultUserCell.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVTextView.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

namespace C = QVContract;

QString localized(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// Tests that the key is present, not that its value is non-empty. A row made by addProfile() lacks
// the key until apply() stores a user id, so this tells a finished profile from one still being
// entered.
bool hasUserName(const QVariantMap& profile)
{
    return profile.contains(C::kUserName);
}

} // namespace

// The table's rows over the handler's profiles: the name, and whether the row is the default one.
class QVUserProfileHandler::TableModel : public QAbstractListModel {
public:
    // The model keeps a reference to the handler, which is also its QObject parent. The handler's
    // destructor deletes the sheet, and the view in it, before the model goes with the handler's
    // other children.
    TableModel(const QVUserProfileHandler& handler, QObject* parent)
        : QAbstractListModel(parent)
        , mHandler(handler)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat list: rows have no children, so a valid parent answers 0.
        return parent.isValid() ? 0 : static_cast<int>(mHandler.mProfileList.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return mHandler.mProfileList.at(index.row()).value(kAggrName);
        // mDefaultRow keeps its number after the default is dropped, so the row comparison counts
        // only while mDefaultUserDetails holds a value.
        if (role == QVDefaultUserCell::kDefaultRole)
            return mHandler.mDefaultUserDetails.has_value() && index.row() == mHandler.mDefaultRow;
        return {};
    }

    // Every change of the list goes through one of these, so the view keeps its selection where it can.
    void append(QList<QVariantMap>& list, const QVariantMap& profile)
    {
        // The new row's index is the size before the append: with two profiles the third becomes
        // row 2. The list passed in must be the handler's own mProfileList, because rowCount() and
        // data() read that one while the view handles the signals.
        const int row = static_cast<int>(list.size());
        beginInsertRows({}, row, row);
        list.append(profile);
        endInsertRows();
    }
    void remove(QList<QVariantMap>& list, int row)
    {
        // The view and its selection react while the row is still in the list, so a selection
        // change sent from here can still read the profile by its old index. The row must exist.
        beginRemoveRows({}, row, row);
        list.removeAt(row);
        endRemoveRows();
    }
    void reset(QList<QVariantMap>& list, const QList<QVariantMap>& profiles)
    {
        // A reset drops the view's selection without a selectionChanged signal, so the caller has
        // to select a row afterwards to fill the fields.
        beginResetModel();
        list = profiles;
        endResetModel();
    }
    void redraw()
    {
        // An empty list has no first or last index to name, hence the check. The rows are only
        // repainted; their number must not have changed.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }

private:
    const QVUserProfileHandler& mHandler;
};

QVUserProfileHandler::QVUserProfileHandler(QWidget* mainWindow, QObject* parent)
    : QObject(parent)
    , mMainWindow(mainWindow)
{
    buildSheet();
    buildPopUp();
    // The activation of the whole application stands in for the sheet's own, so moving between the
    // program's windows, such as to an alert over the sheet, leaves the controls as they are.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            windowBecomekey();
        else
            windowResignkey();
    });
}

QVUserProfileHandler::~QVUserProfileHandler()
{
    // The sheet may have no parent, so it is deleted here. The pop-up is created without one and
    // belongs to whichever widget adopts it; it is deleted here only if none did.
    delete mUserProfileWindow.data();
    if (mSwitchUserButton && mSwitchUserButton->parent() == nullptr)
        delete mSwitchUserButton.data();
}

std::shared_ptr<QVAggregateController> QVUserProfileHandler::registry() const
{
    // A registry that was set wins over the program's. The cast yields null when the program's
    // registry is missing or of another type, so callers test the result.
    if (mRegistry)
        return mRegistry;
    return std::dynamic_pointer_cast<QVAggregateController>(QVAggregateRegistryInterface::aggregateRegistry());
}

QString QVUserProfileHandler::accountKey(const QString& siteId, const QString& userId, bool withPassword)
{
    // The same id with and without a password gives two different keys, so adding a password to a
    // public account makes it another account to the registry. The parts are joined without a
    // separator.
    return siteId + userId + (withPassword ? localized("private") : localized("public"));
}

// ---- the sheet and the pop-up ----

void QVUserProfileHandler::buildSheet()
{
    mUserProfileWindow = new QDialog(mMainWindow);
    mUserProfileWindow->setObjectName(QStringLiteral("UserProfileSheet"));
    mUserProfileWindow->setWindowTitle(localized("Albumora_Accounts_Title"));
    mUserProfileWindow->setWindowModality(Qt::WindowModal);

    mUserProfileLabel = new QLabel(localized("Albumora_Accounts_Heading"), mUserProfileWindow);
    QFont heading = mUserProfileLabel->font();
    heading.setBold(true);
    mUserProfileLabel->setFont(heading);

    mTableModel = new TableModel(*this, this);
    mUserProfileTableView = new QVAlbumoraTableView(mUserProfileWindow);
    mUserProfileTableView->setObjectName(QStringLiteral("UserProfileTable"));
    mUserProfileTableView->setTag(1);
    mUserProfileTableView->setModel(mTableModel);
    mUserProfileTableView->setItemDelegate(new QVDefaultUserCell(mUserProfileTableView));
    mUserProfileTableView->setMinimumWidth(170);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would be to the one it replaced.
    connect(mUserProfileTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { tableViewSelectionDidChange(); });
    connect(mUserProfileTableView, &QVAlbumoraTableView::removeRequested, this, [this] { removeProfile(); });

    const auto makeSmallButton = [this](const QString& name, const QString& text) {
        auto* button = new QToolButton(mUserProfileWindow);
        button->setObjectName(name);
        button->setText(text);
        button->setAutoRaise(false);
        button->setFixedSize(24, 22);
        return button;
    };
    mAddUserButton = makeSmallButton(QStringLiteral("AddUserButton"), QStringLiteral("+"));
    mRemoveUserButton = makeSmallButton(QStringLiteral("RemoveUserButton"), QStringLiteral("\u2212"));
    connect(mAddUserButton, &QToolButton::clicked, this, [this] { addProfile(); });
    connect(mRemoveUserButton, &QToolButton::clicked, this, [this] { removeProfile(); });

    mProfileNameField = new QLabel(localized("Profile_Name_Label"), mUserProfileWindow);
    mUserIdField = new QLabel(localized("User_Id_Label"), mUserProfileWindow);
    mPasswordField = new QLabel(localized("Password_Label"), mUserProfileWindow);
    mPasswordDescriptionField = new QLabel(localized("Password_Description"), mUserProfileWindow);
    mPasswordDescriptionField->setWordWrap(true);
    QFont small = mPasswordDescriptionField->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    mPasswordDescriptionField->setFont(small);
    mProfileName = new QLineEdit(mUserProfileWindow);
    mProfileName->setObjectName(QStringLiteral("ProfileNameField"));
    mUserId = new QLineEdit(mUserProfileWindow);
    mUserId->setObjectName(QStringLiteral("UserIdField"));
    mPassword = new QLineEdit(mUserProfileWindow);
    mPassword->setObjectName(QStringLiteral("PasswordField"));
    mPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* field : { mProfileName, mUserId, mPassword }) {
        // textEdited comes from typing and not from setText(), so filling the fields from a
        // profile does not enable Apply and Revert.
        connect(field, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
        QVTextView::fieldEditor().manageLineEdit(field);
    }
    mDefaultUserButton = new QCheckBox(localized("Default_User_Checkbox"), mUserProfileWindow);
    mDefaultUserButton->setObjectName(QStringLiteral("DefaultUserButton"));
    // clicked, unlike toggled, is not sent by setChecked(), so showing a row's state in the
    // checkbox never changes the default account.
    connect(mDefaultUserButton, &QCheckBox::clicked, this, [this](bool ticked) { setDefaultUser(ticked); });

    mRevertButton = new QPushButton(localized("Revert_Button_Title"), mUserProfileWindow);
    mApplyButton = new QPushButton(localized("Apply_Button_Title"), mUserProfileWindow);
    mDoneButton = new QPushButton(localized("Done_Button_Title"), mUserProfileWindow);
    mDoneButton->setDefault(true);
    connect(mRevertButton, &QPushButton::clicked, this, [this] { revert(); });
    connect(mApplyButton, &QPushButton::clicked, this, [this] { apply(); });
    connect(mDoneButton, &QPushButton::clicked, this, [this] { done(); });
    // Escape or the window's close button end the sheet as Done does.
    connect(mUserProfileWindow, &QDialog::rejected, this, [this] { done(); });

    auto* listButtons = new QHBoxLayout;
    listButtons->setSpacing(0);
    listButtons->addWidget(mAddUserButton);
    listButtons->addWidget(mRemoveUserButton);
    listButtons->addStretch(1);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(mUserProfileTableView, 1);
    listColumn->addLayout(listButtons);

    auto* form = new QFormLayout;
    form->addRow(mProfileNameField, mProfileName);
    form->addRow(mUserIdField, mUserId);
    form->addRow(mPasswordField, mPassword);
    form->addRow(QString(), mPasswordDescriptionField);
    form->addRow(QString(), mDefaultUserButton);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch(1);
    editButtons->addWidget(mRevertButton);
    editButtons->addWidget(mApplyButton);
    auto* editColumn = new QVBoxLayout;
    editColumn->addLayout(form);
    editColumn->addLayout(editButtons);
    editColumn->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addLayout(listColumn);
    body->addSpacing(12);
    body->addLayout(editColumn, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(mDoneButton);
    auto* layout = new QVBoxLayout(mUserProfileWindow);
    layout->addWidget(mUserProfileLabel);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    mUserProfileWindow->resize(560, 300);

    // Nothing is selected yet, so the form starts disabled; tableViewSelectionDidChange() enables
    // the fields once a row is chosen.
    enableTextFields(false);
    enableButtons(false);
    setStateToDefaultButton(false, false);
}

void QVUserProfileHandler::buildPopUp()
{
    mSwitchUserButton = new QComboBox;
    mSwitchUserButton->setObjectName(QStringLiteral("SwitchUserButton"));
    mSwitchUserButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    createEmptyItem();
    // The separator and the sheet's entry stay the last two. Other methods count on this: count()
    // - 1 is the sheet's entry, and profile entries lie below count() - 2.
    mSwitchUserButton->insertSeparator(mSwitchUserButton->count());
    mSwitchUserButton->addItem(localized("Manage_User_Accounts"));
    mSwitchUserButton->setItemData(mSwitchUserButton->count() - 1, kManage, kActionRole);
    // activated reports the user's choice and is not sent by setCurrentIndex(), so the methods
    // here can move the pop-up without starting its actions again.
    connect(mSwitchUserButton, &QComboBox::activated, this, [this](int index) { onEntryActivated(index); });
}

void QVUserProfileHandler::onEntryActivated(int index)
{
    // The action stored with the entry decides, not its position, since positions shift as
    // accounts come and go.
    switch (mSwitchUserButton->itemData(index, kActionRole).toInt()) {
    case kDisplay:
        display(mSwitchUserButton->itemData(index, kTagRole).toInt());
        break;
    case kNoUser:
        noUser();
        break;
    case kManage:
        manageUserAccount();
        break;
    default:
        break;
    }
}

bool QVUserProfileHandler::firstEntryIsNoUser() const
{
    return mSwitchUserButton->count() > 0 && mSwitchUserButton->itemData(0, kActionRole).toInt() == kNoUser;
}

void QVUserProfileHandler::createEmptyItem()
{
    // Keeps the placeholder unique when this is called again while it is already there.
    if (firstEntryIsNoUser())
        return;
    mSwitchUserButton->insertItem(0, localized("no user account"));
    mSwitchUserButton->setItemData(0, kNoUser, kActionRole);
    // The placeholder can be shown by setCurrentIndex() but not picked by the user. A combo box
    // uses a QStandardItemModel unless given another model, so the cast normally succeeds.
    if (auto* model = qobject_cast<QStandardItemModel*>(mSwitchUserButton->model()))
        model->item(0)->setEnabled(false);
    mSwitchUserButton->setCurrentIndex(0);
}

void QVUserProfileHandler::insertProfileEntry(int index, const QString& title, int tag)
{
    // The tag must be the profile's row in mProfileList, as display() uses it to index the list.
    mSwitchUserButton->insertItem(index, title);
    mSwitchUserButton->setItemData(index, kDisplay, kActionRole);
    mSwitchUserButton->setItemData(index, tag, kTagRole);
}

int QVUserProfileHandler::entryIndexOfTag(int tag) const
{
    for (int index = 0; index < mSwitchUserButton->count(); ++index) {
        // The action has to be compared too: an entry without a tag reads as 0, so the sheet's
        // entry would otherwise pass for the profile in row 0.
        if (mSwitchUserButton->itemData(index, kActionRole).toInt() == kDisplay
            && mSwitchUserButton->itemData(index, kTagRole).toInt() == tag)
            return index;
    }
    return -1;
}

QAbstractButton* QVUserProfileHandler::addButton() const
{
    return mAddUserButton;
}

QAbstractButton* QVUserProfileHandler::removeButton() const
{
    return mRemoveUserButton;
}

QAbstractButton* QVUserProfileHandler::applyButton() const
{
    return mApplyButton;
}

QAbstractButton* QVUserProfileHandler::revertButton() const
{
    return mRevertButton;
}

QAbstractButton* QVUserProfileHandler::doneButton() const
{
    return mDoneButton;
}

// ---- from the source list ----

void QVUserProfileHandler::setOutLineController(QVOutlineViewController* controller)
{
    mOutlineController = controller;
}

void QVUserProfileHandler::setProfileList(const QList<QVariantMap>& profiles)
{
    // An empty list only drops the default and locks its checkbox; the rows and pop-up entries are
    // not touched here.
    if (profiles.isEmpty()) {
        mDefaultUserDetails.reset();
        mDefaultUserButton->setEnabled(false);
        return;
    }
    validateButton();
    // The placeholder goes before profiles are inserted, so that row 0 can take position 0 and
    // each entry's index matches its row.
    if (firstEntryIsNoUser())
        mSwitchUserButton->removeItem(0);
    mTableModel->reset(mProfileList, profiles);
    for (int row = 0; row < mProfileList.size(); ++row)
        insertProfileEntry(row, mProfileList.at(row).value(kAggrName).toString(), row);

    const QVariantMap record = UserDefaults::standardUserDefaults().value(kDefaultUserKey).toMap();
    if (!record.isEmpty()) {
        // The saved default is matched by account key because its row may differ now: with keys A,
        // B and C in the list and B in the record, the default becomes row 1.
        const QString key = record.value(kAggrKey).toString();
        const auto found = std::find_if(mProfileList.cbegin(), mProfileList.cend(),
            [&key](const QVariantMap& profile) { return profile.value(kAggrKey).toString() == key; });
        if (found != mProfileList.cend()) {
            mDefaultUserDetails = *found; // with its password, which the record never holds
            mDefaultRow = static_cast<int>(found - mProfileList.cbegin());
        } else {
            mDefaultUserDetails = record;
        }
    } else {
        // Without a saved default the first profile takes the part.
        mDefaultUserDetails = mProfileList.first();
        mDefaultRow = 0;
    }
    selectRow(mDefaultRow);
    mDefaultUserButton->setEnabled(mProfileList.size() != 1);
}

void QVUserProfileHandler::setSelectedItem()
{
    // Without a default, or when its row has no entry, the pop-up falls back to its first entry.
    const int index = mDefaultUserDetails ? entryIndexOfTag(mDefaultRow) : -1;
    mSwitchUserButton->setCurrentIndex(index >= 0 ? index : 0);
}

void QVUserProfileHandler::writeToUserDefaults()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const std::shared_ptr<QVAggregateController> source = registry();
    // The default is saved only if it has a key and the registry knows that key. Otherwise the old
    // record is removed, and the next setProfileList() starts from the first profile.
    const QString key = mDefaultUserDetails ? mDefaultUserDetails->value(kAggrKey).toString() : QString();
    if (source && !key.isEmpty() && source->aggregateForKey(key)) {
        // Name, id and key only: the password stays with the account's listing in the keychain.
        defaults.setValue(kDefaultUserKey,
            QVariantMap { { kAggrName, mDefaultUserDetails->value(kAggrName) },
                { C::kUserName, mDefaultUserDetails->value(C::kUserName) }, { kAggrKey, key } });
    } else {
        defaults.removeValue(kDefaultUserKey);
    }
}

// ---- pop-up actions ----

void QVUserProfileHandler::manageUserAccount()
{
    validateButton();
    selectRow(mDefaultRow);
    enableButtons(false);
    // selectRow() sends no signal when the default row was already selected, so the fields are
    // filled here as well. This also discards text left over from an earlier visit.
    if (!mProfileList.isEmpty() && mDefaultUserDetails) {
        clearFields();
        setStringsToFields(*mDefaultUserDetails);
    }
    if (mMainWindow && mMainWindow->isVisible() && !mUserProfileWindow->isVisible())
        AlertPresenter::shared().openDialog(mUserProfileWindow, {});
    // The pop-up rests on the sheet's entry while the sheet is open; done() moves it back to an
    // account.
    const int manage = mSwitchUserButton->count() - 1;
    mSwitchUserButton->setCurrentIndex(manage);
}

void QVUserProfileHandler::display(int tag)
{
    // The tag is a row number, so one outside the list is ignored.
    if (tag < 0 || tag >= mProfileList.size())
        return;
    if (mOutlineController)
        mOutlineController->displayDefaultUser(mProfileList.at(tag));
    const int index = entryIndexOfTag(tag);
    if (index >= 0)
        mSwitchUserButton->setCurrentIndex(index);
}

void QVUserProfileHandler::noUser()
{
    if (firstEntryIsNoUser())
        mSwitchUserButton->setCurrentIndex(0);
}

// ---- the table ----

int QVUserProfileHandler::selectedRow() const
{
    // Answers -1 when nothing is selected, which selectRow() accepts as a request to clear the
    // selection.
    const QModelIndexList rows = mUserProfileTableView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void QVUserProfileHandler::selectRow(int row)
{
    if (row < 0 || row >= mTableModel->rowCount()) {
        mUserProfileTableView->clearSelection();
        return;
    }
    const QModelIndex index = mTableModel->index(row);
    // Sets the current index and the selection together, so keyboard movement continues from the
    // selected row.
    mUserProfileTableView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mUserProfileTableView->scrollTo(index);
}

void QVUserProfileHandler::reloadTable()
{
    mTableModel->redraw();
}

void QVUserProfileHandler::tableViewSelectionDidChange()
{
    // Text typed but not applied is lost when the selection changes. Apply and Revert are disabled
    // at the end because the fields then match the stored profile.
    clearFields();
    const int row = selectedRow();
    if (row >= 0) {
        enableTextFields(true);
        const QVariantMap& profile = mProfileList.at(row);
        setStringsToFields(profile);
        showDefaultStateOfRow(row);
    }
    enableButtons(false);
}

void QVUserProfileHandler::controlTextDidChange()
{
    enableButtons(true);
}

// ---- sheet actions ----

void QVUserProfileHandler::addProfile()
{
    mAddUserButton->setEnabled(false);
    // The new profile has a name but no user id or key. It gets no pop-up entry before apply(),
    // and as it fails hasUserName(), the add button stays disabled until it is applied or removed;
    // so at most one row made here is unfinished at a time.
    mTableModel->append(mProfileList, { { kAggrName, localized("Untitled") } });
    const int row = static_cast<int>(mProfileList.size()) - 1;
    selectRow(row);
    mProfileName->setText(mProfileList.at(row).value(kAggrName).toString());
    mProfileName->setFocus();
    mProfileName->selectAll();
    enableButtons(false);
    setStateToDefaultButton(false, false);
    validateButton();
    mAddUserButton->setEnabled(shouldEnableAddUserButton());
}

void QVUserProfileHandler::apply()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The checks come before any change: an empty or duplicate id leaves the list, the registry
    // and the pop-up untouched and the typed text in place.
    const QString userId = mUserId->text().trimmed();
    if (userId.isEmpty()) {
        showAlert(QStringLiteral("ALBUMORA_INVALID_USERID"), QStringLiteral("ALBUMORA_INVALID_USERID_MESSAGE"));
        return;
    }
    QString name = mProfileName->text().trimmed();
    // A blank name falls back to the one the row already has, and the field shows it.
    if (name.isEmpty()) {
        name = mProfileList.at(row).value(kAggrName).toString();
        mProfileName->setText(name);
    }
    if (isUserIdExists(userId, row)) {
        showAlert(QStringLiteral("ALBUMORA_USER_EXISTS"), QStringLiteral("ALBUMORA_USER_EXISTS_MESSAGE"));
        return;
    }
    enableButtons(false);
    mAddUserButton->setEnabled(true);

    // The password is kept as typed: spaces may belong to it.
    const QString password = mPassword->text();
    // Trimming serves only to decide whether there is a password: three spaces count as none and
    // make a public account, while a password with a space at its end is stored with it.
    const bool withPassword = !password.trimmed().isEmpty();
    const QString siteId = mOutlineController ? mOutlineController->getSiteId() : QString();
    QVariantMap profile { { kAggrName, name }, { C::kUserName, userId },
        { kAggrKey, accountKey(siteId, userId, withPassword) } };
    if (withPassword)
        profile.insert(C::kUserPassword, password);
    const QString key = profile.value(kAggrKey).toString();

    // Only a changed account (id or password) replaces the listing; a new display name keeps it, with the
    // items and the keychain item it holds, and renames it below.
    const QVariantMap& previous = mProfileList.at(row);
    // All three are compared because the key shows only whether there is a password, not which
    // one. Changing one password to another keeps the key but must still replace the listing. A
    // row just added has no key, and removeAggregate() ignores an empty one.
    const bool sameAccount = previous.value(kAggrKey).toString() == key
        && previous.value(C::kUserName).toString() == userId
        && previous.value(C::kUserPassword).toString() == profile.value(C::kUserPassword).toString();
    if (!sameAccount)
        removeAggregate(previous.value(kAggrKey).toString());
    // The name is announced under the account's key whenever the registry has a listing for it,
    // even if the name is unchanged.
    if (const std::shared_ptr<QVAggregateController> source = registry(); source && source->aggregateForKey(key)) {
        NotificationCenter::defaultCenter().post(QString(kQVAggregateTitleDidChangeNotification),
            QVariant::fromValue<QObject*>(this), { { kAggrKey, key }, { kAggrName, name } });
    }

    mProfileList[row] = profile;
    // mDefaultUserDetails is a copy of a profile, so it is refreshed when the default row is
    // edited; otherwise done() would pass on the old id or password. With no default yet, the
    // first profile becomes it.
    if (!mDefaultUserDetails) {
        mDefaultUserDetails = mProfileList.first();
        mDefaultRow = 0;
    } else if (row == mDefaultRow) {
        mDefaultUserDetails = profile;
    }

    if (firstEntryIsNoUser())
        mSwitchUserButton->removeItem(0);
    // The entry is removed and inserted again at its row, which also covers a first apply with no
    // entry yet: for row 1 after one account, the new entry lands at index 1, just before the
    // separator.
    if (const int old = entryIndexOfTag(row); old >= 0)
        mSwitchUserButton->removeItem(old);
    insertProfileEntry(row, name, row);
    mSwitchUserButton->setCurrentIndex(mSwitchUserButton->count() - 1);

    reloadTable();
    mUserProfileTableView->scrollTo(mTableModel->index(row));
    mUserProfileTableView->setFocus();
    // Remembered for done(), which shows the account applied last in preference to the default
    // one.
    mLastAddedOrEditedUserDetails = profile;
    mLAstAddedUser = row;

    // The default account, or a sole one, is shown ticked and locked; another account may be
    // ticked to become the default.
    if (mProfileList.size() == 1 || row == mDefaultRow)
        setStateToDefaultButton(true, false);
    else
        setStateToDefaultButton(false, true);
}

void QVUserProfileHandler::revert()
{
    // Goes back to the profile as last applied. For a row never applied, that is its placeholder
    // name with an empty id and password.
    clearFields();
    if (const int row = selectedRow(); row >= 0)
        setStringsToFields(mProfileList.at(row));
    enableButtons(false);
}

void QVUserProfileHandler::setDefaultUser(bool ticked)
{
    const int row = selectedRow();
    // A profile without a user id cannot be the default, since there would be no account to show.
    if (ticked && row >= 0 && hasUserName(mProfileList.at(row))) {
        mDefaultUserDetails = mProfileList.at(row);
        mDefaultRow = row;
        reloadTable();
    }
    // Never unticked by hand: another row is made the default instead.
    mDefaultUserButton->setEnabled(false);
}

void QVUserProfileHandler::removeProfile()
{
    // The table's own remove request also ends up here, so the button's state is checked to hold
    // for both ways in.
    if (!mRemoveUserButton->isEnabled())
        return;
    const int row = selectedRow();
    if (row < 0)
        return;
    // The key is read while the row still exists; after the removal the same index would name the
    // next profile.
    removeAggregate(mProfileList.at(row).value(kAggrKey).toString());
    mTableModel->remove(mProfileList, row);
    if (!mProfileList.isEmpty()) {
        // Removing the default passes the role to the first remaining profile, or to none if that
        // one has no user id yet. Removing a row above the default only shifts it: default 2
        // becomes 1 when row 0 goes.
        if (row == mDefaultRow) {
            mDefaultRow = 0;
            if (hasUserName(mProfileList.first()))
                mDefaultUserDetails = mProfileList.first();
            else
                mDefaultUserDetails.reset();
        } else if (mDefaultRow > row) {
            --mDefaultRow;
        }
    }
    // Done must not bring back an account removed after it was applied.
    if (mLAstAddedUser == row) {
        mLastAddedOrEditedUserDetails.reset();
        mLAstAddedUser = -1;
    } else if (mLAstAddedUser > row) {
        --mLAstAddedUser;
    }
    // Runs after the list has shrunk, because it decides from the remaining profiles whether the
    // placeholder must return.
    setTagForMenuItems(row);
    validateButton();
    enableButtons(false);
    reloadTable();
    // Selects the row above the removed one: after row 2 comes row 1, after row 0 the new row 0.
    // An emptied list clears the selection.
    selectRow(mProfileList.isEmpty() ? -1 : std::max(row - 1, 0));
    mAddUserButton->setEnabled(shouldEnableAddUserButton());
    // If the right row was already selected, no selection signal comes, so the fields are refilled
    // explicitly.
    clearFields();
    if (const int selected = selectedRow(); selected >= 0)
        setStringsToFields(mProfileList.at(selected));
}

void QVUserProfileHandler::done()
{
    // An account applied during this visit is shown, and of several the last. Without one the
    // source list gets the default, which may be empty.
    if (mLastAddedOrEditedUserDetails) {
        if (mOutlineController)
            mOutlineController->displayDefaultUser(*mLastAddedOrEditedUserDetails);
        if (const int index = entryIndexOfTag(mLAstAddedUser); index >= 0)
            mSwitchUserButton->setCurrentIndex(index);
        mLastAddedOrEditedUserDetails.reset();
        mLAstAddedUser = -1;
    } else {
        if (mOutlineController)
            mOutlineController->displayDefaultUser(mDefaultUserDetails);
        setSelectedItem();
    }
    // Escape and the close button hide the dialog before this runs, so it is closed here only when
    // still visible. Accepted does not send rejected, so done() is not entered a second time.
    if (mUserProfileWindow->isVisible())
        mUserProfileWindow->done(QDialog::Accepted);
}

// ---- the window's activation ----

void QVUserProfileHandler::windowResignkey()
{
    // Leaving the active state can come in several steps, such as inactive and then hidden.
    // Without this check the second step would save Apply as disabled and lose its real state.
    if (!mIsKey)
        return;
    mIsKey = false;
    mButtonState = mApplyButton->isEnabled();
    enableFields(false);
}

void QVUserProfileHandler::windowBecomekey()
{
    if (mIsKey)
        return;
    mIsKey = true;
    // This brings back only the labels. The buttons depend on the list and the selection, so their
    // states are worked out again below, and Apply and Revert take the state saved when the
    // application lost focus.
    enableFields(true);
    mDoneButton->setEnabled(true);
    showDefaultStateOfRow(selectedRow());
    validateButton();
    mAddUserButton->setEnabled(shouldEnableAddUserButton());
    enableButtons(mButtonState);
}

void QVUserProfileHandler::enableFields(bool enabled)
{
    for (QLabel* label :
        { mUserProfileLabel, mProfileNameField, mUserIdField, mPasswordField, mPasswordDescriptionField })
        label->setEnabled(enabled);
    if (enabled)
        return;
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*> {
             mAddUserButton, mRemoveUserButton, mApplyButton, mRevertButton, mDoneButton })
        button->setEnabled(false);
    if (selectedRow() != mDefaultRow)
        mDefaultUserButton->setEnabled(false);
}

// ---- helpers ----

void QVUserProfileHandler::validateButton()
{
    // Brings the controls in line with the list. When it is empty, the default is dropped, the
    // fields are cleared and disabled, and adding is the one list action left; otherwise removing
    // and Done are enabled.
    if (!mDefaultUserDetails)
        mDefaultUserButton->setChecked(false);
    if (mProfileList.isEmpty()) {
        mRemoveUserButton->setEnabled(false);
        mDefaultUserButton->setEnabled(false);
        mDefaultUserDetails.reset();
        enableTextFields(false);
        clearFields();
        mAddUserButton->setEnabled(true);
        mSwitchUserButton->setCurrentIndex(0);
        return;
    }
    mRemoveUserButton->setEnabled(true);
    mDoneButton->setEnabled(true);
}

void QVUserProfileHandler::enableButtons(bool enabled)
{
    mApplyButton->setEnabled(enabled);
    mRevertButton->setEnabled(enabled);
}

void QVUserProfileHandler::enableTextFields(bool enabled)
{
    for (QLineEdit* field : { mProfileName, mUserId, mPassword })
        field->setEnabled(enabled);
}

void QVUserProfileHandler::clearFields()
{
    for (QLineEdit* field : { mProfileName, mUserId, mPassword })
        field->clear();
}

void QVUserProfileHandler::setStringsToFields(const QVariantMap& profile)
{
    mProfileName->setText(profile.value(kAggrName).toString());
    mUserId->setText(profile.value(C::kUserName).toString());
    mPassword->setText(profile.value(C::kUserPassword).toString());
}

void QVUserProfileHandler::setTagForMenuItems(int removedRow)
{
    // A row that was never applied has no entry, so there may be nothing to remove.
    if (const int index = entryIndexOfTag(removedRow); index >= 0)
        mSwitchUserButton->removeItem(index);
    // A sole profile still without a user id has no entry either, so the pop-up needs the
    // placeholder just as with an empty list.
    if (mProfileList.isEmpty() || (mProfileList.size() == 1 && !hasUserName(mProfileList.first()))) {
        createEmptyItem();
        return;
    }
    // The profiles' entries come first; the separator and the sheet's entry stay untagged.
    int tag = 0;
    // Closes the gap left by the removed row: tags 0 and 2 become 0 and 1. This relies on the
    // entries standing in row order, which apply() keeps by inserting at the row's index.
    for (int index = 0; index < mSwitchUserButton->count() - 2; ++index) {
        if (mSwitchUserButton->itemData(index, kActionRole).toInt() == kDisplay)
            mSwitchUserButton->setItemData(index, tag++, kTagRole);
    }
}

bool QVUserProfileHandler::shouldEnableAddUserButton() const
{
    // True for an empty list, so the first account can be added.
    return std::all_of(mProfileList.cbegin(), mProfileList.cend(), hasUserName);
}

bool QVUserProfileHandler::isUserIdExists(const QString& userId, int index) const
{
    for (int row = 0; row < mProfileList.size(); ++row) {
        // Exactly, letter case included: the site's ids are case-sensitive.
        if (row != index && hasUserName(mProfileList.at(row))
            && mProfileList.at(row).value(C::kUserName).toString() == userId)
            return true;
    }
    return false;
}

void QVUserProfileHandler::removeAggregate(const QString& key)
{
    const std::shared_ptr<QVAggregateController> source = registry();
    // An empty key belongs to a profile never applied, and an unknown one has no listing; both are
    // left alone.
    if (!source || key.isEmpty() || !source->aggregateForKey(key))
        return;
    // The registry stops the listing's request first, and drops its keychain item with it.
    source->deleteAggregateForKey(key);
}

void QVUserProfileHandler::showDefaultStateOfRow(int row)
{
    if (row < 0 || row >= mProfileList.size()) {
        setStateToDefaultButton(false, false);
        return;
    }
    const bool isDefault = row == mDefaultRow && mDefaultUserDetails.has_value();
    // The checkbox can be clicked only where it would change something: with three profiles and
    // default row 1, row 1 is ticked and locked, while rows 0 and 2 are unticked and open if they
    // have a user id.
    setStateToDefaultButton(isDefault, !isDefault && mProfileList.size() != 1 && hasUserName(mProfileList.at(row)));
}

void QVUserProfileHandler::setStateToDefaultButton(bool ticked, bool enabled)
{
    mDefaultUserButton->setChecked(ticked);
    mDefaultUserButton->setEnabled(enabled);
}

void QVUserProfileHandler::showAlert(const QString& titleKey, const QString& messageKey)
{
    // The alert is attached to the sheet rather than the main window, since the sheet blocks that
    // window while it is open.
    AlertPresenter::shared().showAlert(
        Alert::fromKeys(titleKey, messageKey, { QStringLiteral("Ok_Msg") }), mUserProfileWindow, {});
}
