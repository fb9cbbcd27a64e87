#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QVMainWindow;
struct QVNotification;

// What a smart folder's finished run hands on: its slideshow to the main window's slideshow editor, its files to
// the library transfer, and the items it could not download to the person, who is told which they are. Made
// once with the main window; installs itself as the smart folders' follow-ups for as long as it lives. Main
// thread only.
class QVSmartFolderServices : public QObject {
public:
    explicit QVSmartFolderServices(QVMainWindow& window);
    ~QVSmartFolderServices() override;

private:
    class FollowUps;
    void runCompleted(const QVNotification& notification);

    QPointer<QVMainWindow> mWindow;
    std::shared_ptr<FollowUps> mFollowUps;
};
