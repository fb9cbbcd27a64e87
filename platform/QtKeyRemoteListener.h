#pragma once

#include "platform/RemoteListener.h"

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

protected:
    bool openSource() override;
    void closeSource() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
