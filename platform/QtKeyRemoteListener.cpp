#include "platform/QtKeyRemoteListener.h"

#include <QCoreApplication>
#include <QKeyEvent>

QtKeyRemoteListener::QtKeyRemoteListener(QObject* parent)
    : RemoteListener(parent)
{
}

QtKeyRemoteListener::~QtKeyRemoteListener()
{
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
}

bool QtKeyRemoteListener::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return RemoteListener::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<RemoteButton> button = buttonForKey(key->key());
    if (!button)
        return RemoteListener::eventFilter(watched, event);
    // Auto-repeat comes as release-press pairs; the hold synthesis times the hold itself.
    if (!key->isAutoRepeat()) {
        if (event->type() == QEvent::KeyPress)
            buttonDown(*button);
        else
            buttonUp(*button);
    }
    return true;
}
