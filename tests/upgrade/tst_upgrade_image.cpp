// Structured ".sfb" images over the bus: each download segment's 32 KiB
// payload goes to the drive as one DOWNLOAD MICROCODE piece; an image that
// does not load or whose segments do not fit sends nothing.
#include "bytes.h"
#include "drive_commands.h"
#include "firmware_folder.h"
#include "firmware_update.h"
#include "machine.h"
#include "result_codes.h"

#include "FwImageBuilder.h"

#include <QtTest>

#include <functional>

using simdrive::CommandRecord;
using simdrive::SgDirection;

namespace {

// Tests firmware updates from .sfb images against a simulated machine with one drive at /dev/sda.
// Images come from the image builder, some altered afterwards through the header, section-table
// and segment-slot offsets declared below, and are written to a firmware folder before
// updateFirmware runs on them. Each test then reads the drive's command log and received firmware.
// A good image must appear as one 64-block DOWNLOAD MICROCODE per segment, with the payloads in
// order. A refused image must send no command and leave the firmware from the previous good update
// in place. init clears injections so a rejection set by one row does not reach the next.
const QString kSda = QStringLiteral("/dev/sda");
// One segment's payload: 32,768 bytes, which each command carries as 64 blocks of 512.
const size_t kPayload = 32768;

// Layout of the images the builder makes with four sections: the section
// table right after the 512-byte header, the download section third.
const size_t kSectionCount = 0x14;
const size_t kLimit = 0x1C;
const size_t kFirstEntry = 512;
const size_t kEntrySize = 288;
// The third entry: 512 + 2 × 288 = 1,088, with its segment count right after it at 1,092.
const size_t kDownloadEntry = kFirstEntry + 2 * kEntrySize;
const size_t kSegmentCount = kDownloadEntry + 4;
size_t slotOffset(size_t i)
{
    // Segment slots start 128 bytes into the download entry, 8 bytes each, offset first and length
    // at +4; slot 0's offset is at 1,216 and its length at 1,220.
    return kDownloadEntry + 128 + 8 * i;
}
size_t slotLength(size_t i)
{
    return slotOffset(i) + 4;
}
// Segments start after the header and the four entries: 512 + 4 × 288 = 1,664.
const size_t kFirstSegment = kFirstEntry + 4 * kEntrySize;

using Bytes = std::vector<uint8_t>;
using Patch = std::function<void(Bytes&)>;

// testing::firmwarePattern as the image builder takes it.
Bytes patternBytes(size_t size, quint8 seed)
{
    return testing::toByteVector(testing::firmwarePattern(int(size), seed));
}

Bytes buildImage(const Bytes& payload, bool encipher, int segments = -1, uint32_t segmentPayload = kPayload,
                 std::vector<uint32_t> sections = {1, 2, 3, 4})
{
    FwImageOptions options;
    options.encipher = encipher;
    options.segment_count = segments;
    options.segment_payload = segmentPayload;
    options.sections = std::move(sections);
    Bytes image;
    std::string error;
    // A failed build only gives a warning; the image is still returned as it stands, and the test
    // that uses it fails on the comparisons that follow.
    if (build_fw_image(payload, options, image, error) != 0)
        qWarning("image builder: %s", error.c_str());
    return image;
}

void putLe32(Bytes& b, size_t offset, uint32_t value)
{
    // Writes little-endian; at() throws on a patch that runs past the buffer.
    for (size_t i = 0; i < 4; ++i)
        b.at(offset + i) = uint8_t(value >> (8 * i));
}

} // namespace

Q_DECLARE_METATYPE(Bytes)

class UpgradeImage : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    testing::FirmwareFolder m_firmware;
    Bytes m_threeSegments = patternBytes(3 * kPayload, 21);
    QString m_goodImage;

