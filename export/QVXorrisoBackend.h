#pragma once

#include "core/QVExternalTool.h"
#include "export/QVBurnBackend.h"

#include <QChar>
#include <QPointer>
#include <QStringList>

#include <functional>

class QVDriveMonitor;

// Burns with the xorriso command line (never linked: a separate program, started through the program's runner
// with argument lists only; nothing waits for it on the main thread). xorriso is asked for its machine-readable
// output (-pkt_output on), whose lines say which channel they belong to: results, or notes and messages.
// Drives come from the system's drive monitor; an image file stands in for a drive as "stdio:<path>".
class QVXorrisoBackend : public QVBurnBackend {
    Q_OBJECT

public:
    explicit QVXorrisoBackend(QObject* parent = nullptr);
    ~QVXorrisoBackend() override;

    void startWatchingDevices() override;
    void probeDevice(const QVBurnDevice& device) override;
    bool burn(const QVBurnDevice& device, const QString& volumeLabel, const QList<QVBurnFile>& files) override;
    void cancelBurn() override;
    void ejectOrCloseTray(const QVBurnDevice& device) override;

    // Announces a drive by hand (an image file standing in for one).
    void addDevice(const QVBurnDevice& device);
    // An image file is neither a CD-RW nor a DVD-RW: tests count it as one, with the given free space in
    // 2048-byte blocks (0: what xorriso reports).
    void setImageFilesCountAsRewritable(bool rewritable, std::uint64_t freeBlocks = 0);

    // Where xorriso is; empty when not installed. Tests may point it elsewhere.
    static QString xorrisoPath();
    static void setXorrisoPath(const QString& path);

    // The system's drive monitor once watching has started (tests hand it drive events); null before.
    QVDriveMonitor* driveMonitor() const { return mDriveMonitor; }

    // ---- what xorriso prints, read into our terms ----
    static constexpr QChar kResultChannel = u'R';
    static constexpr QChar kInfoChannel = u'I';
    // The whole lines of one channel of xorriso's packet output (continued packets joined), in order.
    static QStringList channelLines(const QString& output, QChar channel);
    // The medium as a probe's result lines describe it.
    static QVBurnMediaStatus parseMediaStatus(const QString& output);
    // One packet line of a burn's output; nothing when it tells no progress.
    static std::optional<QVBurnProgress> parseProgressLine(const QString& line);

private:
    // Starts xorriso with the safety arguments first, under a time-out; done gets whether it succeeded and what
    // it said. Answers false (done is never called) when xorriso is missing or no drive is named.
    bool runXorriso(const QStringList& arguments, int timeoutMs, const std::function<void(bool, const QString&)>& done);
    // Reports each whole line of the burn's output (with toTheEnd, also a last line without its end).
    void readBurnOutput(const QByteArray& data, bool toTheEnd);
    void burnEnded(const QVExternalTool::RunResult& result);

    bool mImageFilesRewritable = false;
    std::uint64_t mImageFreeBlocks = 0;
    QPointer<QVExternalTool::Job> mBurnProcess;
    QString mBurnOutput;
    QByteArray mBurnLine; // an unfinished line of the burn's output
    bool mCancelled = false;
    QVDriveMonitor* mDriveMonitor = nullptr;
};
