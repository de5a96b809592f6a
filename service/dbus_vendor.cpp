// The drive's vendor information sector (the FD page), which the online
// upgrade sends to its update server; read from the maker's own drives only.
#include "dbus.h"

#include "authorization.h"
#include "command_record.h"
#include "disk_handle.h"
#include "identify.h"
#include "own_drive.h"
#include "protocol_lookup.h"
#include "result_codes.h"
#include "servicelog.h"

namespace {

const int kSectorSize = 512;
const int kFdTimeoutSeconds = 60;
const unsigned char kVendorCommand = 0xFD;
const uint16_t kFdPageFeature = 0xD2;
const uint64_t kFdPageLba = 0x55B6;

// Reads the vendor information sector into buffer, which holds kSectorSize bytes.
int read_fd_page(PPROTOCOL_FUNC_S protocol, int handle, char* buffer)
{
    PROTOCOL_CMD_S cmd = CommandRecord(handle)
                             .command(kVendorCommand)
                             .features(kFdPageFeature)
                             .lba(kFdPageLba)
                             .count(1)
                             .protocol(UDMA_DATA_IN)
                             .dataIn(buffer, kSectorSize)
                             .timeoutSeconds(kFdTimeoutSeconds)
                             .passThrough();
    return protocol->send_cmd(&cmd);
}

// FDh is a vendor-specific opcode: on another maker's drive it may mean
// anything. IDENTIFY goes first, and only a drive that it marks as the
// maker's own gets the vendor command.
bool ownDrive(PPROTOCOL_FUNC_S protocol, int handle)
{
    QByteArray identify(IDENTIFY_SECTOR_SIZE, '\0');
    const int status = identify_open_disk(protocol, handle, identify.data());
    if (status != PROTOCOL_OK) {
        service_log(LOG_WARNING, "getFd identify return '%d'", status);
        return false;
    }
    if (!is_own_drive(identify)) {
        service_log(LOG_WARNING, "getFd vendor byte '0x%02X' is not the maker's, no vendor command",
                    static_cast<unsigned char>(identify.at(OWN_DRIVE_VENDOR_BYTE)));
        return false;
    }
    return true;
}

// The vendor information sector, or empty when it cannot be read.
QByteArray fdPage(const QByteArray& name, int protocoltype)
{
    PPROTOCOL_FUNC_S protocol = lookup_protocol(protocoltype);
    if (!protocol) {
        service_log(LOG_WARNING, "getFd get protocool func failed");
        return QByteArray();
    }
    const DiskHandle disk(name.constData());
    if (!disk.isOpen()) {
        service_log(LOG_WARNING, "getFd info open disk handle failed");
        return QByteArray();
    }
    if (!ownDrive(protocol, disk.fd()))
        return QByteArray();
    QByteArray page(kSectorSize, '\0');
    const int status = read_fd_page(protocol, disk.fd(), page.data());
    service_log(LOG_WARNING, "getFd info return '%d'", status);
    return status == PROTOCOL_OK ? page : QByteArray();
}

} // namespace

QByteArray dbus::getFd(QString devname, int protocoltype)
{
    const QByteArray name = devname.toUtf8();
    service_log(LOG_WARNING, "getFd info devname '%s', ptltype '%d'", name.constData(), protocoltype);
    // IDENTIFY, then the vendor command with its 60-second timeout: on a
    // worker, with the disk in use, so that no other command sequence cuts in.
    const Guard guard =
        Guard::reads("getFd", MORVIK_ACTION_READ,
                     refusal_line("getFD AUTHOR_FAILED '%d'", AUTHORIZATION_REFUSED_ANSWER), devname, Run::OnWorker);
    return guarded(guard, QByteArray(), QByteArray(), [name, protocoltype] { return fdPage(name, protocoltype); });
}
