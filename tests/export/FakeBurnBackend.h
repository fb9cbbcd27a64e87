/*
 * Acts as a burning backend without hardware. Calls from the controller only add to counters and
 * lists, which a test reads afterwards. Drives, media and progress travel the other way: a test
 * calls a helper, which emits the backend signal. Nothing follows from a recorded call by itself,
 * so a started burn goes on until the test sends kDone or kFailed.
 */
#pragma once

#include "export/QVBurnBackend.h"

#include <QList>

// Drives, media and burns scripted by a test: it records what the controller asks and sends what the test
// says, when the test says.
class FakeBurnBackend : public QVBurnBackend {
    Q_OBJECT

public:
    struct BurnCall {
        QVBurnDevice device;
        QString volumeLabel;
        QList<QVBurnFile> files;
    };

    void startWatchingDevices() override { ++mWatchCalls; }
    void probeDevice(const QVBurnDevice& device) override { mProbed.append(device); }
    bool burn(const QVBurnDevice& device, const QString& volumeLabel, const QList<QVBurnFile>& files) override
    {
        mBurns.append({ device, volumeLabel, files });
        return mBurnStarts;
    }
    void cancelBurn() override { ++mCancelCalls; }
    void ejectOrCloseTray(const QVBurnDevice& device) override { mEjected.append(device); }

    void appear(const QVBurnDevice& device) { Q_EMIT deviceAppeared(device); }
    void setStatus(const QVBurnDevice& device, const QVBurnMediaStatus& status)
    {
        Q_EMIT deviceStatusChanged(device, status);
    }
    void progress(const QVBurnProgress& progress) { Q_EMIT burnProgress(progress); }

    int mWatchCalls = 0;
    int mCancelCalls = 0;
    // The answer burn() gives; with false the call is still recorded in mBurns.
    bool mBurnStarts = true;
    QList<QVBurnDevice> mProbed;
    QList<QVBurnDevice> mEjected;
    QList<BurnCall> mBurns;
};
