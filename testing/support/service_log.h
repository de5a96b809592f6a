#pragma once

#include <QString>
#include <QStringList>

class ServiceRig;

namespace testing {

// Waits until each of lines occurs once more in the service's log than in
// before (the log as it was read ahead of the call); the first line that
// does not is put in *missing.
bool logGained(const ServiceRig& rig, const QStringList& before, const QStringList& lines, QString* missing,
               int timeoutMs = 5000);

// The number quoted right after prefix in the last log line that starts with
// it, as in "... return '1542'"; -1 when there is none.
int lastLoggedNumber(const ServiceRig& rig, const QString& prefix);

} // namespace testing
