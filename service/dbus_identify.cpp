// Identity and health data: the IDENTIFY DEVICE sector and the SMART
// attribute and threshold sectors, returned unchanged.
#include "dbus.h"

#include "authorization.h"
#include "disk_handle.h"
#include "identify.h"
#include "protocol_lookup.h"
#include "result_codes.h"
#include "servicelog.h"
#include "smart_list.h"

#include <QDebug>

#include <cstring>

namespace {

// Prints only bytes 0, 1, 510 and 511 to the Qt debug output; the size check comes first, so a
// short sector is reported by its size instead of being indexed.
void debugIdentify(const QByteArray& sector)
{
    if (sector.size() < IDENTIFY_SECTOR_SIZE) {
        qDebug("identify size[%d] error.", sector.size());
        return;
    }
    // Bytes are read as unsigned so that %02X prints two hex digits rather than a sign-extended
    // value.
    const auto byte = [&sector](int i) { return static_cast<unsigned char>(sector.at(i)); };
    qDebug("identify:%02X %02X .... %02X %02X", byte(0), byte(1), byte(510), byte(511));
}

// The IDENTIFY sector, or empty when it cannot be read; logged either way.
QByteArray identifySector(const QString& devname, int protocoltype)
{
    // The UTF-8 copy must outlive get_identify, since arg.name points into it.
    const QByteArray name = devname.toUtf8();
    QByteArray sector(IDENTIFY_SECTOR_SIZE, '\0');
    // Stays PROTOCOL_ERR_NOT_SUPPORTED when the type number is refused, so that case is logged and
    // answered as a failure.
    int status = PROTOCOL_ERR_NOT_SUPPORTED;
    // The lookup only validates the number; get_identify is given the type in arg.ptl.
    if (lookup_protocol(protocoltype)) {
        IDENTIFY_PARAMETER arg;
        memset(&arg, 0, sizeof(arg));
        arg.ptl = static_cast<SELECT_PROTOCOL_TYPE>(protocoltype);
        arg.name = name.constData();
        arg.data = sector.data();
        arg.data_len = IDENTIFY_SECTOR_SIZE;
        status = get_identify(&arg);
    }
    service_log(LOG_WARNING, "getidentify info devname '%s', ptltype '%d', return '%d'", name.constData(), protocoltype,
                status);
    // Every status but PROTOCOL_OK yields an empty array, the same value a refused or busy call
    // receives.
    if (status != PROTOCOL_OK) {
        service_log(LOG_WARNING, "getidentify info failed");
        return QByteArray();
    }
    debugIdentify(sector);
    return sector;
}

// SMART ENABLE OPERATIONS, then the sector of the given feature; every step
// is logged under the method's name.
QByteArray smartSector(const char* method, unsigned feature, const QByteArray& name, int protocltype)
{
    PPROTOCOL_FUNC_S protocol = lookup_protocol(protocltype);
    if (!protocol) {
        service_log(LOG_WARNING, "%s get protocool func failed", method);
        return QByteArray();
    }
    // Both SMART commands below go to this one open descriptor.
    const DiskHandle disk(name.constData());
    if (!disk.isOpen()) {
        service_log(LOG_WARNING, "%s open disk handle failed", method);
        return QByteArray();
    }
    QByteArray sector;
    // SMART ENABLE OPERATIONS comes first; when it fails no read is tried and the array stays
    // empty.
    int status = smart_enable_operations(protocol, disk.fd());
    service_log(LOG_WARNING, "%s feature 0XD8 return '%d'", method, status);
    if (status != PROTOCOL_OK) {
        service_log(LOG_WARNING, "%s feature 0XD8 failed", method);
    } else {
        // The buffer is sized only now, so each failure path returns an empty array.
        sector.fill('\0', SMART_SECTOR_SIZE);
        status = smart_read_sector(protocol, disk.fd(), static_cast<uint16_t>(feature), sector.data());
        service_log(LOG_WARNING, "%s feature 0X%02X return '%d'", method, feature, status);
        if (status != PROTOCOL_OK) {
            service_log(LOG_WARNING, "%s feature 0X%02X failed", method, feature);
            // A failed read returns nothing rather than partial data.
            sector.clear();
        }
    }
    return sector;
}

} // namespace

// Runs in the main thread once authorized; refusal and a busy disk both answer an empty array.
QByteArray dbus::getIdentify(QString devname, int protocoltype)
{
    // A disk in use gets no command in between the ones of its work.
    const Guard guard = Guard::reads("getIdentify", MORVIK_ACTION_READ,
                                     refusal_line("getidentify AUTHOR_FAILED '%d'", SERVICE_NOT_AUTHORIZED), devname);
    return guarded(guard, QByteArray(), QByteArray(),
                   [devname, protocoltype] { return identifySector(devname, protocoltype); });
}

// Logs the request before asking polkit, so a refused call still leaves its device and type in the
// log.
QByteArray dbus::readSmartPage(const char* method, unsigned feature, const QString& devname, int protocltype)
{
    const QByteArray name = devname.toUtf8();
    service_log(LOG_WARNING, "%s devname '%s', ptltype '%d'", method, name.constData(), protocltype);
    const Guard guard =
        Guard::reads(method, MORVIK_ACTION_READ,
                     refusal_line("%s AUTHOR_FAILED '%d'", method, AUTHORIZATION_REFUSED_ANSWER), devname);
    // The name is captured as its UTF-8 copy, and method as a pointer, which stays valid because
    // both callers pass string literals.
    return guarded(guard, QByteArray(), QByteArray(),
                   [method, feature, name, protocltype] { return smartSector(method, feature, name, protocltype); });
}

QByteArray dbus::getSamrtd0(QString devname, int protocltype)
{
    return readSmartPage("getSamrtd0", SMART_READ_DATA, devname, protocltype);
}

// Same path as getSamrtd0, differing only in the feature requested.
QByteArray dbus::getSamrtd1(QString devname, int protocltype)
{
    return readSmartPage("getSamrtd1", SMART_READ_THRESHOLDS, devname, protocltype);
}
