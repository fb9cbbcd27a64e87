#pragma once

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

// The application's own menu commands on the main window's menu bar: About, Preferences, Check for Updates and
// Quit in the application menu, New Smart Folder (photo and video) and Close in the File menu, Help and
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
        DownloadFromLink
    };

    // What validation reads.
    struct MenuState {
        bool mainWindowHasSheet = false;
        bool mainWindowIsKey = true;
        bool videoPlaying = false;
        bool slideshowPlaying = false;
        bool burnInProgress = false;
        bool automaticUpdateInProgress = false;
        // The smart-folder handler's answers for its two items.
        bool photoSmartFolderAllowed = false;
        bool videoSmartFolderAllowed = false;
        // The play handler's answers for the Control menu.
        bool playPauseAllowed = false;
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
    void validateMenu(QMenu* menu);

    Handlers mHandlers;
    std::function<MenuState()> mState;
    QHash<Command, QAction*> mActions;
};
