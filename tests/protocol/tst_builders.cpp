// Command-block builders and the ATA command attribute table. Expected
// blocks are literal bytes from the documented worked examples and layouts,
// never recomputed with the code under test.
#include "ata_command_table.h"
#include "command_blocks.h"

#include "bytes.h"

#include <QtTest>

#include <cstring>

namespace {

// The documented attribute table in its order, key:bits:protocol (hex keys,
// command/feature for subcommands).
const char kDocumentedTable[] =
    "C0:28:NON_DATA, 03:28:NON_DATA, 87:28:PIO_DATA_IN, CD:28:PIO_DATA_OUT, 38:28:PIO_DATA_OUT, "
    "D1:28:NON_DATA, E5:28:NON_DATA, 51:48:NON_DATA, 06:48:PROTOCOL_DMA, 08:28:DEVICE_RESET, "
    "92:28:PIO_DATA_OUT, 93:28:UDMA_DATA_OUT, 90:28:DEVICE_RESET, E7:28:NON_DATA, EA:48:NON_DATA, "
    "EC:28:PIO_DATA_IN, A1:28:PIO_DATA_IN, E3:28:NON_DATA, E1:28:NON_DATA, 00:28:NON_DATA, "
    "E4:28:PIO_DATA_IN, E9:28:UDMA_DATA_IN, C8:28:UDMA_DATA_IN, 25:48:UDMA_DATA_IN, "
    "C7:28:DMA_QUEUED, 26:48:DMA_QUEUED, 60:48:DMA_QUEUED, 27:48:PIO_DATA_IN, 47:48:UDMA_DATA_IN, "
    "C4:28:PIO_DATA_IN, 29:48:PIO_DATA_IN, F8:28:NON_DATA, 27:48:NON_DATA, 20:28:PIO_DATA_IN, "
    "24:48:PIO_DATA_IN, 2A:48:UDMA_DATA_IN, 2B:48:PIO_DATA_IN, 40:28:NON_DATA, 42:48:NON_DATA, "
    "0B:48:NON_DATA, F6:28:PIO_DATA_OUT, F3:28:NON_DATA, F4:28:PIO_DATA_OUT, F5:28:NON_DATA, "
    "F1:28:PIO_DATA_OUT, F2:28:PIO_DATA_OUT, A2:28:DMA_QUEUED, EF:28:NON_DATA, F9:28:NON_DATA, "
    "F9/04:28:NON_DATA, F9/02:28:NON_DATA, F9/01:28:PIO_DATA_OUT, F9/05:28:PIO_DATA_OUT, "
    "F9/03:28:PIO_DATA_OUT, F9/06:28:UDMA_DATA_OUT, 37:48:NON_DATA, C6:28:NON_DATA, E6:28:NON_DATA, "
    "B0/D9:28:NON_DATA, B0/D2:28:NON_DATA, B0/D8:28:NON_DATA, B0/D4:28:NON_DATA, "
    "B0/D0:28:PIO_DATA_IN, B0/D1:28:PIO_DATA_IN, B0/D5:28:PIO_DATA_IN, B0/DA:28:NON_DATA, "
    "B0/D6:28:PIO_DATA_OUT, E2:28:NON_DATA, E0:28:NON_DATA, 5B:28:NON_DATA, 5C:28:PIO_DATA_IN, "
    "5D:28:UDMA_DATA_IN, 5E:28:PIO_DATA_OUT, 5F:28:UDMA_DATA_OUT, E8:28:PIO_DATA_OUT, "
    "EB:28:UDMA_DATA_OUT, CA:28:UDMA_DATA_OUT, 35:48:UDMA_DATA_OUT, 3D:48:UDMA_DATA_OUT, "
    "CC:28:DMA_QUEUED, 36:48:DMA_QUEUED, 3E:48:DMA_QUEUED, 61:48:DMA_QUEUED, 3F:48:PIO_DATA_OUT, "
    "57:48:UDMA_DATA_OUT, C5:28:PIO_DATA_OUT, 39:48:PIO_DATA_OUT, CE:48:PIO_DATA_OUT, "
    "30:28:PIO_DATA_OUT, 34:48:PIO_DATA_OUT, 3A:48:UDMA_DATA_OUT, 3B:48:PIO_DATA_OUT, "
    "45:48:NON_DATA";

// Maps a protocol name from the documented table to its enum value. Any name not in the hash falls
// back to FPDMA, so a misspelt name in the table fails the comparison unless the entry really is
// FPDMA.
ATA_PROTOCOL_TYPE protocol_by_name(const QByteArray& name)
{
    static const QHash<QByteArray, ATA_PROTOCOL_TYPE> names = {
        {"NON_DATA", NON_DATA},         {"PIO_DATA_IN", PIO_DATA_IN},     {"PIO_DATA_OUT", PIO_DATA_OUT},
        {"PROTOCOL_DMA", PROTOCOL_DMA}, {"DMA_QUEUED", DMA_QUEUED},       {"DEVICE_RESET", DEVICE_RESET},
        {"UDMA_DATA_IN", UDMA_DATA_IN}, {"UDMA_DATA_OUT", UDMA_DATA_OUT},
    };
    return names.value(name, FPDMA);
}

} // namespace

