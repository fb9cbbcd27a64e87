#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Watches one path for deletion, writes, attribute changes and renames of itself (and, for a folder, of its
// entries), over inotify. The watch stays on the file or folder itself, so it keeps reporting after the path
// was renamed or moved. QFileSystemWatcher is no help here: it never reports a watched folder being moved.
// Main thread only.
class QVFileWatcher : public QObject {
    Q_OBJECT
public:
    explicit QVFileWatcher(QObject* parent = nullptr);
    ~QVFileWatcher() override;

    // Replaces any earlier watch; false when the path cannot be watched.
    bool watchPath(const QString& path);
    QString watchedPath() const { return m_Path; }

Q_SIGNALS:
    // One batch of events arrived; `path` is the path the watch was made for.
    void receivedNotification(const QString& path);

private:
    void onReadable();

    int m_fd = -1;
    int m_watch = -1;
    QString m_Path;
    QSocketNotifier* m_notifier = nullptr;
};
