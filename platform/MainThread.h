#pragma once

#include <functional>

// The hop to the main (GUI) thread, in place of "perform on main thread".
namespace MainThread {

bool isMainThread();

// Runs fn on the main thread later (queued), whatever thread calls it. Never waits.
void post(std::function<void()> fn);

// Runs fn on the main thread and waits for it: directly when already there, else blocking-queued.
// Never call this while holding a lock the main thread may take.
void invokeAndWait(const std::function<void()>& fn);

} // namespace MainThread
