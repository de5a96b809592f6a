// TRIM of every mounted file system.
#include "dbus.h"

#include "authorization.h"
#include "result_codes.h"
#include "servicelog.h"

#include <cstdio>

namespace {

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
    return guarded(MORVIK_ACTION_MODIFY, refusal_line("fsTrim AUTHOR_FAILED '%d'", AUTHORIZATION_REFUSED_ANSWER),
                   SERVICE_NOT_AUTHORIZED, [] { return trimAllFileSystems(); });
}
