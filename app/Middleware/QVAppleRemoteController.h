#pragma once

#include "app/Middleware/QVRemoteResponders.h"

#include <QObject>

#include <functional>

class QWidget;
class RemoteListener;

// Hands every remote-control event to whatever has the keyboard focus, while the program is active. Presses go
// to the key window's focused object (the window itself when nothing in it has the focus) when it answers the
// remote; the release of a held right or left button goes to it as remoteUp 0 or 1; other releases are dropped.
// Menu, pressed or released, where nothing answers the remote and no sheet is up on the main window, brings the
// focus back to the source list and selects its row 1, so the remote can always find its way back. Main thread.
class QVAppleRemoteController : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // The focused object of the key window; by default the application's focus widget, else its active window.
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

    RemoteListener* mListener;
    Hooks mHooks;
    QVRemoteResponders mResponders;
};
