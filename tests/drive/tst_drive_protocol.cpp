// The protocol library's identify, SMART list and vendor routines against a
// simulated drive. No service method calls them, so a small program runs
// them under the drive's preload (the same SG_IO seam the service uses), and
// the drive's command log shows what they sent. The SMART parsers are pure
// and are called here directly.
#include "bytes.h"
#include "machine.h"
#include "result_codes.h"
#include "testbed_environment.h"

#include "failure_injection.h"
#include "smart_list.h"
#include "smart_pages.h"

#include <QProcess>
#include <QtTest>

using simdrive::CommandRecord;
using simdrive::SgDirection;

namespace {

// READ DMA / WRITE DMA (28-bit, UDMA) of one block at the knock and transfer addresses.
const char kKnock1[] = "85 14 0e 00 00 00 01 00 1d 00 6a 00 00 40 c8 00";
// The three knocks differ only in their address bytes; the order kKnock1, kKnock2, kKnock3 is the
// order the vendor sequence must send them, and the rows below compare the logs against that
// order.
const char kKnock2[] = "85 14 0e 00 00 00 01 00 37 00 4c 00 00 40 c8 00";
const char kKnock3[] = "85 14 0e 00 00 00 01 00 93 00 2d 00 00 40 c8 00";
// kArgsWrite is the write that the "argument write" row rejects with "ata:CA@7B05". The "ATA, data
// write" row expects that same CDB again as its data step, because the arguments and the data both
// go to 7B05h.
const char kArgsWrite[] = "85 16 06 00 00 00 01 00 05 00 7b 00 00 40 ca 00";
// kSmartEnable is sent before every SMART list read. The "enable rejected" row rejects it with
// "ata:B0/D8", so the read never follows.
const char kSmartEnable[] = "85 06 04 00 d8 00 00 00 00 00 4f 00 c2 40 b0 00";

// These match the "0xA5" and "0x5A" arguments given to the probe. The argument sector is filled
// with kArgsFill and written data with kDataFill, and the digests in vendorKnockSequence are
// computed from them.
const char kArgsFill = char(0xA5);
const char kDataFill = char(0x5A);

// Only lines with an '=' after at least one character are kept. The value is everything after the
// first '=', so "data=ab=cd" gives "ab=cd". A repeated key keeps its last value, because
// QMap::insert replaces it.
QMap<QString, QString> parseOutput(const QByteArray& output)
{
    QMap<QString, QString> values;
    for (const QByteArray& line : output.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromLatin1(line.left(equals)), QString::fromLatin1(line.mid(equals + 1)));
    }
    return values;
}

// The hex texts keep the log's order and count, so comparing two lists checks which commands were
// sent, in what order and how many.
QStringList cdbsOf(const std::vector<CommandRecord>& log)
{
    QStringList cdbs;
    for (const CommandRecord& r : log)
        cdbs << testing::hexText(r.cdb);
    return cdbs;
}

// A sector whose 30 items carry ids 1..30 (and a recognisable byte), except
// the slots listed, which stay empty (id 0).
QByteArray smartSector(const QList<int>& emptySlots)
{
    QByteArray sector(512, '\0');
    // Slot k takes bytes 2+12k to 13+12k, so the 30 slots end at byte 361. For example, with
    // emptySlots {5}, bytes 62 to 73 stay zero and id 6 is missing.
    for (int k = 0; k < 30; ++k) {
        if (emptySlots.contains(k))
            continue;
        sector[2 + 12 * k] = char(k + 1);
        sector[2 + 12 * k + 11] = char(0xE0 + k);
    }
    return sector;
}

// idsOf reads each node's first 12 bytes as its item, so the item must sit at the start of the
// node. An empty (null) list gives no ids.
template <typename List>
QList<int> idsOf(List* list, const QByteArray& sector)
{
    QList<int> ids;
    for (List* node = list; node; node = node->next) {
        const unsigned char* item = reinterpret_cast<const unsigned char*>(node);
        // The id picks the slot to compare against (id n is slot n-1), which holds only for
        // sectors built by smartSector.
        ids << item[0];
        // the whole 12-byte item is a copy of its slot
        if (QByteArray(reinterpret_cast<const char*>(item), 12) != sector.mid(2 + 12 * (item[0] - 1), 12))
            ids << -1;
    }
    return ids;
}

} // namespace

