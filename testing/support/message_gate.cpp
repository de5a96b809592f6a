/*
 * Holds a logging thread inside a process-wide Qt message handler. The constructor stores the two
 * patterns in a shared State, makes it the one active gate and installs gateHandler. gateHandler
 * passes each message to the handler it replaced, then lets State::see decide whether to block.
 * see remembers the thread that logged `after`; on that thread's next `hold` message it sets
 * reached, wakes waiters and blocks until open() sets open or holdLimitMs runs out. The destructor
 * opens the gate first, so a held thread is released before the old handler returns.
 */
#include "message_gate.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testing {

struct MessageGate::State {
    std::mutex mutex;
    std::condition_variable changed;
    QRegularExpression after;
    QRegularExpression hold;
    int holdLimitMs = 0;
    QThread* marked = nullptr; // logged `after`
    bool reached = false;
    bool open = false;
    bool gaveUp = false;

    void see(const QString& message)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Once reached is set, every later message passes straight through, so a gate holds at
        // most once.
        if (reached)
            return;
        // An `after` match only marks the thread and is never held itself, even if it also matches
        // `hold`; a later `after` on another thread moves the mark there.
        if (after.match(message).hasMatch()) {
            marked = QThread::currentThread();
            return;
        }
        if (marked != QThread::currentThread() || !hold.match(message).hasMatch())
            return;
        reached = true;
        changed.notify_all();
        // wait_for releases the mutex while blocked, so reached(), gaveUp() and open() on the test
        // thread can take it; a false result means the limit passed with the gate still closed.
        if (!changed.wait_for(lock, std::chrono::milliseconds(holdLimitMs), [this] { return open; }))
            gaveUp = true;
    }
};

namespace {

std::mutex g_activeMutex;
std::shared_ptr<MessageGate::State> g_active;
QtMessageHandler g_previous = nullptr;

void gateHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The state is copied under g_activeMutex and that lock is dropped before forwarding and see.
    // The State therefore outlives a held message even after the destructor resets g_active, and
    // the destructor can take the lock while a thread waits.
    std::shared_ptr<MessageGate::State> state;
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_activeMutex);
        state = g_active;
        previous = g_previous;
    }
    if (previous != nullptr)
        previous(type, context, message);
    if (state)
        state->see(message);
}

} // namespace

MessageGate::MessageGate(const QRegularExpression& after, const QRegularExpression& hold, int holdLimitMs)
    : m_state(std::make_shared<State>())
{
    m_state->after = after;
    m_state->hold = hold;
    m_state->holdLimitMs = holdLimitMs;
    std::lock_guard<std::mutex> lock(g_activeMutex);
    g_active = m_state;
    // Installing under the lock makes a message logged meanwhile wait in gateHandler until
    // g_previous is set, so it is still forwarded.
    g_previous = qInstallMessageHandler(gateHandler);
}

MessageGate::~MessageGate()
{
    open();
    std::lock_guard<std::mutex> lock(g_activeMutex);
    qInstallMessageHandler(g_previous);
    g_active.reset();
}

bool MessageGate::reached() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->reached;
}

bool MessageGate::gaveUp() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->gaveUp;
}

void MessageGate::open()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->open = true;
    m_state->changed.notify_all();
}

} // namespace testing
