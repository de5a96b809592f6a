// Raw ".bin" firmware over the bus: the file goes to the drive in 64 KiB
// DOWNLOAD MICROCODE pieces, a last partial block padded with zeros.
#include "drive_commands.h"
#include "upgrade_bench.h"

#include <QtTest>

using simdrive::CommandRecord;
using simdrive::SgDirection;

namespace {

const QString kSda = QStringLiteral("/dev/sda");
const QString kSdb = QStringLiteral("/dev/sdb");
const uint64_t kLargestFile = 65536ull * 512; // block offsets end at 65,535

std::vector<uint8_t> paddedToBlocks(std::vector<uint8_t> bytes)
{
    bytes.resize((bytes.size() + 511) / 512 * 512, 0);
    return bytes;
}

} // namespace

class UpgradeRaw : public QObject {
    Q_OBJECT

    UpgradeBench m_bench;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bench.addDrive("sda"), qPrintable(m_bench.error()));
        QVERIFY2(m_bench.addDrive("sdb", kLargestFile), qPrintable(m_bench.error()));
        QVERIFY2(m_bench.start(), qPrintable(m_bench.error()));
    }

    void cleanupTestCase()
    {
        m_bench.stop();
    }

    void init()
    {
        m_bench.drive("sda")->clearInjections();
    }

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
        const std::vector<uint8_t> firmware = firmwarePattern(size_t(size), 11);
        const QString path = m_bench.writeFirmware(QStringLiteral("raw.bin"), firmware);
        QVERIFY(!path.isEmpty());

        QCOMPARE(m_bench.updateFW(kSda, path, 0), 0);

        const std::vector<CommandRecord> log = m_bench.drive()->commandLog();
        QCOMPARE(int(log.size()), cdbs.size());
        for (size_t i = 0; i < log.size(); ++i) {
            QCOMPARE(cdbText(log[i].cdb), cdbs.at(int(i)));
            QCOMPARE(log[i].direction, SgDirection::ToDevice);
            QCOMPARE(int(log[i].length), lengths.at(int(i)));
            QCOMPARE(log[i].timeoutMs, 10000u);
            QCOMPARE(int(log[i].scsiStatus), 0);
        }
        QCOMPARE(m_bench.drive()->firmwarePieces(), unsigned(cdbs.size()));
        QCOMPARE(m_bench.drive()->receivedFirmware(), paddedToBlocks(firmware));
    }

    // An empty file holds no firmware: refused, never reported as written.
    void emptyFileSendsNothing()
    {
        const QString path = m_bench.writeFirmware(QStringLiteral("empty.bin"), {});
        QVERIFY(!path.isEmpty());
        QCOMPARE(m_bench.updateFW(kSda, path, 0), 14);
        QVERIFY(m_bench.drive()->commandLog().empty());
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
        const QString path = m_bench.writeFirmware(QStringLiteral("types.bin"), firmwarePattern(100000, 3));
        QCOMPARE(m_bench.updateFW(kSda, path, protocolType), 14);
        QVERIFY(m_bench.drive()->commandLog().empty());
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
        const std::vector<uint8_t> firmware = firmwarePattern(200000, 5);
        const QString path = m_bench.writeFirmware(QStringLiteral("rejected.bin"), firmware);
        QVERIFY(testing::rejectDownloadAt(m_bench.drive(), rejectedLba));

        QCOMPARE(m_bench.updateFW(kSda, path, 0), 14);

        const std::vector<CommandRecord> log = m_bench.drive()->commandLog();
        QCOMPARE(int(log.size()), commands);
        const CommandRecord& last = log.back();
        QCOMPARE(uint(last.cdb.at(8)) | uint(last.cdb.at(10)) << 8 | uint(last.cdb.at(12)) << 16, rejectedLba);
        QVERIFY(last.scsiStatus != 0);
        for (size_t i = 0; i + 1 < log.size(); ++i)
            QCOMPARE(int(log[i].scsiStatus), 0);
        // What went before the refused piece stays with the drive.
        if (commands > 1) {
            const size_t kept = size_t(commands - 1) * 65536;
            QCOMPARE(m_bench.drive()->receivedFirmware(),
                     std::vector<uint8_t>(firmware.begin(), firmware.begin() + long(kept)));
        }
    }

    // The block offset is 16 bits wide: 32 MiB is the most a drive can be
    // sent. One byte more would go out at block 65,536, which the drive reads
    // as offset 0, starting the download again over the firmware's beginning.
    void largestFileAndOneByteMore()
    {
        const std::vector<uint8_t> firmware = firmwarePattern(kLargestFile, 9);
        const QString path = m_bench.writeFirmware(QStringLiteral("largest.bin"), firmware);
        QVERIFY(!path.isEmpty());
        QCOMPARE(m_bench.updateFW(kSdb, path, 0), 0);
        std::vector<CommandRecord> log = m_bench.drive("sdb")->commandLog();
        QCOMPARE(log.size(), size_t(512));
        QCOMPARE(cdbText(log.back().cdb), QStringLiteral("85 0b 06 00 03 00 80 00 00 00 80 00 ff 40 92 00"));
        QVERIFY(m_bench.drive("sdb")->receivedFirmware() == firmware);

        std::vector<uint8_t> larger = firmware;
        larger.resize(larger.size() + 1, 0x5A);
        const QString largerPath = m_bench.writeFirmware(QStringLiteral("larger.bin"), larger);
        QVERIFY(!largerPath.isEmpty());
        QCOMPARE(m_bench.updateFW(kSdb, largerPath, 0), 14);
        QVERIFY(m_bench.drive("sdb")->commandLog().empty());
        QVERIFY(m_bench.drive("sdb")->receivedFirmware() == firmware);
        QFile::remove(path);
        QFile::remove(largerPath);
    }
};

QTEST_GUILESS_MAIN(UpgradeRaw)
#include "tst_upgrade_raw.moc"
