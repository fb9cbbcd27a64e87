#pragma once

#include "platform/RemoteListener.h"

#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

// The remote as the media keys the window system hands the program: volume up and down, menu, play/pause, next
// and previous. Needs no permission, and sees keys only while one of the program's windows has the focus. While
// listening, those keys are taken before any widget sees them; auto-repeats are left to the hold synthesis.
class QtKeyRemoteListener : public RemoteListener {
    Q_OBJECT

public:
    explicit QtKeyRemoteListener(QObject* parent = nullptr);
    ~QtKeyRemoteListener() override;

    // The remote button a Qt key stands for, if any.
    static std::optional<RemoteButton> buttonForKey(int key);

    // The keyboard's Menu key is also the key of context menus: it stands for the remote's Menu only while this
    // answers true (unset: always).
    void setMenuKeyTaken(std::function<bool()> taken) { mMenuKeyTaken = std::move(taken); }

    // How long after a key comes up a press of the same key still counts as its auto-repeat. The window system
    // does not always flag its repeats, so a held key can arrive as unflagged up-and-down pairs.
    static int repeatWindowMs();

protected:
    bool openSource() override;
    void closeSource() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releasePending();

    std::function<bool()> mMenuKeyTaken;
    // The keys whose press was taken: their release is taken too, whatever the Menu key's rule says by then.
    QSet<int> mKeysDown;
    // A key that came up waits here for the repeat window before its button goes up.
    std::optional<int> mPendingUpKey;
    QTimer mPendingUp;
};
