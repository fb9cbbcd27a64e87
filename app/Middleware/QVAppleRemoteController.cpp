#include "app/Middleware/QVAppleRemoteController.h"

#include "platform/RemoteCode.h"
#include "platform/RemoteListener.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QtDebug>

#include <utility>

QVAppleRemoteController::QVAppleRemoteController(RemoteListener* listener, Hooks hooks, QObject* parent)
    : QObject(parent)
    , mListener(listener)
    , mHooks(std::move(hooks))
{
    mFocusWait.setSingleShot(true);
    mFocusWait.setInterval(kFocusWaitMs);
    connect(&mFocusWait, &QTimer::timeout, this, &QVAppleRemoteController::deliverWaiting);
    // A window took the keyboard: what waited for it goes there. Queued, so that the window's own focus widget
    // is set by then.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && !mWaiting.isEmpty())
            QMetaObject::invokeMethod(this, &QVAppleRemoteController::deliverWaiting, Qt::QueuedConnection);
    });
    mListener->setParent(this);
    connect(
        mListener, &RemoteListener::buttonEvent, this, [this](int code, bool pressed) { buttonEvent(code, pressed); });
    // Nothing to show the person: the program works without the remote. The log says why it is not heard.
    connect(mListener, &RemoteListener::listenerError, this,
        [](const QString& message) { qWarning().noquote() << message; });
}

QVAppleRemoteController::~QVAppleRemoteController()
{
    mListener->stopListening();
}

void QVAppleRemoteController::awakeFromNib()
{
    mListener->startListening();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationWillBecomeActive();
        else
            applicationWillResignActive();
    });
}

void QVAppleRemoteController::applicationWillResignActive()
{
    mListener->stopListening();
}

void QVAppleRemoteController::applicationWillBecomeActive()
{
    mListener->startListening();
}

QObject* QVAppleRemoteController::firstResponder() const
{
    if (mHooks.firstResponder)
        return mHooks.firstResponder();
    // A window with nothing focused in it (channel mode's list window) is its own first responder.
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

bool QVAppleRemoteController::isFocusInFlight() const
{
    return !mHooks.firstResponder && QGuiApplication::applicationState() == Qt::ApplicationActive
        && !QGuiApplication::focusWindow() && !QApplication::activeWindow();
}

void QVAppleRemoteController::buttonEvent(int code, bool pressed)
{
    if (!mListener->isListening())
        return;
    if (!mWaiting.isEmpty() || isFocusInFlight()) {
        mWaiting.append({ code, pressed });
        if (!mFocusWait.isActive())
            mFocusWait.start();
        return;
    }
    route(code, pressed);
}

void QVAppleRemoteController::deliverWaiting()
{
    // Still between windows with time left: the events wait on. Otherwise (a window has the keyboard, or the wait
    // is over and they go where they would have gone at once) they are routed in the order they came.
    if (isFocusInFlight() && mFocusWait.isActive())
        return;
    mFocusWait.stop();
    const QList<std::pair<int, bool>> waiting = std::exchange(mWaiting, {});
    for (const auto& [code, pressed] : waiting)
        if (mListener->isListening())
            route(code, pressed);
}

void QVAppleRemoteController::route(int code, bool pressed)
{
    if (code == RemoteCode::kMenu && !mResponders.responderFor(firstResponder()).onRemoteButtonDown
        && !(mHooks.mainWindowHasSheet && mHooks.mainWindowHasSheet())) {
        if (QWidget* sourceList = mHooks.initialResponder ? mHooks.initialResponder() : nullptr) {
            sourceList->setFocus(Qt::OtherFocusReason);
            if (mHooks.selectSourceListRow)
                mHooks.selectSourceListRow(1);
        }
    }
    if (!pressed) {
        if (code == RemoteCode::kRightHeld || code == RemoteCode::kLeftHeld) {
            const QVRemoteResponder responder = mResponders.responderFor(firstResponder());
            if (responder.remoteUp)
                responder.remoteUp(code == RemoteCode::kRightHeld ? 0 : 1);
        }
        return;
    }
    const QVRemoteResponder responder = mResponders.responderFor(firstResponder());
    if (responder.onRemoteButtonDown)
        responder.onRemoteButtonDown(code);
}
