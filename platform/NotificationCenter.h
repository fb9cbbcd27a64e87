#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct QVNotification {
    QString name;
    QVariant object; // the sender or a value (the status bits, a collection key...); may be invalid
    QVariantMap userInfo;
};

// The application's default notification centre. Delivery is synchronous, on the posting thread,
// in the order observers were added. Observers may add or remove observers from inside a callback.
// An observer removed (or whose context is destroyed) is not called afterwards; a call already running
// on another thread at that moment is not waited for. An empty name observes every name.
class NotificationCenter {
public:
    NotificationCenter() = default;
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    using Token = std::uint64_t;
    using Callback = std::function<void(const QVNotification&)>;

    static NotificationCenter& defaultCenter();

    // objectFilter: an invalid QVariant observes every object; otherwise only posts whose object compares equal.
    // context: when given, the observer is dropped once that QObject is destroyed.
    Token addObserver(const QString& name, const QVariant& objectFilter, Callback callback, QObject* context = nullptr);
    void removeObserver(Token token);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});
    void post(const QVNotification& notification);

    // Posts on the main thread: from the main thread at once, from any other thread queued (the centre must
    // outlive the queued post; the default centre lives until the program ends).
    void postOnMainThread(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

private:
    // Shared so that a post in progress keeps the observers it is calling alive; all but `removed` and
    // `destroyedConnection` are immutable once added.
    struct Observer {
        Token token = 0;
        QString name;
        QVariant objectFilter;
        Callback callback;
        QPointer<QObject> context;
        bool hasContext = false;
        bool removed = false; // guarded by mLock
        QMetaObject::Connection destroyedConnection; // guarded by mLock
    };
    std::mutex mLock; // guards mObservers and mNextToken
    std::vector<std::shared_ptr<Observer>> mObservers;
    Token mNextToken = 1;
};
