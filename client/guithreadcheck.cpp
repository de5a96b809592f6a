/*
 * Tells whether the calling thread is a windowed application's main thread, and reports blocking
 * service calls made there.
 */
#include "guithreadcheck.h"

#include <QCoreApplication>
#include <QThread>

bool onGuiThread()
{
    // Without an application object, for instance before it is built, the answer is false.
    const QCoreApplication* app = QCoreApplication::instance();
    // By class name: the client library links no GUI module.
    return app != nullptr && app->inherits("QGuiApplication") && QThread::currentThread() == app->thread();
}

void checkNotOnGuiThread(const char* call)
{
    if (!onGuiThread())
        return;
#ifdef MORVIK_FAIL_ON_GUI_THREAD_CALLS
    qFatal("DiskInterface::%s called on the GUI thread: it blocks until the service answers", call);
#else
    qCritical("DiskInterface::%s called on the GUI thread: it blocks until the service answers", call);
#endif
}
