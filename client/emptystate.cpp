/*
 * Turns what the bus reports into the reason shown for an empty disk row: probeEmptyState gathers
 * the facts and emptyState ranks them.
 */
#include "emptystate.h"

#include "diskinterface.h"
#include "servicepresence.h"

#include <QStringList>

EmptyState emptyState(bool serviceOnBus, bool listCallFailed, ReadAccess access, bool listEmpty)
{
    if (!listEmpty)
        return EmptyState::None;
    if (!serviceOnBus)
        return EmptyState::NoService;
    if (access == ReadAccess::Refused)
        return EmptyState::ReadsRefused;
    if (listCallFailed)
        return EmptyState::NoService;
    return EmptyState::NoDisk;
}

EmptyState probeEmptyState()
{
    const bool onBus = serviceOnBus();
    QStringList disks;
    // The list and the access are asked only when the service is on the bus. listEmpty is passed
    // as true because the caller has an empty row.
    const bool listCallFailed = onBus && DiskInterface::GetInstance()->listDisks(disks) != 0;
    return emptyState(onBus, listCallFailed, onBus ? readAccess() : ReadAccess::Unknown, true);
}
