#pragma once

#include <functional>

namespace testing {

// Processes this thread's events until condition() holds; false when it
// still does not after timeoutMs.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);
// The same, looking at condition only every pollMs: for conditions that cost
// much (a screenshot), so that the program under test keeps the processor.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs);

} // namespace testing
