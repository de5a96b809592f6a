// The small methods that need no subsystem of their own: TRIM, the vendor
// information sector, the fixed hot-plug record and the hot-plug switch.
#include "dbus.h"

#include "authorization.h"
#include "protocol_lookup.h"
#include "result_codes.h"
#include "servicelog.h"

#include <cstdio>
#include <cstring>

namespace {

const int kSectorSize = 512;
const int kFdTimeoutSeconds = 60;

// Reads the vendor information sector (command 0xFD, feature 0xD2 at LBA 0x55B6).
int read_fd_page(PPROTOCOL_FUNC_S protocol, int handle, char *buffer)
{
    PROTOCOL_CMD_S cmd;
    memset(&cmd, 0, sizeof(cmd));
    cmd.handle = handle;
    cmd.u.send_cmd.type = SEND_CMD_PROTOCOL;
    auto &ata = cmd.u.send_cmd.sc.scsi_ata;
    ata.ata_command = 0xFD;
    ata.features = 0xD2;
    ata.lba = 0x55B6;
    ata.sectors = 1;
    ata.protocol = UDMA_DATA_IN;
    ata.bit = ATA_COMMAND_28_BIT;
    ata.t_length = T_LENGTH_NO_DATA;
    ata.device = 0;
    cmd.data_to = DATA_FROM_DEV;
    cmd.buffer = buffer;
    cmd.buffer_len = kSectorSize;
    cmd.timeout = kFdTimeoutSeconds;
    return protocol->send_cmd(&cmd);
}

// Runs "fstrim -a" to its end; its output and exit status do not matter.
int trimAllFileSystems()
{
    FILE *pipe = popen("fstrim -a", "r");
    if (!pipe) {
        service_log(LOG_WARNING, "fsTrim popen failed");
        return SERVICE_FSTRIM_NOT_STARTED;
    }
    pclose(pipe);
    return SERVICE_OK;
}

// The vendor information sector, or empty when it cannot be read.
QByteArray fdPage(const QByteArray &name, int protocoltype)
{
    PPROTOCOL_FUNC_S protocol = lookup_protocol(protocoltype);
    if (!protocol) {
        service_log(LOG_WARNING, "getFd get protocool func failed");
        return QByteArray();
    }
    const int handle = open_disk_handle(name.constData(), 1);
    if (handle < 0) {
        service_log(LOG_WARNING, "getFd info open disk handle failed");
        return QByteArray();
    }
    QByteArray page(kSectorSize, '\0');
    const int status = read_fd_page(protocol, handle, page.data());
    service_log(LOG_WARNING, "getFd info return '%d'", status);
    close_disk_handle(handle);
    return status == PROTOCOL_OK ? page : QByteArray();
}

} // namespace

int dbus::fsTrim()
{
    return guarded(MORVIK_ACTION_MODIFY, refusal_line("fsTrim AUTHOR_FAILED '%d'", AUTHORIZATION_REFUSED_ANSWER),
                   SERVICE_NOT_AUTHORIZED, [] { return trimAllFileSystems(); });
}

QByteArray dbus::getFd(QString devname, int protocoltype)
{
    const QByteArray name = devname.toUtf8();
    service_log(LOG_WARNING, "getFd info devname '%s', ptltype '%d'", name.constData(), protocoltype);
    return guarded(MORVIK_ACTION_READ, refusal_line("getFD AUTHOR_FAILED '%d'", AUTHORIZATION_REFUSED_ANSWER),
                   QByteArray(), [name, protocoltype] { return fdPage(name, protocoltype); });
}

QByteArray dbus::getDiskinout()
{
    // Fixed record: little-endian status 100, then a 64-byte device name.
    QByteArray record(68, '\0');
    record[0] = 100;
    memcpy(record.data() + 4, "/dev/sdc", 8);
    return record;
}

int dbus::setHotplug(int active)
{
    Q_UNUSED(active);
    return 0;
}