private slots:
    void initTestCase()
    {
        QVERIFY(m_firmware.isValid());
        QVERIFY2(m_machine.addDriveFile("sda", "healthy.drive"), qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
        // Written once and reused, including before each image in refusedImagesSendNothing.
        m_goodImage = m_firmware.write(QStringLiteral("good.sfb"), buildImage(m_threeSegments, false));
        QVERIFY(!m_goodImage.isEmpty());
    }

    void cleanupTestCase() { m_machine.stop(); }

    void init() { m_machine.drive()->clearInjections(); }

    void threeSegmentsArriveAsThreePieces_data()
    {
        QTest::addColumn<bool>("encipher");
        QTest::newRow("plain") << false;
        QTest::newRow("enciphered") << true;
    }

    void threeSegmentsArriveAsThreePieces()
    {
        QFETCH(bool, encipher);
        const Bytes image = buildImage(m_threeSegments, encipher);
        // Each segment is a 512-byte header plus its payload: 1,664 + 3 × 33,280 = 101,504 bytes.
        QCOMPARE(image.size(), kFirstSegment + 3 * (512 + kPayload));
        const QString path = m_firmware.write(QStringLiteral("three.sfb"), image);

        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_OK));

        // 64 blocks per command, at block offsets 00h, 40h and 80h carried in byte 10 (LBA 15:8).
        const QStringList expected{"85 0b 06 00 03 00 40 00 00 00 00 00 00 40 92 00",
                                   "85 0b 06 00 03 00 40 00 00 00 40 00 00 40 92 00",
                                   "85 0b 06 00 03 00 40 00 00 00 80 00 00 40 92 00"};
        const std::vector<CommandRecord> log = m_machine.drive()->commandLog();
        QCOMPARE(int(log.size()), expected.size());
        for (size_t i = 0; i < log.size(); ++i) {
            QCOMPARE(testing::hexText(log[i].cdb), expected.at(int(i)));
            QCOMPARE(log[i].direction, SgDirection::ToDevice);
            QCOMPARE(log[i].length, kPayload);
            QCOMPARE(log[i].timeoutMs, 10000u);
        }
        // Only the payloads, deciphered, without the segment headers.
        QCOMPARE(m_machine.drive()->receivedFirmware(), m_threeSegments);
    }

    // The largest download section: twenty segments, the last at block 1216.
    void twentySegments()
    {
        const Bytes payload = patternBytes(20 * kPayload, 33);
        const QString path = m_firmware.write(QStringLiteral("twenty.sfb"), buildImage(payload, true));
        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_OK));
        const std::vector<CommandRecord> log = m_machine.drive()->commandLog();
        QCOMPARE(log.size(), size_t(20));
        // Segment 19 starts at block 19 × 64 = 1,216 = 0x4C0, so C0h goes in byte 10 and 04h in
        // byte 12.
        QCOMPARE(testing::hexText(log.back().cdb), QStringLiteral("85 0b 06 00 03 00 40 00 00 00 c0 00 04 40 92 00"));
        QCOMPARE(m_machine.drive()->receivedFirmware(), payload);
    }

    // Images always go through the SCSI/ATA protocol.
    void protocolTypeDoesNotMatter_data()
    {
        QTest::addColumn<int>("protocolType");
        QTest::newRow("SCSI") << 1;
        QTest::newRow("ATA") << 2;
        QTest::newRow("NVMe") << 3;
        QTest::newRow("undefined") << 7;
    }

    void protocolTypeDoesNotMatter()
    {
        QFETCH(int, protocolType);
        // Whatever protocol type is passed, the three-segment image arrives as the same three
        // commands.
        QCOMPARE(testing::updateFirmware(m_machine, kSda, m_goodImage, protocolType), int(SERVICE_OK));
        QCOMPARE(m_machine.drive()->commandLog().size(), size_t(3));
        QCOMPARE(m_machine.drive()->receivedFirmware(), m_threeSegments);
    }

    void refusedImagesSendNothing_data()
    {
        QTest::addColumn<Bytes>("image");
        const Bytes plain = buildImage(m_threeSegments, false);
        const Bytes enciphered = buildImage(m_threeSegments, true);
        auto patched = [&plain](const Patch& patch) {
            Bytes b = plain;
            patch(b);
            return b;
        };
        auto cut = [](const Bytes& b, size_t bytes) { return Bytes(b.begin(), b.end() - long(bytes)); };

        QTest::newRow("one segment") << buildImage(patternBytes(kPayload, 1), false, 1);
        QTest::newRow("no segments") << buildImage(Bytes(), false, 0);
        QTest::newRow("no download section") << buildImage(Bytes(), false, 0, kPayload, {1, 2, 4, 5});
        // Payloads of 16,384 bytes are half of what each command carries.
        QTest::newRow("segment 1 too short for a payload") << buildImage(patternBytes(3 * 16384, 1), true, 3, 16384);
        QTest::newRow("segments longer than one payload")
            << buildImage(patternBytes(3 * (kPayload + 16), 1), false, 3, kPayload + 16);
        QTest::newRow("segment 0 longer than segment 1")
            << patched([](Bytes& b) { putLe32(b, slotLength(0), 512 + kPayload + 512); });
        QTest::newRow("segment past the end of the file")
            << patched([](Bytes& b) { putLe32(b, slotOffset(2), uint32_t(b.size()) - 512); });
        // One more than the twenty that twentySegments shows are accepted.
        QTest::newRow("21 segments") << patched([](Bytes& b) { putLe32(b, kSegmentCount, 21); });
        QTest::newRow("three sections") << patched([](Bytes& b) { putLe32(b, kSectionCount, 3); });
        QTest::newRow("section table past the end")
            << patched([](Bytes& b) { putLe32(b, kSectionCount, uint32_t(b.size() / kEntrySize)); });
        // The fourth entry's first word, 4 in the default section list, becomes 7.
        QTest::newRow("section of type 7") << patched([](Bytes& b) { putLe32(b, kFirstEntry + 3 * kEntrySize, 7); });
        // 511 is one byte short of where the section table begins.
        QTest::newRow("limit word below the section table") << patched([](Bytes& b) { putLe32(b, kLimit, 511); });
        QTest::newRow("plain, cut inside the last segment") << cut(plain, 1000);
        QTest::newRow("enciphered, cut inside a cipher block") << cut(enciphered, 8);
        // Cuts of 8 and 16 bytes leave the enciphered image off and on a 16-byte boundary.
        QTest::newRow("enciphered, cut at a cipher block") << cut(enciphered, 16);
        QTest::newRow("enciphered, section table garbled") << [&enciphered] {
            Bytes b = enciphered;
            // Flips one bit at the start of the enciphered section table.
            b.at(kFirstEntry) ^= 0x01;
            return b;
        }();
        QTest::newRow("header only") << Bytes(plain.begin(), plain.begin() + 512);
        QTest::newRow("enciphered header only") << Bytes(enciphered.begin(), enciphered.begin() + 512);
        QTest::newRow("shorter than a header") << Bytes(plain.begin(), plain.begin() + 511);
        QTest::newRow("empty file") << Bytes();
    }

    // Each refused image comes after a good one, so that the image model's
    // buffer still holds sendable data from before.
    void refusedImagesSendNothing()
    {
        QFETCH(Bytes, image);
        // The good image runs first so the received firmware holds its payloads; the refused image
        // must then leave it unchanged and log no command.
        QCOMPARE(testing::updateFirmware(m_machine, kSda, m_goodImage, 0), int(SERVICE_OK));
        const QString path = m_firmware.write(QStringLiteral("refused.sfb"), image);
        QVERIFY(!path.isEmpty());
        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));
        QVERIFY(m_machine.drive()->commandLog().empty());
        QCOMPARE(m_machine.drive()->receivedFirmware(), m_threeSegments);
    }

    void rejectedSegmentEndsTheDownload_data()
    {
        QTest::addColumn<uint>("rejectedLba");
        QTest::addColumn<int>("commands");
        QTest::newRow("first segment") << 0x0000u << 1;
        QTest::newRow("second segment") << 0x4000u << 2;
        QTest::newRow("third segment") << 0x8000u << 3;
    }

    void rejectedSegmentEndsTheDownload()
    {
        QFETCH(uint, rejectedLba);
        QFETCH(int, commands);
        const Bytes payload = patternBytes(3 * kPayload, 77);
        const QString path = m_firmware.write(QStringLiteral("rejected.sfb"), buildImage(payload, true));
        // The value is an LBA with the block offset in bits 15:8, so 0x4000 is block 0x40, the
        // second segment.
        QVERIFY(testing::rejectDownloadAt(m_machine.drive(), rejectedLba));

        QCOMPARE(testing::updateFirmware(m_machine, kSda, path, 0), int(SERVICE_FIRMWARE_UPGRADE_FAILED));

        const std::vector<CommandRecord> log = m_machine.drive()->commandLog();
        QCOMPARE(int(log.size()), commands);
        // The last command logged is the rejected one, so nothing was sent after it.
        QCOMPARE(uint(log.back().cdb.at(10)) << 8, rejectedLba);
        QVERIFY(log.back().scsiStatus != 0);
        if (commands > 1) {
            // Pieces before the rejected one stay on the drive: a rejection at the third segment
            // leaves 2 × 32,768 bytes.
            const size_t kept = size_t(commands - 1) * kPayload;
            QCOMPARE(m_machine.drive()->receivedFirmware(), Bytes(payload.begin(), payload.begin() + long(kept)));
        }
    }
};

QTEST_GUILESS_MAIN(UpgradeImage)
#include "tst_upgrade_image.moc"
