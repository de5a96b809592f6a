// ATA security: set the user password, and secure erase with it. Passwords
// never reach the system log; the lines show a mask in their place.
#include "dbus.h"

#include "ata_security.h"
#include "authorization.h"
#include "disk_handle.h"
#include "erase_time.h"
#include "identify.h"
#include "protocol_lookup.h"
#include "result_codes.h"
#include "servicelog.h"

#include <cstring>

namespace {

const char kMask[] = "***";
const uint32_t kCommandTimeout = 10;

// Reads IDENTIFY again after an erase; 0 and the sector on success.
int identifyAfterErase(const QString& devname, int protocltype, QByteArray* sector)
{
    const QByteArray name = devname.toUtf8();
    sector->fill('\0', IDENTIFY_SECTOR_SIZE);
    IDENTIFY_PARAMETER arg;
    memset(&arg, 0, sizeof(arg));
    arg.ptl = static_cast<SELECT_PROTOCOL_TYPE>(protocltype);
    arg.name = name.constData();
    arg.data = sector->data();
    arg.data_len = IDENTIFY_SECTOR_SIZE;
    const int status = get_identify(&arg);
    service_log(LOG_WARNING, "getidentify info devname '%s', ptltype '%d', return '%d'", name.constData(), protocltype,
                status);
    if (status != PROTOCOL_OK)
        service_log(LOG_WARNING, "getidentify info failed");
    return status;
}

// SET PASSWORD with the user password.
int setUserPassword(const QString& devname, const QString& pwd, int protocltype)
{
    PPROTOCOL_FUNC_S protocol = lookup_protocol(protocltype);
    if (!protocol) {
        service_log(LOG_WARNING, "setPassword get protocool func failed");
        return SERVICE_SET_PASSWORD_FAILED;
    }
    QByteArray block = ata_security_block(pwd.toUtf8());
    if (block.isEmpty()) {
        service_log(LOG_WARNING, "setPassword pwd too long '%d' bytes", static_cast<int>(pwd.toUtf8().size()));
        return SERVICE_SET_PASSWORD_FAILED;
    }
    const DiskHandle disk(devname.toUtf8().constData());
    if (!disk.isOpen()) {
        service_log(LOG_WARNING, "setPassword open disk handle failed");
        return SERVICE_DEVICE_NOT_OPENED;
    }
    const int status = ata_security_command(protocol, disk.fd(), ATA_SECURITY_SET_PASSWORD, &block, 0, kCommandTimeout);
    service_log(LOG_WARNING, "setPassword send cmd return '%d'", status);
    return status != PROTOCOL_OK ? SERVICE_SET_PASSWORD_FAILED : SERVICE_OK;
}

// How long ERASE UNIT may run on the drive open at handle: its own estimate
// from IDENTIFY word 89 with a margin, or a generous default when it gives
// none. A timeout cuts the erase off and leaves the drive locked with its
// password set, so the wait errs on the long side.
uint32_t eraseUnitTimeout(PPROTOCOL_FUNC_S protocol, int handle)
{
    QByteArray identify(IDENTIFY_SECTOR_SIZE, '\0');
    const int status = identify_open_disk(protocol, handle, identify.data());
    const uint32_t minutes = status == PROTOCOL_OK
        ? erase_estimate_minutes(reinterpret_cast<const unsigned char*>(identify.constData()), identify.size())
        : 0;
    const uint32_t timeout = erase_unit_timeout_seconds(minutes);
    if (minutes == 0)
        service_log(LOG_WARNING, "securityErase no erase time from the drive (identify '%d'), timeout '%u' s", status,
                    timeout);
    else
        service_log(LOG_WARNING, "securityErase erase time '%u' min, timeout '%u' s", minutes, timeout);
    return timeout;
}

// ERASE PREPARE, the password check, ERASE UNIT and the identify check.
// IDENTIFY for the erase time comes first: ERASE UNIT must follow ERASE
// PREPARE with no other command between them.
int eraseWithOpenHandle(PPROTOCOL_FUNC_S protocol, int handle, const QString& devname, const QString& pwd,
                        int protocltype)
{
    const uint32_t eraseTimeout = eraseUnitTimeout(protocol, handle);
    int status = ata_security_command(protocol, handle, ATA_SECURITY_ERASE_PREPARE, nullptr, 0, kCommandTimeout);
    service_log(LOG_WARNING, "securityErase prepare cmd return '%d'", status);
    if (status != PROTOCOL_OK) {
        service_log(LOG_WARNING, "securityErase prepare cmd failed");
        return SERVICE_ERASE_PREPARE_FAILED;
    }
    QByteArray block = ata_security_block(pwd.toUtf8());
    if (pwd.isEmpty() || block.isEmpty()) {
        service_log(LOG_WARNING, "securityErase pwd invalid '%s'", kMask);
        return SERVICE_PASSWORD_INVALID;
    }
    status = ata_security_command(protocol, handle, ATA_SECURITY_ERASE_UNIT, &block, 1, eraseTimeout);
    service_log(LOG_WARNING, "securityErase cmd return '%d'", status);
    if (status != PROTOCOL_OK) {
        service_log(LOG_WARNING, "securityErase cmd failed");
        return SERVICE_ERASE_UNIT_FAILED;
    }
    QByteArray identify;
    if (identifyAfterErase(devname, protocltype, &identify) != PROTOCOL_OK)
        return SERVICE_IDENTIFY_AFTER_ERASE_FAILED;
    return ata_security_enabled(identify) ? SERVICE_SECURITY_STILL_ENABLED : SERVICE_OK;
}

// Secure erase with the user password on its own open handle.
int eraseWithPassword(const QString& devname, const QString& pwd, int protocltype)
{
    PPROTOCOL_FUNC_S protocol = lookup_protocol(protocltype);
    if (!protocol) {
        service_log(LOG_WARNING, "securityErase get protocool func failed");
        return SERVICE_ERASE_PREPARE_FAILED;
    }
    const DiskHandle disk(devname.toLocal8Bit().constData());
    if (!disk.isOpen()) {
        service_log(LOG_WARNING, "securityErase open disk failed");
        return SERVICE_DEVICE_NOT_OPENED;
    }
    return eraseWithOpenHandle(protocol, disk.fd(), devname, pwd, protocltype);
}

} // namespace

