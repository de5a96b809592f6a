#pragma once
// Drops the Qt log lines of the code under test: a debug line for each input
// would bury libFuzzer's own output and slow every run down. A fatal message
// still ends the process, which libFuzzer reports as a crash.
#include <QtGlobal>

#include <cstdlib>

inline void quietQtMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtFatalMsg)
            std::abort();
    });
}