class TestBuilders : public QObject
{
    Q_OBJECT

private slots:
    void commandTable();
    void commandLookup();

    void scsiCdb10();
    void scsiCdb16();

    void ataPassThrough_data();
    void ataPassThrough();
    void ata28ZeroesBlock();
    void ata48KeepsCallerBytes();

    void tableDriven_data();
    void tableDriven();
    void tableDrivenUnknownKey_data();
    void tableDrivenUnknownKey();

    void fromProtocolRecord_data();
    void fromProtocolRecord();
};

void TestBuilders::commandTable()
{
    // The array's entry count must equal the 93 documented entries, so the index loop below covers
    // the whole array and no extra entry goes unchecked.
    QCOMPARE(G_ATA_COMMAND_ARY_COUNT, 93u);

    // Splitting on commas yields one item per entry with leading blanks, which trimmed() removes
    // before the fields are split on colons.
    const QList<QByteArray> documented = QByteArray(kDocumentedTable).split(',');
    QCOMPARE(documented.size(), 93);
    for (int i = 0; i < documented.size(); ++i) {
        const QList<QByteArray> fields = documented[i].trimmed().split(':');
        QCOMPARE(fields.size(), 3);
        QByteArray key = fields[0];
        // Subcommand keys join command and feature: "B0/D0" becomes "B0D0", read as 0xB0D0, the
        // same 16-bit key that find_ata_command takes in commandLookup.
        key.replace("/", "");
        const ATA_COMMAND_S& entry = G_ATA_COMMAND_ARY[i];
        // One loop checks every entry, so each failure message names the index and the documented
        // text.
        const QByteArray where = "entry " + QByteArray::number(i) + " " + documented[i].trimmed();
        QVERIFY2(entry.command == key.toUInt(nullptr, 16), where.constData());
        // The width field is either "48" or anything else, and anything else is taken as 28-bit.
        QVERIFY2(entry.bit == (fields[1] == "48" ? ATA_COMMAND_48_BIT : ATA_COMMAND_28_BIT), where.constData());
        QVERIFY2(entry.type == protocol_by_name(fields[2]), where.constData());
    }
}

void TestBuilders::commandLookup()
{
    // 0x27 is listed twice; the first entry (48-bit PIO data-in) wins.
    const ATA_COMMAND_S* e27 = find_ata_command(0x27);
    QVERIFY(e27 != nullptr);
    QCOMPARE(int(e27->type), int(PIO_DATA_IN));
    QCOMPARE(int(e27->bit), int(ATA_COMMAND_48_BIT));

    const ATA_COMMAND_S* smart_read = find_ata_command(0xB0D0);
    QVERIFY(smart_read != nullptr);
    QCOMPARE(int(smart_read->type), int(PIO_DATA_IN));
    QCOMPARE(int(smart_read->bit), int(ATA_COMMAND_28_BIT));

    const ATA_COMMAND_S* nop = find_ata_command(0x00);
    QVERIFY(nop != nullptr);
    QCOMPARE(int(nop->type), int(NON_DATA));

    // Both keys are absent from the table: 0xB077 joins 0xB0 with an unlisted feature, and 0xFD
    // has no entry. Each must give null rather than a near match.
    QVERIFY(find_ata_command(0xB077) == nullptr);
    QVERIFY(find_ata_command(0xFD) == nullptr);
}

