/*
 * Both overloads check the condition on the calling thread and let queued events and bus signals
 * run between checks. The condition is tested before the time-out, so one that already holds never
 * fails.
 */
#include "wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace testing {

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Events run for at most 20 ms, then a 1 ms sleep; the pollMs overload uses pollMs for
        // both.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        QThread::msleep(static_cast<unsigned long>(pollMs));
    }
    return true;
}

} // namespace testing
