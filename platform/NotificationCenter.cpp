#include "NotificationCenter.h"

#include "MainThread.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: an object that removes its observer as it ends may end during static teardown, and
    // must find the centre whole.
    static NotificationCenter* const center = new NotificationCenter();
    return *center;
}

NotificationCenter::~NotificationCenter()
{
    std::vector<QMetaObject::Connection> connections;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (const auto& observer : mObservers)
            connections.push_back(observer->destroyedConnection);
        mObservers.clear();
    }
    for (const auto& connection : connections)
        QObject::disconnect(connection);
}

NotificationCenter::Token NotificationCenter::addObserver(
    const QString& name, const QVariant& objectFilter, Callback callback, QObject* context)
{
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->objectFilter = objectFilter;
    observer->callback = std::move(callback);
    observer->context = context;
    observer->hasContext = context != nullptr;
    Token token = 0;
    {
        std::lock_guard<std::mutex> guard(mLock);
        token = mNextToken++;
        observer->token = token;
        mObservers.push_back(observer);
    }
    if (context != nullptr) {
        // Dropped as soon as the context goes, so the callback's captures are released with it. Direct, because
        // the context is gone by the time a queued call could arrive.
        const QMetaObject::Connection connection = QObject::connect(
            context, &QObject::destroyed, context, [this, token] { removeObserver(token); }, Qt::DirectConnection);
        bool stillThere = false;
        {
            std::lock_guard<std::mutex> guard(mLock);
            stillThere = !observer->removed;
            if (stillThere)
                observer->destroyedConnection = connection;
        }
        if (!stillThere)
            QObject::disconnect(connection);
    }
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    QMetaObject::Connection connection;
    std::shared_ptr<Observer> removed; // released after the lock: its callback's captures may be anything
    {
        std::lock_guard<std::mutex> guard(mLock);
        const auto it = std::find_if(
            mObservers.begin(), mObservers.end(), [token](const auto& observer) { return observer->token == token; });
        if (it == mObservers.end())
            return;
        removed = *it;
        removed->removed = true;
        connection = removed->destroyedConnection;
        mObservers.erase(it);
    }
    QObject::disconnect(connection);
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    post(QVNotification { name, object, userInfo });
}

void NotificationCenter::post(const QVNotification& notification)
{
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (const auto& observer : mObservers) {
            if (!observer->name.isEmpty() && observer->name != notification.name)
                continue;
            if (observer->objectFilter.isValid() && observer->objectFilter != notification.object)
                continue;
            matching.push_back(observer);
        }
    }
    // Called without the lock, so callbacks may add, remove and post freely.
    for (const auto& observer : matching) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (observer->removed || (observer->hasContext && observer->context.isNull()))
                continue;
        }
        observer->callback(notification);
    }
}

void NotificationCenter::postOnMainThread(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    if (MainThread::isMainThread()) {
        post(name, object, userInfo);
        return;
    }
    // Centres live until the program ends (the default one does), so the queued call may refer to this one.
    MainThread::post([this, notification = QVNotification { name, object, userInfo }] { post(notification); });
}