void TestBuilders::scsiCdb10()
{
    unsigned char cdb[16] = {0};
    // The count's third byte, 0x0A, has no place in the 10-byte form and is dropped, as are LBA
    // bytes 0x11 to 0x44.
    init_scsi_cdb_10(cdb, 0x28, 0x1122334455667788ULL, 0x000A0B0C);
    // Bytes 2-5 LBA bits 31..0, bytes 7-8 the count's low 16 bits.
    QCOMPARE(testing::hexText(cdb, 16), QString("28 00 55 66 77 88 00 0b 0c 00 00 00 00 00 00 00"));
}

void TestBuilders::scsiCdb16()
{
    unsigned char cdb[16] = {0};
    // The 16-byte form holds the whole 64-bit LBA big-endian in bytes 2-9 and all 32 count bits in
    // bytes 10-13, while byte 1 and bytes 14-15 stay zero.
    init_scsi_cdb_16(cdb, 0x8A, 0x0102030405060708ULL, 0x0A0B0C0D);
    QCOMPARE(testing::hexText(cdb, 16), QString("8a 00 01 02 03 04 05 06 07 08 0a 0b 0c 0d 00 00"));
}

// Traced 28-bit layout: LBA low, mid and high bytes go to bytes 8, 10 and 12 (0x123456 gives 56,
// 34, 12). The count's low byte goes to byte 6 and the feature's low byte to byte 4. Byte 13 is
// the device byte ORed with 0x40.
void TestBuilders::ataPassThrough_data()
{
    QTest::addColumn<bool>("ext48");
    QTest::addColumn<uint>("command");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<qulonglong>("lba");
    QTest::addColumn<uint>("sectors");
    QTest::addColumn<int>("dataTo");
    QTest::addColumn<uint>("feature");
    QTest::addColumn<uint>("device");
    QTest::addColumn<int>("tLength");
    QTest::addColumn<QString>("expected");

    // From the device with t_length 0 gives byte 2 0x0E, and to the device gives 0x06 in the next
    // row, so the direction alone changes the 0x08 bit here.
    QTest::newRow("28-bit from device, t_length 0: byte 2 0x0E")
        << false << 0xECu << int(PIO_DATA_IN) << 0ULL << 1u << int(DATA_FROM_DEV) << 0u << 0u << 0
        << QString("85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00");
    QTest::newRow("28-bit to device: byte 2 0x06")
        << false << 0xCAu << int(UDMA_DATA_OUT) << 0x123456ULL << 8u << int(DATA_TO_DEV) << 0u << 0u
        << int(T_LENGTH_SECTORS) << QString("85 16 06 00 00 00 08 00 56 00 34 00 12 40 ca 00");
    QTest::newRow("DATA_NONE: byte 2 0x04 whatever t_length says")
        << false << 0xE7u << int(NON_DATA) << 0ULL << 0u << int(DATA_NONE) << 0u << 0u << int(T_LENGTH_STPSIU)
        << QString("85 06 04 00 00 00 00 00 00 00 00 00 00 40 e7 00");
    QTest::newRow("t_length names the feature field")
        << false << 0xECu << int(PIO_DATA_IN) << 0ULL << 1u << int(DATA_FROM_DEV) << 0u << 0u << int(T_LENGTH_FEATURE)
        << QString("85 08 0d 00 00 00 01 00 00 00 00 00 00 40 ec 00");
    QTest::newRow("vendor information sector: FD/D2 at 0x55B6, UDMA data-in")
        << false << 0xFDu << int(UDMA_DATA_IN) << 0x55B6ULL << 1u << int(DATA_FROM_DEV) << 0xD2u << 0u << 0
        << QString("85 14 0e 00 d2 00 01 00 b6 00 55 00 00 40 fd 00");
    // Device 0xA0 becomes e0 through the ORed 0x40, while the LBA nibble 0xA above bit 23 appears
    // nowhere, since only 24 LBA bits are placed.
    QTest::newRow("28-bit: LBA bits 27..24 not in the device byte")
        << false << 0xC8u << int(UDMA_DATA_IN) << 0x0ABCDEF1ULL << 2u << int(DATA_FROM_DEV) << 0u << 0xA0u << 0
        << QString("85 14 0e 00 00 00 02 00 f1 00 de 00 bc e0 c8 00");
    // 48-bit rows pair each field's high and low bytes. Feature 0xABCD fills bytes 3-4, count
    // 0x0102 bytes 5-6, and LBA 0x665544332211 bytes 7-12 as 44 11 55 22 66 33, the higher byte of
    // each pair first.
    QTest::newRow("48-bit layout") << true << 0x92u << int(PIO_DATA_OUT) << 0x665544332211ULL << 0x0102u
                                   << int(DATA_TO_DEV) << 0xABCDu << 0u << 0
                                   << QString("85 0b 06 ab cd 01 02 44 11 55 22 66 33 40 92 00");
    // Byte 1 differs from the 28-bit UDMA data-in rows only in its low bit (0x15 against 0x14),
    // which marks the 48-bit form.
    QTest::newRow("48-bit read DMA ext from device")
        << true << 0x25u << int(UDMA_DATA_IN) << 0x800ULL << 8u << int(DATA_FROM_DEV) << 0u << 0u
        << int(T_LENGTH_SECTORS) << QString("85 15 0e 00 00 00 08 00 00 00 08 00 00 40 25 00");
}

