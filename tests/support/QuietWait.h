#pragma once

#include <chrono>
#include <functional>

namespace qvtest {

// For checks that nothing more happens after an event (no late callback, no second start), which no wait for an
// event can show: spins the calling thread's event loop for `quiet` and answers whether pred() held all along.
// Answers false as soon as it does not, so a broken behaviour shows at once; a passing check costs the whole
// `quiet`. The one fixed wait a test may use (tests/support/TestUtil.cpp).
bool staysTrueFor(const std::function<bool()>& pred, std::chrono::milliseconds quiet);

} // namespace qvtest
