#pragma once

#include <functional>

namespace testing {

// Processes this thread's events until condition() holds; false when it
// still does not after timeoutMs.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

} // namespace testing