void TestBuilders::ataPassThrough()
{
    QFETCH(bool, ext48);
    QFETCH(uint, command);
    QFETCH(int, protocol);
    QFETCH(qulonglong, lba);
    QFETCH(uint, sectors);
    QFETCH(int, dataTo);
    QFETCH(uint, feature);
    QFETCH(uint, device);
    QFETCH(int, tLength);
    QFETCH(QString, expected);

    // The block starts zeroed because the 48-bit builder leaves byte 15 as it finds it (see
    // ata48KeepsCallerBytes), so the expected trailing 00 depends on this.
    unsigned char cdb[16] = {0};
    if (ext48) {
        init_scsi_ata_48(cdb, (unsigned char)command, ATA_PROTOCOL_TYPE(protocol), lba, sectors, dataTo,
                         (uint16_t)feature, (unsigned char)device, T_LENGTH(tLength));
    } else {
        init_scsi_ata_28(cdb, (unsigned char)command, ATA_PROTOCOL_TYPE(protocol), lba, sectors, dataTo,
                         (uint16_t)feature, (unsigned char)device, T_LENGTH(tLength));
    }
    QCOMPARE(testing::hexText(cdb, 16), expected);
}

// Starting from 0xFF in every byte, the 28-bit builder must rewrite all 16 bytes, giving the same
// block as the first pass-through row.
void TestBuilders::ata28ZeroesBlock()
{
    unsigned char cdb[16];
    memset(cdb, 0xFF, sizeof(cdb));
    init_scsi_ata_28(cdb, 0xEC, PIO_DATA_IN, 0, 1, DATA_FROM_DEV, 0, 0, T_LENGTH_NO_DATA);
    QCOMPARE(testing::hexText(cdb, 16), QString("85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00"));
}

// With 0x5A filler, the 48-bit builder writes bytes 0-14 and leaves byte 15 as 5a, so a caller
// that needs byte 15 zero must clear the block first.
void TestBuilders::ata48KeepsCallerBytes()
{
    unsigned char cdb[16];
    memset(cdb, 0x5A, sizeof(cdb));
    init_scsi_ata_48(cdb, 0x92, PIO_DATA_OUT, 0x665544332211ULL, 0x0102, DATA_TO_DEV, 0xABCD, 0, T_LENGTH_NO_DATA);
    QCOMPARE(testing::hexText(cdb, 16), QString("85 0b 06 ab cd 01 02 44 11 55 22 66 33 40 92 5a"));
}

