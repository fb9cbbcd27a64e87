#include "plugins/kit/QVNetworkAccessManager.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

QVNetworkAccessManager* QVNetworkAccessManager::forCurrentThread()
{
    thread_local QPointer<QVNetworkAccessManager> tManager;
    if (!tManager) {
        auto* manager = new QVNetworkAccessManager();
        QCoreApplication* app = QCoreApplication::instance();
        QThread* thread = QThread::currentThread();
        if (app && app->thread() == thread)
            manager->setParent(app);
        else
            // finished is emitted on the thread itself, which then runs its deferred deletes.
            QObject::connect(thread, &QThread::finished, manager, &QObject::deleteLater, Qt::DirectConnection);
        tManager = manager;
    }
    return tManager.data();
}

QObject* QVNetworkAccessManager::newContextForCurrentThread()
{
    return new QObject(forCurrentThread());
}

QNetworkReply* QVNetworkAccessManager::createRequest(
    Operation op, const QNetworkRequest& request, QIODevice* outgoingData)
{
    const QString scheme = request.url().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // An empty address makes Qt answer with ProtocolUnknownError, which the kit reports as "bad URL".
        QNetworkRequest refused(request);
        refused.setUrl(QUrl());
        return QNetworkAccessManager::createRequest(op, refused, outgoingData);
    }
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}
