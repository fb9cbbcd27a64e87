/*
 * Turns the text lines of a LIRC socket into buttons going down and up. readLines cuts the bytes
 * at newlines and hands each line to handleLine, which skips reply blocks and unknown buttons and
 * reports the rest through buttonDown. mCurrent holds the button now down; each accepted line
 * restarts mReleaseTimer, whose timeout makes releaseCurrent report the release. closeSource
 * forgets the held button without calling buttonUp itself.
 */
#include "platform/LircRemoteListener.h"

#include <QLocalSocket>

LircRemoteListener::LircRemoteListener(const QString& socketPath, QObject* parent)
    : RemoteListener(parent)
    , mSocketPath(socketPath)
{
    mReleaseTimer.setSingleShot(true);
    mReleaseTimer.setInterval(kReleaseGapMs);
    connect(&mReleaseTimer, &QTimer::timeout, this, [this] { releaseCurrent(); });
}

LircRemoteListener::~LircRemoteListener()
{
    stopListening();
}

std::optional<LircRemoteListener::Line> LircRemoteListener::parseLine(const QByteArray& line)
{
    // Both numbers are hexadecimal: "1f 0a KEY_UP remote" gives repeat 10 and button KEY_UP.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() != 4)
        return std::nullopt;
    bool codeOk = false;
    bool repeatOk = false;
    // Only checked to be a hexadecimal number that fits 64 bits; the value is not kept.
    fields[0].toULongLong(&codeOk, 16);
    const int repeat = fields[1].toInt(&repeatOk, 16);
    if (!codeOk || !repeatOk || repeat < 0 || fields[2].isEmpty())
        return std::nullopt;
    return Line { repeat, QString::fromLatin1(fields[2]) };
}

std::optional<RemoteButton> LircRemoteListener::buttonForName(const QString& name)
{
    const QString key = name.toUpper();
    if (key == QLatin1String("KEY_VOLUMEUP") || key == QLatin1String("KEY_UP"))
        return RemoteButton::Plus;
    if (key == QLatin1String("KEY_VOLUMEDOWN") || key == QLatin1String("KEY_DOWN"))
        return RemoteButton::Minus;
    if (key == QLatin1String("KEY_MENU"))
        return RemoteButton::Menu;
    if (key == QLatin1String("KEY_PLAYPAUSE") || key == QLatin1String("KEY_PLAY") || key == QLatin1String("KEY_ENTER")
        || key == QLatin1String("KEY_OK"))
        return RemoteButton::Play;
    if (key == QLatin1String("KEY_FORWARD") || key == QLatin1String("KEY_NEXTSONG") || key == QLatin1String("KEY_RIGHT")
        || key == QLatin1String("KEY_NEXT"))
        return RemoteButton::Right;
    if (key == QLatin1String("KEY_BACK") || key == QLatin1String("KEY_PREVIOUSSONG") || key == QLatin1String("KEY_LEFT")
        || key == QLatin1String("KEY_PREVIOUS"))
        return RemoteButton::Left;
    return std::nullopt;
}

bool LircRemoteListener::openSource()
{
    auto* socket = new QLocalSocket(this);
    socket->connectToServer(mSocketPath, QIODevice::ReadOnly);
    // Blocks the calling thread for up to one second.
    if (!socket->waitForConnected(1000)) {
        Q_EMIT listenerError(tr("The LIRC socket %1 cannot be reached: %2.").arg(mSocketPath, socket->errorString()));
        delete socket;
        return false;
    }
    mSocket = socket;
    // Half a line or an open reply block from an earlier connection must not affect this one.
    mBuffer.clear();
    mInReply = false;
    mDropping = false;
    // Connected only after success, so a failed attempt is reported once, by listenerError, and
    // not as a lost source too.
    connect(mSocket, &QLocalSocket::readyRead, this, [this] { readLines(); });
    connect(mSocket, &QLocalSocket::disconnected, this,
        [this] { sourceLost(tr("The LIRC daemon closed its socket %1.").arg(mSocketPath)); });
    return true;
}

void LircRemoteListener::closeSource()
{
    mReleaseTimer.stop();
    mCurrent.reset();
    if (mSocket != nullptr) {
        QLocalSocket* socket = mSocket;
        // Cleared first, so that a readLines still running further up the stack ends its loop.
        mSocket = nullptr;
        // Otherwise abort could emit disconnected and report our own closing as a lost source.
        socket->disconnect(this);
        socket->abort();
        // Deleted later because we may be inside one of the socket's own signals.
        socket->deleteLater();
    }
}

void LircRemoteListener::readLines()
{
    while (mSocket != nullptr && mSocket->bytesAvailable() > 0) {
        mBuffer.append(mSocket->readAll());
        qsizetype end = 0;
        while ((end = mBuffer.indexOf('\n')) >= 0) {
            const QByteArray line = mBuffer.left(end);
            mBuffer.remove(0, end + 1);
            // This newline ends the over-long line whose start was thrown away, so its tail is not
            // parsed.
            if (mDropping)
                mDropping = false;
            else
                handleLine(line);
            if (!isListening())
                return;
        }
        // Whole lines are already taken out, so this measures the unfinished rest: 512 bytes are
        // kept, 513 are dropped.
        if (mBuffer.size() > kMaxLineLength) {
            mBuffer.clear();
            mDropping = true;
        }
    }
}

void LircRemoteListener::handleLine(const QByteArray& line)
{
    const QByteArray text = line.trimmed();
    if (text == "BEGIN") {
        mInReply = true;
        return;
    }
    if (text == "END") {
        mInReply = false;
        return;
    }
    if (mInReply)
        return;
    const std::optional<Line> parsed = parseLine(text);
    if (!parsed)
        return;
    const std::optional<RemoteButton> button = buttonForName(parsed->button);
    if (!button)
        return;
    // A count of 0 is a new press, even of the button that was down.
    if (mCurrent && (parsed->repeat == 0 || *mCurrent != *button))
        releaseCurrent();
    // Repeat counts 0, 1, 2 for one button give three buttonDown calls and, 250 ms after the last,
    // one buttonUp.
    mCurrent = button;
    buttonDown(*button);
    mReleaseTimer.start();
}

void LircRemoteListener::releaseCurrent()
{
    mReleaseTimer.stop();
    // The timer may still fire after closeSource has cleared the button.
    if (!mCurrent)
        return;
    const RemoteButton button = *mCurrent;
    // Cleared before buttonUp, so a receiver that leads back here finds no button held and the
    // release is reported once.
    mCurrent.reset();
    buttonUp(button);
}