// init_scsi_ata takes only command, LBA, count, device and feature, and looks up the width and
// protocol in the attribute table. The key is the command alone when the feature is 0, otherwise
// command and feature joined; for example, 0xB0 with feature 0xD0 gives key 0xB0D0.
void TestBuilders::tableDriven_data()
{
    QTest::addColumn<uint>("command");
    QTest::addColumn<qulonglong>("lba");
    QTest::addColumn<uint>("count");
    QTest::addColumn<uint>("device");
    QTest::addColumn<uint>("feature");
    QTest::addColumn<QString>("expected");

    // The SMART LBA 0xC24F00 lands as 00, 4f, c2 in bytes 8, 10 and 12, and device 0x40 stays 40
    // after the OR.
    QTest::newRow("SMART D0 with the signature: 28-bit PIO data-in")
        << 0xB0u << 0xC24F00ULL << 1u << 0x40u << 0xD0u << QString("85 08 0e 00 d0 00 01 00 00 00 4f 00 c2 40 b0 00");
    QTest::newRow("SMART D8 enable: non-data")
        << 0xB0u << 0xC24F00ULL << 0u << 0x40u << 0xD8u << QString("85 06 04 00 d8 00 00 00 00 00 4f 00 c2 40 b0 00");
    QTest::newRow("SMART D6 write log: PIO data-out")
        << 0xB0u << 0xC24F06ULL << 1u << 0x40u << 0xD6u << QString("85 0a 06 00 d6 00 01 00 06 00 4f 00 c2 40 b0 00");
    QTest::newRow("IDENTIFY DEVICE, feature 0: key is the command")
        << 0xECu << 0ULL << 1u << 0u << 0u << QString("85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00");
    // 0x27 has two table entries and the first, 48-bit PIO data-in, decides: byte 1 is 0x09 and
    // the LBA takes the interleaved 48-bit layout.
    QTest::newRow("0x27: first entry, 48-bit PIO data-in")
        << 0x27u << 0x665544332211ULL << 0x0102u << 0u << 0u
        << QString("85 09 0e 00 00 01 02 44 11 55 22 66 33 40 27 00");
    QTest::newRow("DOWNLOAD MICROCODE 0x92: 28-bit PIO data-out")
        << 0x92u << 0x0304ULL << 2u << 0u << 0u << QString("85 0a 06 00 00 00 02 00 04 00 03 00 00 40 92 00");
    QTest::newRow("FLUSH CACHE 0xE7: non-data")
        << 0xE7u << 0ULL << 0u << 0u << 0u << QString("85 06 04 00 00 00 00 00 00 00 00 00 00 40 e7 00");
    QTest::newRow("READ DMA EXT 0x25: 48-bit UDMA data-in")
        << 0x25u << 0x800ULL << 8u << 0u << 0u << QString("85 15 0e 00 00 00 08 00 00 00 08 00 00 40 25 00");
    QTest::newRow("WRITE DMA 0xCA: 28-bit UDMA data-out")
        << 0xCAu << 0x10ULL << 8u << 0u << 0u << QString("85 16 06 00 00 00 08 00 10 00 00 00 00 40 ca 00");
}

void TestBuilders::tableDriven()
{
    QFETCH(uint, command);
    QFETCH(qulonglong, lba);
    QFETCH(uint, count);
    QFETCH(uint, device);
    QFETCH(uint, feature);
    QFETCH(QString, expected);

    unsigned char cdb[16] = {0};
    // A return of 0 means the key was found and the block was written.
    QCOMPARE(init_scsi_ata(cdb, (unsigned char)command, lba, count, (unsigned char)device, (uint16_t)feature), 0);
    QCOMPARE(testing::hexText(cdb, 16), expected);
}

