/*
 * Lets a test stall a simulated drive inside one chosen IDENTIFY DEVICE command. The constructor
 * installs a command hook that passes every command to State::hold. hold counts IDENTIFY DEVICE
 * commands sent by ATA PASS-THROUGH(16) and blocks the drive's thread on the chosen one until
 * open() or the time limit. State sits behind a shared pointer that the hook captures, so it lives
 * as long as the hook does.
 */
#include "command_gate.h"

#include "sim_drive.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing {

namespace {

const uint8_t kAtaPassThrough16 = 0x85;
const uint8_t kIdentifyDevice = 0xEC;
const size_t kAtaCommandByte = 14;

bool isIdentify(const simdrive::CommandRecord& record)
{
    return record.cdb.size() > kAtaCommandByte && record.cdb[0] == kAtaPassThrough16
        && record.cdb[kAtaCommandByte] == kIdentifyDevice;
}

} // namespace

// Shared with the drive's hook, which may still run when the gate is gone.
struct CommandGate::State {
    std::mutex mutex;
    std::condition_variable changed;
    int ordinal = 1;
    int holdLimitMs = 0;
    int seen = 0;
    bool reached = false;
    bool open = false;
    bool gaveUp = false;

    void hold(const simdrive::CommandRecord& record)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // seen counts only IDENTIFY commands, and only the one equal to ordinal waits. With
        // ordinal 2, the first passes and the second holds; later ones pass because seen keeps
        // rising.
        if (!isIdentify(record) || ++seen != ordinal)
            return;
        reached = true;
        changed.notify_all();
        // wait_for releases the mutex while it waits, so reached(), gaveUp() and open() can lock
        // it meanwhile. If open is already true, the predicate returns at once.
        if (!changed.wait_for(lock, std::chrono::milliseconds(holdLimitMs), [this] { return open; }))
            gaveUp = true;
    }
};

CommandGate::CommandGate(simdrive::SimDrive* drive, int ordinal, int holdLimitMs)
    : m_drive(drive)
    , m_state(std::make_shared<State>())
{
    m_state->ordinal = ordinal;
    m_state->holdLimitMs = holdLimitMs;
    const std::shared_ptr<State> state = m_state;
    if (m_drive != nullptr)
        m_drive->setCommandHook([state](const simdrive::CommandRecord& record) { state->hold(record); });
}

CommandGate::~CommandGate()
{
    // Opening first lets a drive thread held in hold continue before the hook is removed.
    open();
    if (m_drive != nullptr)
        m_drive->setCommandHook({});
}

bool CommandGate::reached() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->reached;
}

bool CommandGate::gaveUp() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->gaveUp;
}

void CommandGate::open()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->open = true;
    m_state->changed.notify_all();
}

} // namespace testing
