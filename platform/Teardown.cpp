#include "Teardown.h"

#include <vector>

namespace {

struct Steps {
    std::mutex lock; // guards list
    std::vector<std::function<void()>> list;
};

// Never destroyed: a step may be added during static teardown of another library, and must find the list.
Steps& steps()
{
    static auto* const made = new Steps();
    return *made;
}

} // namespace

void Teardown::add(std::function<void()> step)
{
    Steps& all = steps();
    std::lock_guard lock(all.lock);
    all.list.push_back(std::move(step));
}

void Teardown::run()
{
    Steps& all = steps();
    for (;;) {
        std::function<void()> step;
        {
            std::lock_guard lock(all.lock);
            if (all.list.empty())
                return;
            step = std::move(all.list.back());
            all.list.pop_back();
        }
        // Outside the lock: ending one object may make or end another.
        step();
    }
}