void TestBuilders::tableDrivenUnknownKey_data()
{
    QTest::addColumn<uint>("command");
    QTest::addColumn<uint>("feature");

    QTest::newRow("SMART subcommand not in the table") << 0xB0u << 0x77u;
    QTest::newRow("vendor command 0xFD") << 0xFDu << 0u;
    // 0xEF itself is listed, but a non-zero feature turns the key into 0xEF02, which is not.
    QTest::newRow("SET FEATURES with a feature: key includes it") << 0xEFu << 0x02u;
}

void TestBuilders::tableDrivenUnknownKey()
{
    QFETCH(uint, command);
    QFETCH(uint, feature);

    unsigned char cdb[16];
    memset(cdb, 0xA5, sizeof(cdb));
    // An unknown key returns 46 and writes nothing, so the block keeps all of its 0xA5 filler.
    QCOMPARE(init_scsi_ata(cdb, (unsigned char)command, 0xC24F00, 1, 0x40, (uint16_t)feature), 46);
    QCOMPARE(testing::hexText(cdb, 16), QString("a5 a5 a5 a5 a5 a5 a5 a5 a5 a5 a5 a5 a5 a5 a5 a5"));
}

// init_scsi_ata_protocol builds the block from a SCSI_ATA_PROTOCOL_S record and picks the 28- or
// 48-bit layout by record.bit. The device stays 0, so byte 13 reads 40.
void TestBuilders::fromProtocolRecord_data()
{
    QTest::addColumn<int>("bit");
    QTest::addColumn<uint>("command");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<qulonglong>("lba");
    QTest::addColumn<uint>("sectors");
    QTest::addColumn<uint>("features");
    QTest::addColumn<int>("dataTo");
    QTest::addColumn<QString>("expected");

    QTest::newRow("vendor information sector, 28-bit")
        << int(ATA_COMMAND_28_BIT) << 0xFDu << int(UDMA_DATA_IN) << 0x55B6ULL << 1u << 0xD2u << int(DATA_FROM_DEV)
        << QString("85 14 0e 00 d2 00 01 00 b6 00 55 00 00 40 fd 00");
    // 48-bit trace: features 0x0E fill bytes 3-4 as 00 0e, sectors 0x0100 fill bytes 5-6 as 01 00,
    // and LBA 0x0200 puts 02 in byte 10.
    QTest::newRow("DOWNLOAD MICROCODE piece, 48-bit PIO data-out")
        << int(ATA_COMMAND_48_BIT) << 0x92u << int(PIO_DATA_OUT) << 0x0200ULL << 0x0100u << 0x0Eu << int(DATA_TO_DEV)
        << QString("85 0b 06 00 0e 01 00 00 00 00 02 00 00 40 92 00");
}

void TestBuilders::fromProtocolRecord()
{
    QFETCH(int, bit);
    QFETCH(uint, command);
    QFETCH(int, protocol);
    QFETCH(qulonglong, lba);
    QFETCH(uint, sectors);
    QFETCH(uint, features);
    QFETCH(int, dataTo);
    QFETCH(QString, expected);

    SCSI_ATA_PROTOCOL_S record;
    // Zeroing the record leaves every field not set below, such as the device byte, at 0.
    memset(&record, 0, sizeof(record));
    record.bit = ATA_COMMAND_BIT_LEN(bit);
    record.ata_command = (unsigned char)command;
    record.protocol = ATA_PROTOCOL_TYPE(protocol);
    record.lba = lba;
    record.sectors = sectors;
    record.features = (uint16_t)features;
    record.t_length = T_LENGTH_NO_DATA;

    // The whole block is cleared first, for the 48-bit form too.
    unsigned char cdb[16];
    memset(cdb, 0xFF, sizeof(cdb));
    // The size passed is the block length the builder may write; a return of 0 means success.
    QCOMPARE(init_scsi_ata_protocol(cdb, sizeof(cdb), dataTo, &record), 0);
    QCOMPARE(testing::hexText(cdb, 16), expected);
}

QTEST_APPLESS_MAIN(TestBuilders)
#include "tst_builders.moc"
