#pragma once

#include <QRegularExpression>

#include <memory>

namespace testing {

// Holds a thread of the test process at one of its log messages until the
// test opens the gate: a moment between two steps of the client library
// (after one call to the service has ended and before the next step begins)
// that no drive or service hook reaches. The thread that logs a message
// matching `after` is held at its next message matching `hold`. The held
// thread goes on when open() is called, or after holdLimitMs on its own; then
// the gate has given up. One gate at a time; it installs a message handler
// that passes every message on to the one before.
class MessageGate
{
public:
    MessageGate(const QRegularExpression& after, const QRegularExpression& hold, int holdLimitMs = 15000);
    // Opens the gate and puts the previous message handler back.
    ~MessageGate();
    MessageGate(const MessageGate&) = delete;
    MessageGate& operator=(const MessageGate&) = delete;

    bool reached() const;
    bool gaveUp() const;
    void open();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace testing
