#pragma once

#include "views/Commands/QVParentalLock.h"
#include "views/Commands/QVRestrictionClip.h"

#include <QObject>

#include <functional>

class QVMainWindow;
class SysctlTask;

// The parental lock's administrator rights, as the item commands ask for them.
class QVSysctlParentalLock : public QVParentalLock {
public:
    explicit QVSysctlParentalLock(SysctlTask& task)
        : mTask(task)
    {
    }
    Answer authenticate(QString* message) override;
    void deauthenticate() override;

private:
    SysctlTask& mTask;
};

// The restriction clip put in or taken out by playback's movie-clip editor. The edits under way belong to it:
// when it goes (the window closes), their tools are stopped and their half-written files removed.
class QVMovieClipRestriction : public QVRestrictionClip {
public:
    void addClipToMovie(const QString& moviePath, const QString& clipName, Done done) override;
    void deleteClipFromMovie(const QString& moviePath, const QString& clipName, Done done) override;

private:
    QObject mEdits;
};

// Gives the item-command handler of the main window's content pane what lives above the main window: the
// parental lock, the restriction clip, the transfer, the video export, the item-info window, the sheet check,
// and its place in the File menu. Made once with the menus, a child of the main window. Main thread only.
class QVItemCommandServices : public QObject {
    Q_OBJECT

public:
    QVItemCommandServices(QVMainWindow& window, std::function<bool()> mainWindowHasSheet);

private:
    QVSysctlParentalLock mLock;
    QVMovieClipRestriction mClip;
};
