#pragma once

// The ordered end of the program's shared objects. A singleton that owns threads, or whose destructor reaches
// another singleton, is never left to static teardown (where the order between libraries is the linker's and a
// destructor can meet an object already gone). Instead it registers a step when it is made, and `main` (the
// program's and every test program's) runs the steps before it returns, while the application object and every
// other shared object are still whole: the last made ends first, so nothing ends before an object that uses it.
//
// Thread: add() from any thread; run() on the main thread, once the event loop has returned.

#include <functional>
#include <memory>
#include <mutex>

namespace Teardown {

// Registers a step that ends one shared object. Steps added while run() works run in the same pass.
void add(std::function<void()> step);

// Runs every registered step, the last registered first, and forgets them.
void run();

// Runs run() when it goes out of scope: `main` holds one after its application object, so every way out of
// `main` ends the shared objects first.
class AtExit {
public:
    AtExit() = default;
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;
    ~AtExit() { run(); }
};

} // namespace Teardown

// One process-wide place for a shared object handed in from outside (the installed registry, the item lookup).
// The slot itself is never freed, so a destructor that asks for the object during the program's end finds a
// live, possibly empty, slot.
template <class T> class SharedSlot {
public:
    std::shared_ptr<T> get() const
    {
        std::lock_guard lock(mLock);
        return mValue;
    }

    // The previous object is released after the lock: its destructor may well ask for the current one.
    void set(std::shared_ptr<T> value)
    {
        {
            std::lock_guard lock(mLock);
            std::swap(mValue, value);
        }
    }

    // The one slot for T, made on first use and never freed.
    static SharedSlot& lasting()
    {
        static auto* const slot = new SharedSlot();
        return *slot;
    }

private:
    mutable std::mutex mLock; // guards mValue
    std::shared_ptr<T> mValue;
};
