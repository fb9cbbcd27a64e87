#pragma once

#include "app/Middleware/QVRemoteResponders.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

class QWidget;
class RemoteListener;

// Hands every remote-control event to whatever has the keyboard focus, while the program is active. Presses go
// to the key window's focused object (the window itself when nothing in it has the focus) when it answers the
// remote; the release of a held right or left button goes to it as remoteUp 0 or 1; other releases are dropped.
// Menu, pressed or released, where nothing answers the remote and no sheet is up on the main window, brings the
// focus back to the source list and selects its row 1, so the remote can always find its way back. While the
// keyboard is on its way from one of the program's windows to the next (the one that had it has gone, the window
// manager has not yet given it to the new one), events wait for the next window, up to kFocusWaitMs, so a button
// pressed as playback changes windows is not lost. Main thread.
class QVAppleRemoteController : public QObject {
    Q_OBJECT

public:
    // How long events wait for a window to take the keyboard, once the last one has gone.
    static constexpr int kFocusWaitMs = 2000;

    struct Hooks {
        // The focused object of the key window; by default the application's focus widget, else its active window
        // (and events wait while the keyboard is between two windows).
        std::function<QObject*()> firstResponder;
        std::function<bool()> mainWindowHasSheet;
        // The source list, and its controller's selectRow.
        std::function<QWidget*()> initialResponder;
        std::function<void(int row)> selectSourceListRow;
    };

    // Takes the listener over.
    QVAppleRemoteController(RemoteListener* listener, Hooks hooks, QObject* parent = nullptr);
    ~QVAppleRemoteController() override;

    // Starts listening and follows the program's activation from then on.
    void awakeFromNib();
    void applicationWillResignActive();
    void applicationWillBecomeActive();

    // One event of the listener: the routing.
    void buttonEvent(int code, bool pressed);

    QVRemoteResponders& responders() { return mResponders; }
    RemoteListener* listener() const { return mListener; }

private:
    QObject* firstResponder() const;
    void route(int code, bool pressed);
    // The program is active, yet none of its windows has the keyboard: it is passing between two of them.
    bool isFocusInFlight() const;
    void deliverWaiting();

    RemoteListener* mListener;
    Hooks mHooks;
    QVRemoteResponders mResponders;
    QList<std::pair<int, bool>> mWaiting; // events waiting for a window to take the keyboard, in order
    QTimer mFocusWait;
};
