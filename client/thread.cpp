/*
 * Stores a function pointer and its argument and calls the function once when the thread runs.
 * Copies take over only these two values.
 */
#include "thread.h"

Thread::Thread(ThreadFunction function, QObject* argument)
    : QThread()
    , func(function)
    , arg(argument)
{
}

Thread::Thread(const Thread& other)
    : QThread()
    , func(other.func)
    , arg(other.arg)
{
}

Thread& Thread::operator=(const Thread& other)
{
    func = other.func;
    arg = other.arg;
    return *this;
}

void Thread::run()
{
    // With a null function, the thread ends at once.
    if (func != nullptr)
        func(arg);
}
