#pragma once

#include "platform/RemoteListener.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <optional>

class QLocalSocket;

// The remote as the LIRC daemon decodes it, read from lircd's socket. lircd sends one line per received code,
// "<code> <repeat count> <button name> <remote name>", repeated while a button stays down, and no release: the
// button counts as released once no repeat came for kReleaseGapMs.
class LircRemoteListener : public RemoteListener {
    Q_OBJECT

public:
    static constexpr int kReleaseGapMs = 250;
    // Longer lines are not lircd's: they are dropped rather than buffered without end.
    static constexpr int kMaxLineLength = 512;

    struct Line {
        int repeat = 0;
        QString button;
        bool operator==(const Line&) const = default;
    };

    explicit LircRemoteListener(const QString& socketPath, QObject* parent = nullptr);
    ~LircRemoteListener() override;

    QString socketPath() const { return mSocketPath; }
    // One line of lircd's output; none for a malformed line.
    static std::optional<Line> parseLine(const QByteArray& line);
    // The remote button a LIRC button name (KEY_... names, any case) stands for, if any.
    static std::optional<RemoteButton> buttonForName(const QString& name);

protected:
    bool openSource() override;
    void closeSource() override;

private:
    void readLines();
    void handleLine(const QByteArray& line);
    void releaseCurrent();

    QString mSocketPath;
    QLocalSocket* mSocket = nullptr;
    QByteArray mBuffer;
    bool mInReply = false; // inside a "BEGIN ... END" answer block, which is no button
    bool mDropping = false; // inside an over-long line
    std::optional<RemoteButton> mCurrent;
    QTimer mReleaseTimer;
};
