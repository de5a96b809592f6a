#pragma once

#include <memory>

namespace simdrive {
class SimDrive;
}

namespace testing {

// Holds a simulated drive's answer to one IDENTIFY DEVICE command until the
// test opens the gate: the service then waits in that command, busy, as
// behind a slow disk, and answers nothing else meanwhile. The command is let
// go when open() is called, or after holdLimitMs on its own; then the gate
// has given up: the test could not open it in time (its thread was blocked,
// waiting for that very service).
class CommandGate
{
public:
    // Holds the `ordinal`-th IDENTIFY DEVICE (1: the first) that `drive`
    // answers from now on.
    CommandGate(simdrive::SimDrive* drive, int ordinal = 1, int holdLimitMs = 15000);
    // Opens the gate and takes it off the drive.
    ~CommandGate();
    CommandGate(const CommandGate&) = delete;
    CommandGate& operator=(const CommandGate&) = delete;

    // The command has reached the gate (and may have passed it since).
    bool reached() const;
    bool gaveUp() const;
    void open();

    struct State;

private:
    simdrive::SimDrive* m_drive;
    std::shared_ptr<State> m_state;
};

} // namespace testing
