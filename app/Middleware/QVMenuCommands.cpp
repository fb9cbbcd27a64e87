/*
 * Builds the menu bar and routes each command, from menu or shortcut, to its handler. The
 * constructor creates the actions through add(), which files them in mActions by command. Two
 * paths then share validateMenuItem(): an opening menu uses it to grey out entries, and perform()
 * uses it again when an action is triggered, as entries are enabled once their menu has closed.
 * The rules themselves sit in validate(), which works only on the command and the state passed to
 * it.
 */
#include "app/Middleware/QVMenuCommands.h"

#include "app/Middleware/QVSpyLog.h"
#include "platform/Localization.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// These two skip the state rules, so neither a sheet nor a burn greys them out; they still need a
// handler.
bool isValidated(QVMenuCommands::Command command)
{
    using Command = QVMenuCommands::Command;
    return command != Command::About && command != Command::Quit;
}

} // namespace

QVMenuCommands::QVMenuCommands(
    QMainWindow* window, Handlers handlers, std::function<MenuState()> state, QObject* parent)
    : QObject(parent)
    , mHandlers(std::move(handlers))
    , mState(std::move(state))
{
    QMenuBar* bar = window->menuBar();
    QMenu* application = bar->addMenu(Localization::string(QStringLiteral("Application_Menu_Title")));
    // The roles matter on macOS, where Qt moves such entries to the system's application menu.
    add(application, Command::About, QStringLiteral("About_Menu_Title"))->setMenuRole(QAction::AboutRole);
    application->addSeparator();
    add(application, Command::Preferences, QStringLiteral("Preferences_Menu_Title"), QKeySequence::Preferences)
        ->setMenuRole(QAction::PreferencesRole);
    add(application, Command::CheckForUpdates, QStringLiteral("Check_For_Updates_Menu_Title"));
    application->addSeparator();
    add(application, Command::EmptyTrash, QStringLiteral("Empty_Trash_Menu_Title"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    application->addSeparator();
    add(application, Command::Quit, QStringLiteral("Quit_Menu_Title"), QKeySequence::Quit)
        ->setMenuRole(QAction::QuitRole);

    QMenu* file = bar->addMenu(Localization::string(QStringLiteral("File_Menu_Title")));
    QMenu* newSmartFolder = file->addMenu(Localization::string(QStringLiteral("New_Smart_Folder_Menu_Title")));
    add(newSmartFolder, Command::NewPhotoSmartFolder, QStringLiteral("Photo_Smart_Folder_Menu_Title"));
    add(newSmartFolder, Command::NewVideoSmartFolder, QStringLiteral("Video_Smart_Folder_Menu_Title"));
    add(file, Command::NewVideoCollection, QStringLiteral("New_Video_Collection"));
    add(file, Command::NewPhotoCollection, QStringLiteral("New_Photo_Collection"));
    add(file, Command::DownloadFromLink, QStringLiteral("Download_From_Link_Menu_Title"));
    file->addSeparator();
    add(file, Command::Close, QStringLiteral("Close_Menu_Title"), QKeySequence::Close);

    QMenu* edit = bar->addMenu(Localization::string(QStringLiteral("Edit_Menu_Title")));
    add(edit, Command::SelectAll, QStringLiteral("Select_All_Menu_Title"), QKeySequence::SelectAll);
    add(edit, Command::SelectNone, QStringLiteral("Select_None_Menu_Title"), QKeySequence::Deselect);
    edit->addSeparator();
    // No shortcut: the Delete key belongs to whichever list has the keyboard (collections or items).
    add(edit, Command::RenameCollection, QStringLiteral("Rename_Collection_Menu_Title"));
    add(edit, Command::DeleteCollection, QStringLiteral("Delete_Collection_Menu_Title"));
    edit->addSeparator();
    add(edit, Command::CreateSlideshow, QStringLiteral("Create_Slideshow_Button_Title"));
    add(edit, Command::TransferCollection, QStringLiteral("Transfer_Collection_Menu_Title"));
    add(edit, Command::BurnSelection, QStringLiteral("Burn_Menu_Title"));
    add(edit, Command::EjectDisc, QStringLiteral("Eject_Menu_Title"));

    // The menu's own title carries its mnemonic; "Control" stays the plain name the player looks the menu up by.
    QMenu* control = bar->addMenu(Localization::string(QStringLiteral("Control_Menu_Title")));
    showPlayerKey(add(control, Command::PlayPause, QStringLiteral("Play")), QKeySequence(Qt::Key_Space));
    showPlayerKey(add(control, Command::PlayNext, QStringLiteral("Next_Item_Menu_Title")),
        QKeySequence(Qt::ControlModifier | Qt::Key_Right));
    showPlayerKey(add(control, Command::PlayPrevious, QStringLiteral("Previous_Item_Menu_Title")),
        QKeySequence(Qt::ControlModifier | Qt::Key_Left));
    control->addSeparator();
    add(control, Command::VolumeUp, QStringLiteral("Volume_Up_Menu_Title"));
    add(control, Command::VolumeDown, QStringLiteral("Volume_Down_Menu_Title"));
    add(control, Command::Mute, QStringLiteral("Mute_Item"))->setCheckable(true);

    QMenu* help = bar->addMenu(Localization::string(QStringLiteral("Help_Menu_Title")));
    add(help, Command::Help, QStringLiteral("Help_Contents_Menu_Title"), QKeySequence::HelpContents);
    add(help, Command::Acknowledgements, QStringLiteral("Acknowledgements_Menu_Title"));

    // The submenu is listed beside File because validateMenu() looks only at a menu's direct
    // actions.
    for (QMenu* menu : { application, file, newSmartFolder, edit, help, control }) {
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
        // Out of the menu every command stays enabled, so that its shortcut reaches it and the command itself
        // decides with the state of that moment.
        connect(menu, &QMenu::aboutToHide, this, [menu] {
            for (QAction* each : menu->actions())
                each->setEnabled(true);
        });
    }
}

// shortcut is a QKeySequence::StandardKey passed as a number, with 0 for none. keyBindings()
// yields the platform's keys for it, which may be several or none at all.
QAction* QVMenuCommands::add(QMenu* menu, Command command, const QString& titleKey, int shortcut)
{
    QAction* action = menu->addAction(Localization::string(titleKey));
    // The untranslated key serves as the object name, so perform() logs the same name whatever the
    // language.
    action->setObjectName(titleKey);
    if (shortcut != 0)
        action->setShortcuts(QKeySequence::keyBindings(QKeySequence::StandardKey(shortcut)));
    // Qt has already flipped the check mark of a checkable action when triggered arrives, so a
    // refusal flips it back. setChecked() emits toggled but not triggered, so this does not run
    // the command a second time.
    connect(action, &QAction::triggered, this, [this, command, action] {
        // A refused Mute keeps the state it had.
        if (!perform(command) && action->isCheckable())
            action->setChecked(!action->isChecked());
    });
    mActions.insert(command, action);
    return action;
}

void QVMenuCommands::showPlayerKey(QAction* action, const QKeySequence& key)
{
    // Bound to the menu alone: the grid and the text fields keep these keys, and the movie and photo views
    // answer them themselves, as they do without the menu.
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
}

void QVMenuCommands::validateMenu(QMenu* menu)
{
    // The one entry whose title follows the state: Pause while a movie plays, Play otherwise and
    // when there is no state function. It is set only when the menu holding it opens.
    if (QAction* playPause = mActions.value(Command::PlayPause); playPause && menu->actions().contains(playPause)) {
        const bool playing = mState && mState().moviePlaying;
        playPause->setText(Localization::string(playing ? QStringLiteral("Pause") : QStringLiteral("Play")));
    }
    // mActions holds the commands of all the menus, so those outside this one are passed over and
    // keep their enabled state.
    for (auto it = mActions.cbegin(); it != mActions.cend(); ++it) {
        if (menu->actions().contains(it.value()))
            it.value()->setEnabled(validateMenuItem(it.key()));
    }
}

bool QVMenuCommands::validateMenuItem(Command command) const
{
    // A command without a handler is refused, even About and Help. perform() relies on this when
    // it calls the handler with no check of its own.
    if (!mHandlers.value(command))
        return false;
    // Without a state function a default MenuState stands in; otherwise the state is fetched anew
    // at each check.
    return !isValidated(command) || validate(command, mState ? mState() : MenuState());
}

// The order of the checks matters: commands with a flag of their own are answered first, and only
// then do the rules on which window is key apply to what is left, chiefly Close.
bool QVMenuCommands::validate(Command command, const MenuState& state)
{
    const bool preferencesOrUpdates = command == Command::Preferences || command == Command::CheckForUpdates;
    // An open sheet refuses Preferences, whereas CheckForUpdates goes on to its own check below.
    if (command == Command::Preferences && state.mainWindowHasSheet)
        return false;
    if (command == Command::Help || command == Command::Acknowledgements)
        return true;
    switch (command) {
    case Command::PlayPause:
        return state.playPauseAllowed;
    case Command::PlayNext:
        return state.playNextAllowed;
    case Command::PlayPrevious:
        return state.playPreviousAllowed;
    case Command::VolumeUp:
    case Command::VolumeDown:
    case Command::Mute:
        return state.volumeAllowed;
    case Command::SelectAll:
        return state.selectAllAllowed;
    case Command::SelectNone:
        return state.selectNoneAllowed;
    case Command::CreateSlideshow:
        return state.createSlideshowAllowed;
    case Command::TransferCollection:
        return state.transferCollectionAllowed;
    case Command::BurnSelection:
        return state.burnSelectionAllowed;
    case Command::EjectDisc:
        return state.ejectDiscAllowed;
    case Command::DownloadFromLink:
        return state.downloadFromLinkAllowed;
    case Command::NewVideoCollection:
    case Command::NewPhotoCollection:
        return state.newCollectionAllowed;
    case Command::RenameCollection:
        return state.renameCollectionAllowed;
    case Command::DeleteCollection:
        return state.deleteCollectionAllowed;
    case Command::EmptyTrash:
        return state.emptyTrashAllowed;
    default:
        break;
    }
    // The handler's own check includes the main window being the key window.
    if (command == Command::NewPhotoSmartFolder)
        return state.photoSmartFolderAllowed;
    if (command == Command::NewVideoSmartFolder)
        return state.videoSmartFolderAllowed;
    // Close in a playback window closes its top layer (the play handler's isWindowClosed).
    if (command == Command::Close && state.playWindowIsKey)
        return !state.burnInProgress;
    // Close gets here with no playback window in front; if the main window is not key either, it
    // is refused while a video or a slideshow plays. Preferences and CheckForUpdates pass through,
    // so they do not depend on which window is key.
    if (!state.mainWindowIsKey && !preferencesOrUpdates)
        return !state.videoPlaying && !state.slideshowPlaying;
    // Here the main window is key, so only a running burn holds Close back.
    if (command == Command::Close)
        return !state.burnInProgress;
    if (command == Command::CheckForUpdates)
        return !state.automaticUpdateInProgress;
    return true;
}

// Checks again although the menu did, because a shortcut arrives without the menu being opened and
// the state may have changed since. The return value tells the action whether to keep its flipped
// check mark.
bool QVMenuCommands::perform(Command command)
{
    if (!validateMenuItem(command)) {
        QVSpyLog::note(QStringLiteral("command refused ") + mActions.value(command)->objectName());
        return false;
    }
    mHandlers.value(command)();
    return true;
}
