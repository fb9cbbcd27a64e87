#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <semaphore>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#define QV_QUEUED_CALL_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_QUEUED_CALL_ANNOTATE 1
#endif
#endif

#ifdef QV_QUEUED_CALL_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

// Runs a function on the thread of a context object through its event loop, as QMetaObject::invokeMethod does,
// and tells ThreadSanitizer about the order that hand-off makes. Qt orders the caller's writes before the
// function (and, when waiting, the function before the caller's return) with locks of its own; Qt is not built
// for the checker, so it sees none of them and reports every value handed over this way as a race. In other
// builds the marks compile to nothing; the calls behave the same in every build.
namespace QueuedCall {

#ifdef QV_QUEUED_CALL_ANNOTATE
// Everything the calling thread did so far happens before what a later takeOver(token) on another thread does.
inline void handOver(const void* token)
{
    __tsan_release(const_cast<void*>(token));
}
inline void takeOver(const void* token)
{
    __tsan_acquire(const_cast<void*>(token));
}
#else
inline void handOver(const void*) { }
inline void takeOver(const void*) { }
#endif

namespace detail {

// The function as Qt stores it. Each copy or move hands over at its own address, so the last one (into Qt's
// slot object, made on the caller's thread) is what the call takes over; the call hands back at the same address.
template <typename F> class HandedOver {
public:
    explicit HandedOver(F fn)
        : mFn(std::move(fn))
    {
        handOver(this);
    }
    HandedOver(const HandedOver& other)
        : mFn(other.mFn)
    {
        handOver(this);
    }
    HandedOver(HandedOver&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : mFn(std::move(other.mFn))
    {
        handOver(this);
    }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    // Qt lets go of its copy on whichever thread drops the last reference to it, the caller's included (when the
    // call ran before invokeMethod returned): what the call did comes before the function's captures go.
    ~HandedOver() { takeOver(this); }

    void operator()()
    {
        takeOver(this);
        mFn();
        handOver(this);
    }

private:
    F mFn;
};

// Lets a waiting caller go, once.
class Finished {
public:
    void signal()
    {
        if (!mSignalled.exchange(true, std::memory_order_acq_rel))
            mSemaphore.release();
    }
    void wait() { mSemaphore.acquire(); }

private:
    std::atomic<bool> mSignalled { false };
    std::binary_semaphore mSemaphore { 0 };
};

// Held by the call's copies only: signals when the call has run, or when Qt drops the call unrun (its context
// went away first) and with it the last copy.
class FinishedSignal {
public:
    explicit FinishedSignal(std::shared_ptr<Finished> finished)
        : mFinished(std::move(finished))
    {
    }
    FinishedSignal(const FinishedSignal&) = delete;
    FinishedSignal& operator=(const FinishedSignal&) = delete;
    ~FinishedSignal() { mFinished->signal(); }
    void signal() { mFinished->signal(); }

private:
    std::shared_ptr<Finished> mFinished;
};

} // namespace detail

// Runs fn on context's thread later; never waits. False when Qt refused the call (no context).
template <typename F> bool post(QObject* context, F&& fn)
{
    using Fn = std::decay_t<F>;
    return QMetaObject::invokeMethod(context, detail::HandedOver<Fn>(Fn(std::forward<F>(fn))), Qt::QueuedConnection);
}

// Runs fn on context's thread and waits until it has returned (or until Qt dropped it unrun); on the context's
// own thread it runs at once. Never call it while holding a lock the function may take. Qt's own blocking call
// is not used: it lets the caller go with a semaphore the checker cannot see, and reads the caller's stack after
// the function has run, so every local the caller reuses afterwards would be reported.
template <typename F> bool invokeAndWait(QObject* context, F&& fn)
{
    if (context == nullptr)
        return false;
    if (context->thread() == QThread::currentThread()) {
        fn();
        return true;
    }
    using Fn = std::decay_t<F>;
    auto finished = std::make_shared<detail::Finished>();
    const bool posted = post(
        context, [fn = Fn(std::forward<F>(fn)), signal = std::make_shared<detail::FinishedSignal>(finished)]() mutable {
            fn();
            signal->signal();
        });
    finished->wait();
    return posted;
}

} // namespace QueuedCall
