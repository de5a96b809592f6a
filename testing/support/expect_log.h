#pragma once

#include "service_log.h"
#include "servicerig.h"

#include <QtTest>

namespace testing {

// For a test function: skips it where another system logger owns /dev/log
// (the service's lines are not captured there), and otherwise fails it
// unless the service's log gained each of lines since before.
inline void expectLogGained(const ServiceRig& rig, const QStringList& before, const QStringList& lines)
{
    if (!ServiceRig::logCaptured())
        QSKIP("another system logger owns /dev/log; log lines are not captured here");
    QString missing;
    QVERIFY2(logGained(rig, before, lines, &missing), qPrintable(missing));
}

} // namespace testing
