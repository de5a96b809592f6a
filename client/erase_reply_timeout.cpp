/*
 * Adds up the reply timeout for a secure erase from the administrator's wait, three ten-second
 * commands and the drive's own erase timeout.
 */
#include "erase_reply_timeout.h"

#include "erase_time.h"

#include <climits>
#include <cstdint>

namespace {

// IDENTIFY, ERASE PREPARE and IDENTIFY, 10 seconds each at most.
const int64_t kOtherCommandsMs = 3 * 10 * 1000;

} // namespace

int securityEraseReplyTimeoutMs(const QByteArray& identify, int adminWaitMs)
{
    const uint32_t minutes = erase_estimate_minutes(reinterpret_cast<const unsigned char*>(identify.constData()),
                                                    static_cast<size_t>(identify.size()));
    const int64_t eraseMs = int64_t(erase_unit_timeout_seconds(minutes)) * 1000;
    // A negative wait such as -1 counts as 0. The sum is clamped to INT_MAX because the timeout is
    // returned as an int.
    const int64_t total = int64_t(adminWaitMs < 0 ? 0 : adminWaitMs) + kOtherCommandsMs + eraseMs;
    return total > INT_MAX ? INT_MAX : int(total);
}
