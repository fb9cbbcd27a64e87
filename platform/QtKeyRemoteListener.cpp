/*
 * Turns key events seen by an application-wide event filter into buttonDown and buttonUp calls on
 * the base listener. A press goes out at once, while a release waits on a timer, so that a quick
 * press of the same key carries the hold on instead of ending it. The set of held keys and the one
 * waiting key decide which releases belong to a press that was taken. Closing the source drops
 * both without sending a buttonUp.
 */
#include "platform/QtKeyRemoteListener.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

#include <algorithm>

namespace {
// X's usual repeat is 25 a second. The window is two intervals and at least this, which leaves room for a busy
// event loop between a repeat's up and its down, and still ends a short press unnoticeably late.
constexpr int kMinRepeatIntervalMs = 40;
constexpr int kMinRepeatWindowMs = 100;
} // namespace

QtKeyRemoteListener::QtKeyRemoteListener(QObject* parent)
    : RemoteListener(parent)
{
    mPendingUp.setSingleShot(true);
    connect(&mPendingUp, &QTimer::timeout, this, &QtKeyRemoteListener::releasePending);
}

QtKeyRemoteListener::~QtKeyRemoteListener()
{
    // Must happen here: once the base destructor runs, virtual calls no longer reach this class's
    // closeSource.
    stopListening();
}

std::optional<RemoteButton> QtKeyRemoteListener::buttonForKey(int key)
{
    switch (key) {
    case Qt::Key_VolumeUp:
        return RemoteButton::Plus;
    case Qt::Key_VolumeDown:
        return RemoteButton::Minus;
    case Qt::Key_Menu:
        return RemoteButton::Menu;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
        return RemoteButton::Play;
    case Qt::Key_MediaNext:
    case Qt::Key_Forward:
        return RemoteButton::Right;
    case Qt::Key_MediaPrevious:
    case Qt::Key_Back:
        return RemoteButton::Left;
    default:
        return std::nullopt;
    }
}

int QtKeyRemoteListener::repeatWindowMs()
{
    int rate = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        rate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
    // At 10 repeats a second the interval is 100 ms and the window 200 ms. At 50 the interval of
    // 20 ms is raised to 40, doubled to 80 and raised again to 100. Without a GUI application the
    // rate stays 0 and the window is also 100.
    const int interval = rate > 0 ? 1000 / rate : kMinRepeatIntervalMs;
    return std::max(2 * std::max(interval, kMinRepeatIntervalMs), kMinRepeatWindowMs);
}

bool QtKeyRemoteListener::openSource()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        Q_EMIT listenerError(tr("The media keys cannot be read without a running application."));
        return false;
    }
    app->installEventFilter(this);
    return true;
}

void QtKeyRemoteListener::closeSource()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    mPendingUp.stop();
    mPendingUpKey.reset();
    mKeysDown.clear();
}

void QtKeyRemoteListener::releasePending()
{
    // The timer may still be running, as eventFilter also calls this to send a waiting release
    // early.
    mPendingUp.stop();
    if (!mPendingUpKey)
        return;
    const int key = *mPendingUpKey;
    mPendingUpKey.reset();
    if (const std::optional<RemoteButton> button = buttonForKey(key))
        buttonUp(*button);
}

bool QtKeyRemoteListener::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return RemoteListener::eventFilter(watched, event);
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    const std::optional<RemoteButton> button = buttonForKey(key);
    if (!button)
        return RemoteListener::eventFilter(watched, event);
    const bool press = event->type() == QEvent::KeyPress;
    // The rule is asked only for a key not already held, so a change of its answer cannot split a
    // hold.
    if (press && !mKeysDown.contains(key) && key == Qt::Key_Menu && mMenuKeyTaken && !mMenuKeyTaken())
        return RemoteListener::eventFilter(watched, event);
    if (!press && !mKeysDown.contains(key) && mPendingUpKey != key)
        return RemoteListener::eventFilter(watched, event);
    // Flagged auto-repeat comes as release-press pairs; the hold synthesis times the hold itself.
    if (keyEvent->isAutoRepeat())
        return true;
    if (press) {
        // Here buttonDown follows without a buttonUp in between.
        if (mPendingUpKey == key) {
            // Down again straight after coming up: the window system's unflagged repeat of a held key.
            mPendingUp.stop();
            mPendingUpKey.reset();
        } else {
            // Another key's waiting release goes out first, so its buttonUp comes before this
            // buttonDown.
            releasePending();
        }
        mKeysDown.insert(key);
        buttonDown(*button);
    } else {
        mKeysDown.remove(key);
        // Only one key can wait, so a second key's release sends the first one's buttonUp early.
        releasePending();
        mPendingUpKey = key;
        mPendingUp.start(repeatWindowMs());
    }
    return true;
}
