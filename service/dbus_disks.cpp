// Disk list, system disk, partitions of a disk and system information.
#include "dbus.h"

#include "authorization.h"
#include "device_name.h"
#include "disk_list.h"
#include "drive_info_record.h"
#include "servicelog.h"
#include "system_record.h"

QStringList dbus::getDisklist()
{
    return guarded(MORVIK_ACTION_READ, refusal_line("getDisklist AUTHOR_FAILED "), QStringList(),
                   [] { return list_whole_disks("getDisklist"); });
}

QString dbus::getSysdiskname()
{
    return find_system_disk("getSysdiskname");
}

QByteArray dbus::getSysteminfo(QString sysdevname)
{
    return guarded(MORVIK_ACTION_READ, refusal_line("getSysteminfo AUTHOR_FAILED"), QByteArray(), [sysdevname] {
        // Only the kernel's name of a disk goes into the hwinfo command line;
        // for another name the record comes with its controller field empty.
        if (resolve_device_name(sysdevname.toUtf8().toStdString()).empty())
            service_log(LOG_WARNING, "getSysteminfo sysdevname refused");
        return system_information_record(sysdevname);
    });
}

QByteArray dbus::getDiskinfo(QString devname)
{
    // fdisk reads the disk: not while other work uses it.
    const Guard guard =
        Guard::reads("getDiskinfo", MORVIK_ACTION_READ, refusal_line("getDiskinfo AUTHOR_FAILED"), devname);
    return guarded(guard, QByteArray(), QByteArray(), [devname] {
        service_log(LOG_WARNING, "getDiskinfo start");
        return drive_information_record(devname);
    });
}
