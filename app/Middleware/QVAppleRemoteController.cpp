#include "app/Middleware/QVAppleRemoteController.h"

#include "platform/RemoteCode.h"
#include "platform/RemoteListener.h"

#include <QApplication>
#include <QWidget>
#include <QtDebug>

#include <utility>

QVAppleRemoteController::QVAppleRemoteController(RemoteListener* listener, Hooks hooks, QObject* parent)
    : QObject(parent)
    , mListener(listener)
    , mHooks(std::move(hooks))
{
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

void QVAppleRemoteController::buttonEvent(int code, bool pressed)
{
    if (!mListener->isListening())
        return;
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
