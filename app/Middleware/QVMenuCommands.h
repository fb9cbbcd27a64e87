#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QKeySequence;
class QMainWindow;
class QMenu;

// The application's own menu commands on the main window's menu bar: About, Preferences, Check for Updates, Empty
// Trash and Quit in the application menu, New Smart Folder (photo and video), the new collections and Close in the
// File menu, Rename and Delete of the selected collection in the Edit menu, Help and
// Acknowledgements in the Help menu, playback's commands in the Control menu. All but About and Quit are validated when
// their menu is about to show, and again when they fire, since a shortcut fires without any menu. A command whose part
// of the program is not there has no handler and stays disabled. Main thread only.
class QVMenuCommands : public QObject {
    Q_OBJECT

public:
    enum class Command {
        About,
        Preferences,
        CheckForUpdates,
        Quit,
        NewPhotoSmartFolder,
        NewVideoSmartFolder,
        Close,
        Help,
        Acknowledgements,
        // The Control menu: playback's commands, validated by the play handler.
        PlayPause,
        PlayNext,
        PlayPrevious,
        VolumeUp,
        VolumeDown,
        Mute,
        // The Edit menu: the shown items' selection and commands, validated by the content pane.
        SelectAll,
        SelectNone,
        CreateSlideshow,
        TransferCollection,
        BurnSelection,
        EjectDisc,
        // The File menu: download one video from a pasted link.
        DownloadFromLink,
        // The source list's commands on its selected row, validated by the source list: new collections in the
        // File menu, Rename and Delete in the Edit menu, Empty Trash in the application menu.
        NewVideoCollection,
        NewPhotoCollection,
        RenameCollection,
        DeleteCollection,
        EmptyTrash
    };

    // What validation reads.
    struct MenuState {
        bool mainWindowHasSheet = false;
        bool mainWindowIsKey = true;
        // A playback window (full screen, the separate window, their panels) has the keyboard.
        bool playWindowIsKey = false;
        bool videoPlaying = false;
        bool slideshowPlaying = false;
        bool burnInProgress = false;
        bool automaticUpdateInProgress = false;
        // The smart-folder handler's answers for its two items.
        bool photoSmartFolderAllowed = false;
        bool videoSmartFolderAllowed = false;
        // The play handler's answers for the Control menu.
        bool playPauseAllowed = false;
        // The movie player plays now: the Play/Pause item reads "Pause", else "Play".
        bool moviePlaying = false;
        bool playNextAllowed = false;
        bool playPreviousAllowed = false;
        bool volumeAllowed = false;
        // The content pane's answers for the Edit menu: Select All while the shown view has items not all selected.
        bool selectAllAllowed = false;
        bool selectNoneAllowed = false;
        bool createSlideshowAllowed = false;
        bool transferCollectionAllowed = false;
        bool burnSelectionAllowed = false;
        bool ejectDiscAllowed = false;
        // The pasted-link sheet's answer.
        bool downloadFromLinkAllowed = false;
        // The source list's answers for its commands.
        bool newCollectionAllowed = false;
        bool renameCollectionAllowed = false;
        bool deleteCollectionAllowed = false;
        bool emptyTrashAllowed = false;
    };
    using Handlers = QHash<Command, std::function<void()>>;

    QVMenuCommands(QMainWindow* window, Handlers handlers, std::function<MenuState()> state, QObject* parent = nullptr);

    // validateMenuItem: whether the command may run now. Commands without a handler never may.
    bool validateMenuItem(Command command) const;
    // The rules alone, for a command that exists.
    static bool validate(Command command, const MenuState& state);

    QAction* action(Command command) const { return mActions.value(command); }
    // What a shortcut or a menu click does: runs the command when validation allows it; false when refused.
    bool perform(Command command);

private:
    QAction* add(QMenu* menu, Command command, const QString& titleKey, int shortcut = 0);
    // The players' own keys, shown in the menu; the player's view handles them itself.
    static void showPlayerKey(QAction* action, const QKeySequence& key);
    void validateMenu(QMenu* menu);

    Handlers mHandlers;
    std::function<MenuState()> mState;
    QHash<Command, QAction*> mActions;
};
