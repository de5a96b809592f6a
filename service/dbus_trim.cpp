// TRIM of every mounted file system.
#include "dbus.h"

#include "authorization.h"
#include "result_codes.h"
#include "servicelog.h"

#include <cstdio>

namespace {

// What a TRIM is kept in use under: it uses no one disk but all mounted file
// systems, and no device is named so.
const QString kTrimWork = QStringLiteral("fstrim -a");

// Runs "fstrim -a" to its end; its output and exit status do not matter.
int trimAllFileSystems()
{
    FILE* pipe = popen("fstrim -a", "r");
    if (!pipe) {
        service_log(LOG_WARNING, "fsTrim popen failed");
        return SERVICE_FSTRIM_NOT_STARTED;
    }
    pclose(pipe);
    return SERVICE_OK;
}

} // namespace

int dbus::fsTrim()
{
    // fstrim runs over every mounted file system for as long as it takes: on
    // a worker, one TRIM at a time.
    const Guard guard =
        Guard::changes("fsTrim", MORVIK_ACTION_MODIFY,
                       refusal_line("fsTrim AUTHOR_FAILED '%d'", AUTHORIZATION_REFUSED_ANSWER), kTrimWork);
    return guarded(guard, int(SERVICE_NOT_AUTHORIZED), int(SERVICE_DISK_BUSY), [] { return trimAllFileSystems(); });
}