int dbus::setPassword(QString devname, QString pwd, int protocltype)
{
    service_log(LOG_WARNING, "setPassword devname '%s', pwd '%s', ptltype '%d'", devname.toUtf8().constData(), kMask,
                protocltype);
    const Guard guard =
        Guard::changes("setPassword", MORVIK_ACTION_MODIFY,
                       refusal_line("setPassword AUTHOR_FAILED '%d'", AUTHORIZATION_REFUSED_ANSWER), devname);
    return guarded(guard, int(SERVICE_NOT_AUTHORIZED), int(SERVICE_DISK_BUSY),
                   [devname, pwd, protocltype] { return setUserPassword(devname, pwd, protocltype); });
}

int dbus::securityErase(QString devname, QString pwd, int protocltype)
{
    service_log(LOG_WARNING, "securityErase devname '%s', pwd '%s', ptltype '%d'", devname.toUtf8().constData(), kMask,
                protocltype);
    // Minutes to hours: on a worker, with the disk in use meanwhile.
    const Guard guard =
        Guard::changes("securityErase", MORVIK_ACTION_MODIFY,
                       refusal_line("securityErase AUTHOR_FAILED '%d'", AUTHORIZATION_REFUSED_ANSWER), devname);
    return guarded(guard, int(SERVICE_NOT_AUTHORIZED), int(SERVICE_DISK_BUSY),
                   [devname, pwd, protocltype] { return eraseWithPassword(devname, pwd, protocltype); });
}