// The Machine holds only simulated drives here: no service is started. Each probe process reaches
// sda through the testbed environment.
class DriveProtocolTest : public QObject
{
    Q_OBJECT

    // Drives only: the probe takes the service's place.
    testing::Machine m_machine;
    // m_sda is set once in initTestCase and used by every test after it.
    simdrive::SimDrive* m_sda = nullptr;

    // The probe runs with the testbed environment, so its device I/O reaches the simulated drive
    // and shows up in m_sda's command log. If it takes longer than 30 s, it is killed and the map
    // holds only "probe", so every "status" comparison fails. The exit code is added under "exit"
    // after parsing, replacing any "exit" line the probe printed.
    QMap<QString, QString> probe(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(
            simdrive::testbedEnvironment(m_machine.testbed(), QProcessEnvironment::systemEnvironment()));
        process.start(QStringLiteral(PROTOCOL_PROBE_PATH), arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return {{QStringLiteral("probe"), QStringLiteral("timed out")}};
        }
        QMap<QString, QString> values = parseOutput(process.readAllStandardOutput());
        values.insert(QStringLiteral("exit"), QString::number(process.exitCode()));
        return values;
    }

    // The injection stays on sda until init clears it. Within one test function, it therefore
    // covers every probe that function runs.
    void reject(const char* matcher)
    {
        simdrive::Injection injection;
        QVERIFY(simdrive::parseInjection(simdrive::InjectionKind::Reject, matcher, &injection));
        m_sda->addInjection(injection);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_machine.addDriveFile("sda", "healthy.drive"), qPrintable(m_machine.error()));
        m_sda = m_machine.drive("sda");
    }

    // This runs before each test function and each data row, so every log holds only that row's
    // commands and no injection carries over.
    void init()
    {
        m_sda->clearInjections();
        m_sda->clearCommandLog();
    }

    // Three knock reads, the argument sectors written and the data moved at
    // 7B05h, all with the longer of the two timeouts (30 s).
    void vendorKnockSequence_data()
    {
        // For rw, 1 means the data step reads and 0 means it writes. In the "ATA, data read" row,
        // dataSectors 2 shows up as the count 02 in the final CDB.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("rw");
        QTest::addColumn<int>("dataSectors");
        QTest::addColumn<QStringList>("cdbs");
        const QStringList knocks{kKnock1, kKnock2, kKnock3, kArgsWrite};
        QTest::newRow("ATA, data read") << 0 << 1 << 2
                                        << knocks + QStringList{"85 14 0e 00 00 00 02 00 05 00 7b 00 00 40 c8 00"};
        QTest::newRow("ATA, data write") << 0 << 0 << 1
                                         << knocks + QStringList{"85 16 06 00 00 00 01 00 05 00 7b 00 00 40 ca 00"};
        // READ(10) and WRITE(10) carry the same four addresses as the ATA rows, and the data step
        // follows the argument write at 7B05h.
        QTest::newRow("SCSI, data read") << 1 << 1 << 1
                                         << QStringList{
                                                "28 00 00 00 6a 1d 00 00 01 00", "28 00 00 00 4c 37 00 00 01 00",
                                                "28 00 00 00 2d 93 00 00 01 00", "2a 00 00 00 7b 05 00 00 01 00",
                                                "28 00 00 00 7b 05 00 00 01 00"};
    }

    void vendorKnockSequence()
    {
        QFETCH(int, protocol);
        QFETCH(int, rw);
        QFETCH(int, dataSectors);
        QFETCH(QStringList, cdbs);
        const QMap<QString, QString> out = probe({"vendor", "/dev/sda", QString::number(protocol), QString::number(rw),
                                                  "1", QString::number(dataSectors), "0xA5", "0x5A"});
        QCOMPARE(out.value("status"), QString::number(PROTOCOL_OK));

        const std::vector<CommandRecord> log = m_sda->commandLog();
        // A failing QCOMPARE returns from the test function. Once the CDB list matches, the log is
        // known to have the five records that the indexing below uses.
        QCOMPARE(cdbsOf(log), cdbs);
        for (const CommandRecord& r : log)
            QCOMPARE(r.timeoutMs, 30000u);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(int(log[i].direction), int(SgDirection::FromDevice));
            QCOMPARE(log[i].length, size_t(512));
        }
        QCOMPARE(int(log[3].direction), int(SgDirection::ToDevice));
        QCOMPARE(QString::fromStdString(log[3].digest), testing::sha256Of(QByteArray(512, kArgsFill)));

        const CommandRecord& data = log[4];
        QCOMPARE(data.length, size_t(512 * dataSectors));
        // With dataSectors 2, expected is 1024 bytes: 512 of 0xA5 read back from 7B05h, then 512
        // zeros. The probe's "data" output and the digest of the data read must both equal it.
        if (rw) {
            // The arguments were just written to 7B05h; the next block is blank.
            QByteArray expected(512, kArgsFill);
            expected += QByteArray(512 * (dataSectors - 1), '\0');
            QCOMPARE(int(data.direction), int(SgDirection::FromDevice));
            QCOMPARE(QByteArray::fromHex(out.value("data").toLatin1()), expected);
            QCOMPARE(QString::fromStdString(data.digest), testing::sha256Of(expected));
        } else {
            QCOMPARE(int(data.direction), int(SgDirection::ToDevice));
            QCOMPARE(QString::fromStdString(data.digest), testing::sha256Of(QByteArray(512 * dataSectors, kDataFill)));
        }
    }

    // The sequence stops at the first step that fails; nothing after it is sent.
    void vendorStopsAtTheFailingStep_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("dataSectors");
        QTest::addColumn<QString>("reject");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("cdbs");
        // The reject matchers name a command and an address. Each row's log ends at the rejected
        // command, which is still recorded as sent.
        QTest::newRow("second knock") << 0 << 1 << "ata:C8@4C37" << int(PROTOCOL_ERR_VENDOR_KNOCK)
                                      << QStringList{kKnock1, kKnock2};
        QTest::newRow("argument write") << 0 << 1 << "ata:CA@7B05" << int(PROTOCOL_ERR_VENDOR_ARGS_WRITE)
                                        << QStringList{kKnock1, kKnock2, kKnock3, kArgsWrite};
        QTest::newRow("data read") << 0 << 1 << "ata:C8@7B05" << int(PROTOCOL_ERR_VENDOR_DATA_READ)
                                   << QStringList{kKnock1, kKnock2, kKnock3, kArgsWrite,
                                                  "85 14 0e 00 00 00 01 00 05 00 7b 00 00 40 c8 00"};
        // A 28-bit count of 0 would ask the drive for 256 blocks.
        QTest::newRow("no data sectors") << 0 << 0 << "" << int(PROTOCOL_ERR_VENDOR_DATA_READ)
                                         << QStringList{kKnock1, kKnock2, kKnock3, kArgsWrite};
        // Protocol 2 is refused before anything reaches the drive.
        QTest::newRow("no protocol") << 2 << 1 << "" << int(PROTOCOL_ERR_NOT_SUPPORTED) << QStringList();
    }

    void vendorStopsAtTheFailingStep()
    {
        QFETCH(int, protocol);
        QFETCH(int, dataSectors);
        QFETCH(QString, reject);
        QFETCH(int, status);
        QFETCH(QStringList, cdbs);
        if (!reject.isEmpty())
            this->reject(reject.toLatin1().constData());
        // A knock failure, an argument write failure and a data step failure each have their own
        // status, so the status alone shows where the sequence stopped.
        const QMap<QString, QString> out = probe(
            {"vendor", "/dev/sda", QString::number(protocol), "1", "1", QString::number(dataSectors), "0xA5", "0x5A"});
        QCOMPARE(out.value("status"), QString::number(status));
        QCOMPARE(cdbsOf(m_sda->commandLog()), cdbs);
    }

    // WRITE LOG EXT and READ LOG EXT of two pages at log 80h, page 1: always
    // the SCSI/ATA form, whatever protocol the caller named.
    void logPagesWrittenAndReadBack()
    {
        // The arguments are protocol 1, direction (0 write, 1 read), 0x0180 for log 80h page 1,
        // the length, and the fill byte. Reading back 1024 bytes of 0x3C shows that the simulated
        // drive kept the written pages.
        const QMap<QString, QString> written = probe({"logpage", "/dev/sda", "1", "0", "0x0180", "1024", "0x3C"});
        QCOMPARE(written.value("status"), QString::number(PROTOCOL_OK));
        QCOMPARE(written.value("ptl"), QStringLiteral("0"));
        const QMap<QString, QString> read = probe({"logpage", "/dev/sda", "1", "1", "0x0180", "1024", "0"});
        QCOMPARE(read.value("status"), QString::number(PROTOCOL_OK));
        QCOMPARE(read.value("ptl"), QStringLiteral("0"));
        QCOMPARE(QByteArray::fromHex(read.value("data").toLatin1()), QByteArray(1024, char(0x3C)));

        const std::vector<CommandRecord> log = m_sda->commandLog();
        QCOMPARE(cdbsOf(log),
                 (QStringList{"85 0b 06 00 00 00 02 00 80 00 01 00 00 40 3f 00",
                              "85 09 0e 00 00 00 02 00 80 00 01 00 00 40 2f 00"}));
        QCOMPARE(int(log[0].direction), int(SgDirection::ToDevice));
        QCOMPARE(int(log[1].direction), int(SgDirection::FromDevice));
        // Both records carry the same digest, so the read transferred exactly the bytes the write
        // stored. Both use 15000 ms, not the 30000 ms of the vendor sequence.
        for (const CommandRecord& r : log) {
            QCOMPARE(r.length, size_t(1024));
            QCOMPARE(r.timeoutMs, 15000u);
            QCOMPARE(QString::fromStdString(r.digest), testing::sha256Of(QByteArray(1024, char(0x3C))));
        }
    }

    // Only whole sectors fit the count field; anything else is refused unsent.
    void logPageLengthsThatDoNotFit_data()
    {
        // Each length here is either zero or not a multiple of 512.
        QTest::addColumn<QString>("length");
        QTest::newRow("empty") << "0";
        QTest::newRow("part of a sector") << "100";
        QTest::newRow("sector and a byte") << "513";
    }

    void logPageLengthsThatDoNotFit()
    {
        QFETCH(QString, length);
        const QMap<QString, QString> out = probe({"logpage", "/dev/sda", "0", "0", "0x0180", length, "0x3C"});
        QCOMPARE(out.value("status"), QString::number(PROTOCOL_ERR_BUFFER_SIZE));
        // The empty log shows the length is checked before any command is built.
        QVERIFY(m_sda->commandLog().empty());
    }

    // A slice of the sector, optionally with the bytes of each word exchanged
    // (ATA text reads in order then).
    void identifySlices_data()
    {
        // The arguments are protocol, byte offset, byte length and reversal. Offset 20 is word 10
        // (the serial) and offset 54 is word 27 (the model).
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("reversal");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected"); // empty: the drive's whole sector
        QTest::addColumn<QString>("cdb");
        const QString one = QStringLiteral("85 08 0e 00 00 00 01 00 00 00 00 00 00 00 ec 00");
        QTest::newRow("whole sector") << 0 << 0 << 512 << 0 << int(PROTOCOL_OK) << QByteArray() << one;
        // The SCSI CDB differs from the ATA one only in the count byte.
        QTest::newRow("whole sector, SCSI") << 1 << 0 << 512 << 0 << int(PROTOCOL_OK) << QByteArray()
                                            << "85 08 0e 00 00 00 00 00 00 00 00 00 00 00 ec 00";
        QTest::newRow("serial, swapped") << 0 << 20 << 20 << 1 << int(PROTOCOL_OK) << QByteArray("VLT5120A00001234    ")
                                         << one;
        // Without the exchange, "VLT5" comes back as "LV5T", each word's two bytes in the order
        // the drive stores them.
        QTest::newRow("serial, as sent") << 0 << 20 << 4 << 0 << int(PROTOCOL_OK) << QByteArray("LV5T") << one;
        // With 7 bytes, the exchange still covers the fourth word, and only its first byte is
        // kept: "VELTA S".
        QTest::newRow("odd length") << 0 << 54 << 7 << 1 << int(PROTOCOL_OK) << QByteArray("VELTA S") << one;
        // 510 + 4 = 514 runs past the 512-byte sector. The call is refused unsent and the caller's
        // 4 bytes come back zero.
        QTest::newRow("past the sector") << 0 << 510 << 4 << 0 << int(PROTOCOL_ERR_BUFFER_SIZE) << QByteArray(4, '\0')
                                         << QString();
        QTest::newRow("no protocol") << 2 << 0 << 512 << 0 << int(PROTOCOL_ERR_NOT_SUPPORTED) << QByteArray(512, '\0')
                                     << QString();
    }

    void identifySlices()
    {
        QFETCH(int, protocol);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(int, reversal);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        QFETCH(QString, cdb);
        const QMap<QString, QString> out =
            probe({"identify", "/dev/sda", QString::number(protocol), QString::number(offset), QString::number(length),
                   QString::number(reversal)});
        QCOMPARE(out.value("status"), QString::number(status));
        // An empty expected means the whole IDENTIFY sector, taken from the drive model rather
        // than copied into the table.
        if (expected.isEmpty())
            expected = testing::toByteArray(m_sda->identifyData());
        QCOMPARE(QByteArray::fromHex(out.value("data").toLatin1()), expected);
        // An empty cdb column means no command at all may be sent.
        QCOMPARE(cdbsOf(m_sda->commandLog()), cdb.isEmpty() ? QStringList() : QStringList{cdb});
    }

    // The lists hold the sector's non-empty items, whole and in order.
    void smartLists_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("readCdb");
        // The page value appears in the read's CDB, which is how the two rows are told apart in
        // the log.
        QTest::newRow("attributes") << "d0"
                                    << "85 08 0e 00 d0 00 01 00 00 00 4f 00 c2 40 b0 00";
        QTest::newRow("thresholds") << "d1"
                                    << "85 08 0e 00 d1 00 01 00 00 00 4f 00 c2 40 b0 00";
    }

    void smartLists()
    {
        QFETCH(QString, page);
        QFETCH(QString, readCdb);
        const QMap<QString, QString> out = probe({"smart", "/dev/sda", "0", page});
        QCOMPARE(out.value("status"), QString::number(PROTOCOL_OK));
        const simdrive::DriveDescription d = m_sda->description();
        // The page is rebuilt from the drive's description. Every slot with a non-zero id becomes
        // 24 hex digits, in slot order, to match the probe's comma-separated "items".
        const QByteArray sector =
            testing::toByteArray(page == QLatin1String("d0") ? simdrive::buildSmartDataPage(d.attributes)
                                                             : simdrive::buildSmartThresholdPage(d.thresholds));
        QStringList expected;
        for (int k = 0; k < 30; ++k) {
            if (sector.at(2 + 12 * k) != 0)
                expected << QString::fromLatin1(sector.mid(2 + 12 * k, 12).toHex());
        }
        // healthy.drive gives seven non-empty items on both pages. This guards against an expected
        // list that is empty or wrong.
        QCOMPARE(expected.size(), 7);
        QCOMPARE(out.value("items").split(QLatin1Char(',')), expected);
        QCOMPARE(cdbsOf(m_sda->commandLog()), (QStringList{kSmartEnable, readCdb}));
    }

    // A failing step or a missing SMART operation leaves the caller's list alone.
    void smartListFailures_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("reject");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("cdbs");
        // With enable rejected, only the enable is logged. Under SCSI, nothing is sent at all.
        QTest::newRow("enable rejected") << 0 << "ata:B0/D8" << int(PROTOCOL_ERR_COMMAND) << QStringList{kSmartEnable};
        QTest::newRow("SCSI") << 1 << "" << int(PROTOCOL_ERR_NOT_SUPPORTED) << QStringList();
    }

    void smartListFailures()
    {
        QFETCH(int, protocol);
        QFETCH(QString, reject);
        QFETCH(int, status);
        QFETCH(QStringList, cdbs);
        if (!reject.isEmpty())
            this->reject(reject.toLatin1().constData());
        // The log is cleared between the two pages, so each page's commands are checked alone. The
        // injection set by reject stays in force for both.
        for (const char* page : {"d0", "d1"}) {
            m_sda->clearCommandLog();
            const QMap<QString, QString> out = probe({"smart", "/dev/sda", QString::number(protocol), page});
            QCOMPARE(out.value("status"), QString::number(status));
            QCOMPARE(out.value("list"), QStringLiteral("unchanged"));
            QCOMPARE(cdbsOf(m_sda->commandLog()), cdbs);
        }
    }

    // Items are read from the first length bytes only (at most 30), empty
    // slots are skipped, and too short a buffer gives no list at all.
    void parseSmartLengths_data()
    {
        // A length covers slot k only when 14 + 12k ≤ length. So 100 bytes cover slots 0 to 7 (2 +
        // 96 = 98), which gives ids 1 to 8 without 6, and 13 bytes cover none. Lengths past the
        // items, and negative ones, still give all 30 slots.
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("ids");
        QList<int> all;
        for (int id = 1; id <= 30; ++id) {
            if (id != 6)
                all << id;
        }
        QTest::newRow("full sector") << 512 << all;
        QTest::newRow("past the items") << 600 << all;
        QTest::newRow("negative") << -1 << all;
        QTest::newRow("100 bytes: 8 slots") << 100 << QList<int>{1, 2, 3, 4, 5, 7, 8};
        QTest::newRow("one slot") << 14 << QList<int>{1};
        QTest::newRow("less than a slot") << 13 << QList<int>();
        QTest::newRow("one byte") << 1 << QList<int>();
        QTest::newRow("nothing") << 0 << QList<int>();
    }

    void parseSmartLengths()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, ids);
        // Slot 5 stays empty, so every row also checks that id 6 is skipped.
        const QByteArray sector = smartSector({5});
        SMART_D0_LIST* d0 = parse_smart_d0(sector.constData(), length);
        SMART_D1_LIST* d1 = parse_smart_d1(sector.constData(), length);
        const QList<int> d0Ids = idsOf(d0, sector);
        const QList<int> d1Ids = idsOf(d1, sector);
        // Both lists are freed before the comparisons. A failing QCOMPARE returns early, and
        // freeing first means no list is left allocated.
        free_smart_d0_list(d0);
        free_smart_d1_list(d1);
        QCOMPARE(d0Ids, ids);
        QCOMPARE(d1Ids, ids);
    }

    void parseSmartOfAnEmptySectorIsNull()
    {
        // With every id zero, no item qualifies, and both parsers return null instead of an empty
        // node.
        const QByteArray sector(512, '\0');
        QVERIFY(parse_smart_d0(sector.constData(), 512) == nullptr);
        QVERIFY(parse_smart_d1(sector.constData(), 512) == nullptr);
    }
};

// QTEST_GUILESS_MAIN sets up a QCoreApplication, which is enough for QProcess and the test data
// tables.
QTEST_GUILESS_MAIN(DriveProtocolTest)
#include "tst_drive_protocol.moc"
