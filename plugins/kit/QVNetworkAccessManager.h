#pragma once

#include <QNetworkAccessManager>

// The network manager of one thread. A manager and its replies may only be used on the thread that made them,
// and a request may run on a different worker at each queueing, so every fetch asks for the manager of the
// thread it starts on. The manager is made on first use, lives on that thread and is deleted when the thread
// finishes (on the main thread, with the application object).
//
// It refuses every scheme but http and https, even when a caller built its request by hand.
class QVNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT
public:
    static QVNetworkAccessManager* forCurrentThread();

    // A plain object on this thread, owned by its manager: fetches parent their replies to one, so that a
    // fetch can be dropped from any thread with deleteLater() and nothing outlives the thread's manager.
    static QObject* newContextForCurrentThread();

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    QVNetworkAccessManager() = default;
};
