/*
 * Helpers shared by the load tests. They build the answers a simulated drive should produce and
 * write an MBR partition table into a drive image. They also read a process's resident memory from
 * /proc, make a simulated drive reject every command, and start a dbus-send process against the
 * service. Each helper stands alone and reports failure by its return value.
 */
#include "load_support.h"

#include "failure_injection.h"
#include "machine.h"
#include "servicerig.h"
#include "sim_drive.h"
#include "smart_pages.h"

#include <QFile>
#include <QProcess>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace loadtest {

namespace {

// Serves both as the bus destination and as the interface prefix of the called method.
const char kService[] = "com.velta.morvik.dbus";

QByteArray sectorBytes(const simdrive::Sector& sector)
{
    return QByteArray(reinterpret_cast<const char*>(sector.data()), static_cast<int>(sector.size()));
}

// Least significant byte first: 2048 (0x800) becomes 00 08 00 00.
void putLittle32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

bool addDownloadDrives(testing::Machine& machine)
{
    // The && stops early, so sdb is not added when sda fails.
    return machine.addDriveFile(QStringLiteral("sda"), QStringLiteral("healthy.drive"))
        && machine.addDrive(QStringLiteral("sdb"),
                            testing::driveText(QStringLiteral("attr = 9,0x0032,100,100,1520\n"
                                                              "attr = 202,0x0030,96,96,4\n"
                                                              "threshold = 9,0\nthreshold = 202,10\n"
                                                              "max_firmware_size = 33554432\n")));
}

DriveAnswers answersOf(const QString& device, const simdrive::SimDrive& drive)
{
    const simdrive::DriveDescription description = drive.description();
    DriveAnswers answers;
    answers.device = device;
    answers.identify = sectorBytes(drive.identifyData());
    // The SMART pages are rebuilt from the drive's description, while identify comes straight from
    // the drive.
    answers.smartData = sectorBytes(simdrive::buildSmartDataPage(description.attributes));
    answers.smartThresholds = sectorBytes(simdrive::buildSmartThresholdPage(description.thresholds));
    return answers;
}

bool writePartitionTable(const std::string& imagePath, int count)
{
    // An MBR has room for only four 16-byte entries, starting at offset 446.
    if (count < 1 || count > 4)
        return false;
    unsigned char sector[512];
    memset(sector, 0, sizeof(sector));
    // Adding the count gives each partition layout its own identifier.
    putLittle32(sector + 440, 0x4D564B00u + static_cast<uint32_t>(count)); // disk identifier
    for (int i = 0; i < count; ++i) {
        unsigned char* entry = sector + 446 + 16 * i;
        entry[1] = 0xFE; // no CHS addresses: LBA only
        entry[2] = 0xFF;
        entry[3] = 0xFF;
        entry[4] = 0x83; // Linux
        entry[5] = 0xFE;
        entry[6] = 0xFF;
        entry[7] = 0xFF;
        // Partition i starts at sector 2048 * (i + 1) and spans 2048 sectors; with count 2, the
        // starts are 2048 and 4096.
        putLittle32(entry + 8, 2048u * static_cast<uint32_t>(i + 1));
        putLittle32(entry + 12, 2048u);
    }
    // These are the boot signature bytes, without which the sector is not a valid MBR.
    sector[510] = 0x55;
    sector[511] = 0xAA;
    // Without O_CREAT or O_TRUNC the image must already exist, and only its first sector is
    // overwritten.
    const int fd = ::open(imagePath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::pwrite(fd, sector, sizeof(sector), 0) == static_cast<ssize_t>(sizeof(sector));
    // A failing close also counts as failure, even when the write succeeded.
    return ::close(fd) == 0 && written;
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:"))
            continue;
        bool ok = false;
        // For "VmRSS:    1234 kB", the text after the tag trims to "1234 kB", whose first word
        // gives 1234.
        const qint64 value = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? value : -1;
    }
    return -1;
}

void pullDrive(simdrive::SimDrive* drive)
{
    // Adds 512 Reject injections, one for every 8-bit code in both the SCSI and the ATA matcher,
    // so no command escapes.
    for (int ata = 0; ata < 2; ++ata) {
        for (int code = 0; code < 256; ++code) {
            simdrive::Injection injection;
            injection.kind = simdrive::InjectionKind::Reject;
            injection.matcher.ata = ata == 1;
            injection.matcher.code = static_cast<uint8_t>(code);
            drive->addInjection(injection);
        }
    }
}

std::unique_ptr<QProcess> startClientProcess(const ServiceRig& rig, const QString& method, const QStringList& args)
{
    std::unique_ptr<QProcess> client(new QProcess);
    client->setProcessEnvironment(rig.clientEnvironment());
    client->setProcessChannelMode(QProcess::MergedChannels);
    // The long reply timeout keeps dbus-send waiting through slow calls such as a 32 MiB download;
    // the caller's args follow the method name.
    client->start(QStringLiteral("dbus-send"),
                  QStringList{QStringLiteral("--system"), QStringLiteral("--print-reply"),
                              QStringLiteral("--reply-timeout=300000"),
                              QStringLiteral("--dest=") + QString::fromLatin1(kService), QStringLiteral("/"),
                              QString::fromLatin1(kService) + QLatin1Char('.') + method}
                      + args);
    // On a failed start, returning null destroys the QProcess through the unique_ptr.
    if (!client->waitForStarted(10000))
        return nullptr;
    return client;
}

} // namespace loadtest
