// Raw ".bin" firmware over the bus: the file goes to the drive in 64 KiB
// DOWNLOAD MICROCODE pieces, a last partial block padded with zeros.
#include "bytes.h"
#include "drive_commands.h"
#include "firmware_folder.h"
#include "firmware_update.h"
#include "machine.h"
#include "result_codes.h"
#include "sample_drive_text.h"

#include <QtTest>

#include <atomic>
#include <unistd.h>

using simdrive::CommandRecord;
using simdrive::SgDirection;

namespace {

const QString kSda = QStringLiteral("/dev/sda");
const QString kSdb = QStringLiteral("/dev/sdb");
const int kLargestFile = 65536 * 512; // block offsets end at 65,535

QByteArray paddedToBlocks(QByteArray bytes)
{
    bytes.append(QByteArray((512 - bytes.size() % 512) % 512, '\0'));
    return bytes;
}

QByteArray receivedBy(const simdrive::SimDrive* drive)
{
    return testing::toByteArray(drive->receivedFirmware());
}

} // namespace

class UpgradeRaw : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    testing::FirmwareFolder m_firmware;

private slots:
    void initTestCase()
    {
        QVERIFY(m_firmware.isValid());
        QVERIFY2(m_machine.addDriveFile("sda", "healthy.drive"), qPrintable(m_machine.error()));
        const QString largest = QStringLiteral("max_firmware_size = %1\n").arg(kLargestFile);
        QVERIFY2(m_machine.addDrive("sdb", testing::sampleDriveText("healthy.drive") + largest),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
    }

    void cleanupTestCase() { m_machine.stop(); }

    void init() { m_machine.drive("sda")->clearInjections(); }

    void piecesAsTheDriveSeesThem_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("cdbs");
        QTest::addColumn<QList<int>>("lengths");
        // Count (7:0) = block count, LBA (23:8) = block offset; the LBA field
        // is the block offset x 256.
        QTest::newRow("100,000 bytes: 128 blocks at 0, then 68 blocks at 128")
            << 100000
            << QStringList{"85 0b 06 00 03 00 80 00 00 00 00 00 00 40 92 00",
                           "85 0b 06 00 03 00 44 00 00 00 80 00 00 40 92 00"}
            << QList<int>{65536, 34816};
        QTest::newRow("one byte: one padded block")
            << 1 << QStringList{"85 0b 06 00 03 00 01 00 00 00 00 00 00 40 92 00"} << QList<int>{512};
        QTest::newRow("exactly 64 KiB: one piece")
            << 65536 << QStringList{"85 0b 06 00 03 00 80 00 00 00 00 00 00 40 92 00"} << QList<int>{65536};
        QTest::newRow("128 KiB and one byte: the third piece at block 256")
            << 131073
            << QStringList{"85 0b 06 00 03 00 80 00 00 00 00 00 00 40 92 00",
                           "85 0b 06 00 03 00 80 00 00 00 80 00 00 40 92 00",
                           "85 0b 06 00 03 00 01 00 00 00 00 00 01 40 92 00"}
            << QList<int>{65536, 65536, 512};
    }

    void piecesAsTheDriveSeesThem()
    {
        QFETCH(int, size);
        QFETCH(QStringList, cdbs);
        QFETCH(QList<int>, lengths);
        const QByteArray firmware = testing::firmwarePattern(size, 11);
        const QString path = m_firmware.write(QStringLiteral("raw.bin"), firmware);
        QVERIFY(!path.isEmpty());

        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_OK));

        const std::vector<CommandRecord> log = m_machine.drive()->commandLog();
        QCOMPARE(int(log.size()), cdbs.size());
        for (size_t i = 0; i < log.size(); ++i) {
            QCOMPARE(testing::hexText(log[i].cdb), cdbs.at(int(i)));
            QCOMPARE(log[i].direction, SgDirection::ToDevice);
            QCOMPARE(int(log[i].length), lengths.at(int(i)));
            QCOMPARE(log[i].timeoutMs, 10000u);
            QCOMPARE(int(log[i].scsiStatus), 0);
        }
        QCOMPARE(m_machine.drive()->firmwarePieces(), unsigned(cdbs.size()));
        QCOMPARE(receivedBy(m_machine.drive()), paddedToBlocks(firmware));
    }

    // An empty file holds no firmware: refused, never reported as written.
    void emptyFileSendsNothing()
    {
        const QString path = m_firmware.write(QStringLiteral("empty.bin"), QByteArray());
        QVERIFY(!path.isEmpty());
        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY(m_machine.drive()->commandLog().empty());
    }

    // Only the SCSI/ATA protocol carries the pass-through fields; the plain
    // SCSI protocol refuses the request and 2 and 3 have no protocol at all.
    void otherProtocolTypesSendNothing_data()
    {
        QTest::addColumn<int>("protocolType");
        QTest::newRow("SCSI") << 1;
        QTest::newRow("ATA") << 2;
        QTest::newRow("NVMe") << 3;
        QTest::newRow("negative") << -1;
        QTest::newRow("undefined") << 4;
    }

    void otherProtocolTypesSendNothing()
    {
        QFETCH(int, protocolType);
        const QString path = m_firmware.write(QStringLiteral("types.bin"), testing::firmwarePattern(100000, 3));
        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, protocolType), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY(m_machine.drive()->commandLog().empty());
    }

    // 200,000 bytes go as 128 blocks at 0, 128 and 256, then 7 at 384.
    void rejectedPieceEndsTheDownload_data()
    {
        QTest::addColumn<uint>("rejectedLba");
        QTest::addColumn<int>("commands");
        QTest::newRow("first piece") << 0x0000u << 1;
        QTest::newRow("second piece") << 0x8000u << 2;
        QTest::newRow("last piece") << 0x18000u << 4;
    }

    void rejectedPieceEndsTheDownload()
    {
        QFETCH(uint, rejectedLba);
        QFETCH(int, commands);
        const QByteArray firmware = testing::firmwarePattern(200000, 5);
        const QString path = m_firmware.write(QStringLiteral("rejected.bin"), firmware);
        QVERIFY(testing::rejectDownloadAt(m_machine.drive(), rejectedLba));

        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));

        const std::vector<CommandRecord> log = m_machine.drive()->commandLog();
        QCOMPARE(int(log.size()), commands);
        const CommandRecord& last = log.back();
        QCOMPARE(uint(last.cdb.at(8)) | uint(last.cdb.at(10)) << 8 | uint(last.cdb.at(12)) << 16, rejectedLba);
        QVERIFY(last.scsiStatus != 0);
        for (size_t i = 0; i + 1 < log.size(); ++i)
            QCOMPARE(int(log[i].scsiStatus), 0);
        // What went before the refused piece stays with the drive.
        if (commands > 1) {
            const int kept = (commands - 1) * 65536;
            QCOMPARE(receivedBy(m_machine.drive()), firmware.left(kept));
        }
    }

    // The file is measured before the download begins. One cut short once
    // the drive has taken the first piece cannot be sent in whole: the
    // download fails on the file (nothing more reaches the drive, and the
    // drive refused nothing), however much of the file is left.
    void fileTruncatedAfterTheFirstPieceFails_data()
    {
        QTest::addColumn<qint64>("truncatedTo");
        QTest::newRow("cut to the first piece: 65,536 bytes") << qint64(65536);
        QTest::newRow("cut inside the second piece: 70,000 bytes") << qint64(70000);
        QTest::newRow("cut to nothing: 0 bytes") << qint64(0);
    }

    void fileTruncatedAfterTheFirstPieceFails()
    {
        QFETCH(qint64, truncatedTo);
        const QByteArray firmware = testing::firmwarePattern(200000, 6);
        const QString path = m_firmware.write(QStringLiteral("shrinking.bin"), firmware);
        QVERIFY(!path.isEmpty());
        const QByteArray file = QFile::encodeName(path);
        // The drive answers on another thread of this process; the file is
        // cut there, after the first piece and before the service reads on.
        std::atomic<int> cuts{0};
        std::atomic<int> cutErrors{0};
        m_machine.drive()->setCommandHook([&](const CommandRecord&) {
            if (cuts.fetch_add(1) == 0 && ::truncate(file.constData(), truncatedTo) != 0)
                ++cutErrors;
        });
        const int answer = testing::updateFirmware(m_machine, kSda, path, 0);
        m_machine.drive()->setCommandHook(nullptr);
        QCOMPARE(cutErrors.load(), 0);
        QCOMPARE(QFileInfo(path).size(), truncatedTo);

        QCOMPARE(answer, int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        const std::vector<CommandRecord> log = m_machine.drive()->commandLog();
        QCOMPARE(int(log.size()), 1);
        QCOMPARE(int(log.front().scsiStatus), 0);
        QCOMPARE(receivedBy(m_machine.drive()), firmware.left(65536));
    }

    // The block offset is 16 bits wide: 32 MiB is the most a drive can be
    // sent. One byte more would go out at block 65,536, which the drive reads
    // as offset 0, starting the download again over the firmware's beginning.
    void largestFileAndOneByteMore()
    {
        const QByteArray firmware = testing::firmwarePattern(kLargestFile, 9);
        const QString path = m_firmware.write(QStringLiteral("largest.bin"), firmware);
        QVERIFY(!path.isEmpty());
        QCOMPARE(testing::updateFirmware(m_machine, kSdb, path, 0), int(SERVICE_OK));
        std::vector<CommandRecord> log = m_machine.drive("sdb")->commandLog();
        QCOMPARE(log.size(), size_t(512));
        QCOMPARE(testing::hexText(log.back().cdb), QStringLiteral("85 0b 06 00 03 00 80 00 00 00 80 00 ff 40 92 00"));
        QVERIFY(receivedBy(m_machine.drive("sdb")) == firmware);

        const QByteArray larger = firmware + '\x5A';
        const QString largerPath = m_firmware.write(QStringLiteral("larger.bin"), larger);
        QVERIFY(!largerPath.isEmpty());
        QCOMPARE(testing::updateFirmware(m_machine, kSdb, largerPath, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY(m_machine.drive("sdb")->commandLog().empty());
        QVERIFY(receivedBy(m_machine.drive("sdb")) == firmware);
        QFile::remove(path);
        QFile::remove(largerPath);
    }
};

QTEST_GUILESS_MAIN(UpgradeRaw)
#include "tst_upgrade_raw.moc"
