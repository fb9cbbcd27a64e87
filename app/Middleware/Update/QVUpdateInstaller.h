#pragma once

#include <QList>
#include <QString>

#include <functional>

// Puts unpacked update copies in place. Each installation is a list of moves; every standing copy is first
// moved aside to its backup path, then the new copy moved in. The first move that fails undoes all that went
// before, in reverse, so the installed copies stay exactly as they were. Moves are renames; across file systems
// the new copy is first copied beside its destination and then renamed. Any thread; one installation at a time
// per folder.
class QVUpdateInstaller {
public:
    struct Move {
        QString source; // the new copy
        QString destination;
        QString backup; // empty: nothing stands there, or it is not kept
    };
    // One rename; the installer's own, unless a test replaces it to make a step fail.
    using Rename = std::function<bool(const QString& from, const QString& to)>;

    QVUpdateInstaller();
    explicit QVUpdateInstaller(Rename rename);

    // The moves that put a plug-in update in the plug-ins folder. "plugin": X.plugin, kept as X.old.plugin.
    // "folder": each entry merged into the installed folder of that name, a standing entry kept as <entry>.old;
    // a folder whose name is not installed yet, or a plain file, moves whole (a standing file kept as for
    // "plugin").
    static QList<Move> planPluginReplacement(const QString& newCopy, const QString& pluginsFolder, const QString& type);
    // "X.plugin" -> "X.old.plugin"; "Info.plist" -> "Info.plist.old" for entries; "/opt/Quorvel" -> "/opt/Quorvel.old".
    static QString backupPath(const QString& path);

    // Carries out the moves. True when every one was made; false with everything put back, and the reason in
    // errorString(). A stale backup left by an earlier, interrupted installation is removed first.
    bool install(const QList<Move>& moves);
    const QString& errorString() const { return mError; }

    // The backups of the last successful install, to delete once they are no longer needed.
    const QStringList& backups() const { return mBackups; }

    // A rename that falls back to copy-then-rename when the two paths are on different file systems.
    static bool moveItem(const QString& from, const QString& to);

    // A new, private scratch folder beside `folder` (so on its file system): "<parent>/.quorvel-update-XXXXXX".
    // Empty when none can be made.
    static QString makeScratchBeside(const QString& folder);
    // Replaces the program folder `target` with `newCopy`. Both must carry the program folder's marker: anything
    // else (a shared prefix, a folder of someone else's) is refused and left as it was. The new copy is first
    // brought into `scratch` (made by makeScratchBeside), and the old copy is kept there until the new one stands;
    // the caller removes `scratch` afterwards, the old copy with it. Nothing outside `target` and `scratch` is
    // moved, replaced or deleted.
    bool replaceProgramFolder(const QString& newCopy, const QString& target, const QString& scratch);

private:
    // lastOnlyMovedAside: the last move's standing copy went aside but its new copy never arrived.
    bool undo(const QList<Move>& done, bool lastOnlyMovedAside);

    Rename mRename;
    QString mError;
    QStringList mBackups;
};
