// Operations of the two protocols, the registry and the SG_IO transport.
// The executable is linked with --wrap=ioctl, so the library's SG_IO
// requests reach __wrap_ioctl below, which records them and answers as a
// drive would; expected blocks are literal bytes.
#include "command_blocks.h"
#include "linux/linux_common.h"

#include "bytes.h"
#include "result_codes.h"

#include <QtTest>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Holds the sg_io_hdr fields the library filled for one SG_IO request. The command block bytes are
// copied, while the data and sense pointers are kept as addresses so tests can check that they are
// the caller's own buffers.
struct SgRequest {
    QByteArray cdb;
    int interface_id = 0;
    int dxfer_direction = 0;
    unsigned int dxfer_len = 0;
    void* dxferp = nullptr;
    unsigned int timeout = 0;
    int mx_sb_len = 0;
    void* sbp = nullptr;
};

// How the stand-in drive answers the next requests.
struct SgReply {
    int fail_errno = 0; // non-zero: the request itself fails with this errno
    unsigned char status = 0;
    unsigned char masked_status = 0;
    unsigned char msg_status = 0;
    unsigned short host_status = 0;
    unsigned short driver_status = 0;
    // Sense bytes handed back; at most mx_sb_len of them are copied into the request's sense area.
    QByteArray sense;
};

// One entry per SG_IO request, in call order. init() clears it and g_reply before each test
// function, so counts are per test.
QVector<SgRequest> g_requests;
SgReply g_reply;

const int kFakeHandle = 77; // never a real descriptor: every SG_IO is answered here

} // namespace

// With the linker's --wrap=ioctl, __real_ioctl names the system's own ioctl, so requests other
// than SG_IO still reach the system.
extern "C" int __real_ioctl(int fd, unsigned long request, ...);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    // The single variadic argument is read as a pointer and, for requests other than SG_IO, passed
    // on unchanged to the real ioctl.
    void* arg = va_arg(args, void*);
    va_end(args);
    if (request != SG_IO) {
        return __real_ioctl(fd, request, arg);
    }

    sg_io_hdr_t* io = static_cast<sg_io_hdr_t*>(arg);
    SgRequest seen;
    // The block is copied at once because the caller's array may be a local that is gone by the
    // time the test inspects it.
    seen.cdb = QByteArray(reinterpret_cast<const char*>(io->cmdp), io->cmd_len);
    seen.interface_id = io->interface_id;
    seen.dxfer_direction = io->dxfer_direction;
    seen.dxfer_len = io->dxfer_len;
    seen.dxferp = io->dxferp;
    seen.timeout = io->timeout;
    seen.mx_sb_len = io->mx_sb_len;
    seen.sbp = io->sbp;
    g_requests.append(seen);

    // A failing reply still records the request, then returns -1 with errno set and leaves every
    // status field as the caller had it, as a failed ioctl does.
    if (g_reply.fail_errno != 0) {
        errno = g_reply.fail_errno;
        return -1;
    }
    io->status = g_reply.status;
    io->masked_status = g_reply.masked_status;
    io->msg_status = g_reply.msg_status;
    io->host_status = g_reply.host_status;
    io->driver_status = g_reply.driver_status;
    // Sense is clipped to the area the request offered. An 8-byte reply into a 64-byte area writes
    // 8 bytes and sets sb_len_wr to 8; an empty reply writes nothing and reports 0.
    const int sense_len = qMin(int(io->mx_sb_len), g_reply.sense.size());
    if (sense_len > 0) {
        memcpy(io->sbp, g_reply.sense.constData(), sense_len);
    }
    io->sb_len_wr = (unsigned char)sense_len;
    return 0;
}

class TestOperations : public QObject
{
    Q_OBJECT

private:
    // Reset by init() before each test function. The 4096-byte buffer holds 8 sectors of 512,
    // which is why 9 sectors fail the size checks.
    PROTOCOL_CMD_S cmd;
    char buffer[4096];

    PPROTOCOL_FUNC_S scsi() { return get_protocol_func(SELECT_SCSI_TYPE); }
    static PROTOCOL_OPERATION operationNamed(PPROTOCOL_FUNC_S func, const QString& name);
    PPROTOCOL_FUNC_S scsi_ata() { return get_protocol_func(SELECT_SCSI_ATA_TYPE); }
    // Sets only the sector count and direction; the LBA and other rw fields keep whatever init()
    // or the test left in them.
    void fill_rw(uint32_t sectors, unsigned char data_to);

private slots:
    // Must stay first: it checks lookups made before anything is registered.
    void registryFirstCall();
    void registryOrder();

    void init();

    void transportInvalidHandle();
    void transportRequest();
    void transportStatus_data();
    void transportStatus();
    void transportSense();

    void handleZero_data();
    void handleZero();
    void rwSizeCheck_data();
    void rwSizeCheck();
    void identifySizeCheck_data();
    void identifySizeCheck();

    void failedRequestCarriesErrno_data();
    void failedRequestCarriesErrno();
    void identifyBlock_data();
    void identifyBlock();
    void unsupportedOperation_data();
    void unsupportedOperation();
    void sendCdb_data();
    void sendCdb();

    void scsiReadWrite_data();
    void scsiReadWrite();
    void scsiSendProtocol();
    void scsiSendAtaFormIsRefused();

    void ataReadWrite_data();
    void ataReadWrite();
    void ataIdentifyCountsBlocks();
    void ataSmart_data();
    void ataSmart();
    void ataSmartUnknownFeature();
    void ataDownload_data();
    void ataDownload();
    void ataSendProtocol();
};

// sg_list is the registry head and stays null until the first lookup registers the protocols. Each
// case forks, so its child makes the first lookup on an empty registry and reports by exit code.
// _exit skips the test framework's exit handlers in the child.
void TestOperations::registryFirstCall()
{
    QVERIFY2(sg_list.next == nullptr, "this test must run before any protocol lookup");

    // Each lookup runs in a fresh child so that it is the very first call.
    const struct {
        SELECT_PROTOCOL_TYPE type;
        bool found;
    } cases[] = {
        {SELECT_SCSI_ATA_TYPE, true}, {SELECT_SCSI_TYPE, true}, {SELECT_ATA_TYPE, false}, {SELECT_NVME_TYEP, false}};
    for (const auto& c : cases) {
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            PPROTOCOL_FUNC_S func = get_protocol_func(c.type);
            // A found protocol must also carry the requested type in ptl, and an unsupported type
            // must give null.
            const bool ok = c.found ? (func != nullptr && func->ptl == c.type) : func == nullptr;
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 qPrintable(QString("first lookup of type %1").arg(int(c.type))));
    }
}

void TestOperations::registryOrder()
{
    PPROTOCOL_FUNC_S plain = get_protocol_func(SELECT_SCSI_TYPE);
    PPROTOCOL_FUNC_S pass_through = get_protocol_func(SELECT_SCSI_ATA_TYPE);
    QVERIFY(plain != nullptr);
    QVERIFY(pass_through != nullptr);
    // These ptl values fix SELECT_SCSI_TYPE at 1 and SELECT_SCSI_ATA_TYPE at 0, which the row
    // names in handleZero_data rely on.
    QCOMPARE(int(plain->ptl), 1);
    QCOMPARE(int(pass_through->ptl), 0);
    QVERIFY(get_protocol_func(SELECT_ATA_TYPE) == nullptr);
    QVERIFY(get_protocol_func(SELECT_NVME_TYEP) == nullptr);

    // scsi_ata is registered first and scsi pushed in front of it; later
    // lookups register nothing more.
    QVERIFY(sg_list.next == &plain->list);
    QVERIFY(plain->list.next == &pass_through->list);
    QVERIFY(pass_through->list.next == nullptr);
    // A repeated lookup returns the same record and leaves the end of the chain unchanged, so
    // registration happens once per process.
    QVERIFY(get_protocol_func(SELECT_SCSI_TYPE) == plain);
    QVERIFY(pass_through->list.next == nullptr);
}

// Runs before every test function. Replies succeed with no sense, recorded requests are dropped,
// and cmd points at the fake handle with a 4096-byte buffer and a 7-second timeout, which requests
// show as 7000 ms.
void TestOperations::init()
{
    g_requests.clear();
    g_reply = SgReply();
    memset(&cmd, 0, sizeof(cmd));
    memset(buffer, 0, sizeof(buffer));
    cmd.handle = kFakeHandle;
    cmd.buffer = buffer;
    cmd.buffer_len = sizeof(buffer);
    cmd.timeout = 7;
}

// Returns the named operation pointer from the protocol's table. An unknown name makes
// QHash::value return a null pointer, so callers must pass one of the seven listed names.
PROTOCOL_OPERATION TestOperations::operationNamed(PPROTOCOL_FUNC_S func, const QString& name)
{
    const QHash<QString, PROTOCOL_OPERATION> operations = {
        {"read", func->read},     {"write", func->write},       {"identify", func->identify}, {"smart", func->smart},
        {"vendor", func->vendor}, {"download", func->download}, {"send_cmd", func->send_cmd},
    };
    return operations.value(name);
}

void TestOperations::fill_rw(uint32_t sectors, unsigned char data_to)
{
    cmd.u.rw.sectors = sectors;
    cmd.data_to = data_to;
}

void TestOperations::transportInvalidHandle()
{
    unsigned char cdb[16] = {0};
    char sense[64];
    // A negative handle is refused before any ioctl, so nothing is recorded.
    QCOMPARE(sg_scsi_cdb(-1, cdb, 16, DATA_FROM_DEV, buffer, 512, 5, sense), int(PROTOCOL_ERR_HANDLE));
    QVERIFY(g_requests.isEmpty());
}

// Traces one request: the timeout in seconds becomes milliseconds (5 gives 5000) and interface_id
// is 'S'. The sense area length is fixed at 64, so the sense buffer passed to sg_scsi_cdb must
// hold at least 64 bytes.
void TestOperations::transportRequest()
{
    unsigned char cdb[16] = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0xEC, 0};
    char sense[64];
    // Filled with 0x33 so the zero checks below show that the transport cleared the area rather
    // than found it zero.
    memset(sense, 0x33, sizeof(sense));
    QCOMPARE(sg_scsi_cdb(kFakeHandle, cdb, 16, DATA_FROM_DEV, buffer, 512, 5, sense), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    const SgRequest& r = g_requests[0];
    QCOMPARE(r.interface_id, int('S'));
    QCOMPARE(testing::hexText(r.cdb), QString("85 08 0e 00 00 00 01 00 00 00 00 00 00 40 ec 00"));
    QCOMPARE(r.dxfer_direction, SG_DXFER_FROM_DEV);
    QCOMPARE(r.dxfer_len, 512u);
    QVERIFY(r.dxferp == buffer);
    QCOMPARE(r.timeout, 5000u);
    QCOMPARE(r.mx_sb_len, 64);
    QVERIFY(r.sbp == sense);
    QCOMPARE(sense[0], char(0)); // the sense area is cleared before the request
    QCOMPARE(sense[63], char(0));

    // Only DATA_TO_DEV and DATA_FROM_DEV become a transfer direction; every other value,
    // DATA_TO_FROM_DEV included, is sent as no transfer.
    const struct {
        int data_to;
        int direction;
    } directions[] = {{DATA_TO_DEV, SG_DXFER_TO_DEV},
                      {DATA_TO_FROM_DEV, SG_DXFER_NONE},
                      {DATA_UNKOWN, SG_DXFER_NONE},
                      {DATA_NONE, SG_DXFER_NONE}};
    for (const auto& d : directions) {
        g_requests.clear();
        QCOMPARE(sg_scsi_cdb(kFakeHandle, cdb, 16, d.data_to, buffer, 512, 5, sense), int(PROTOCOL_OK));
        QCOMPARE(g_requests.size(), 1);
        QCOMPARE(g_requests[0].dxfer_direction, d.direction);
    }
}

// Each row shows which check wins. An ioctl failure gives errno above a PROTOCOL_ERR_SG_IO low
// byte. Otherwise status, masked, message, host and driver status are tried in that order, and the
// first non-zero one is returned shifted left by 8 over its own code; for example, status 2 with
// masked 1 and driver 8 also set gives (2 << 8) | PROTOCOL_ERR_STATUS.
void TestOperations::transportStatus_data()
{
    QTest::addColumn<int>("failErrno");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("masked");
    QTest::addColumn<int>("msg");
    QTest::addColumn<int>("host");
    QTest::addColumn<int>("driver");
    QTest::addColumn<int>("expected");

    QTest::newRow("clean") << 0 << 0 << 0 << 0 << 0 << 0 << int(PROTOCOL_OK);
    QTest::newRow("SG_IO fails with EIO") << EIO << 0 << 0 << 0 << 0 << 0 << ((EIO << 8) | PROTOCOL_ERR_SG_IO);
    QTest::newRow("SG_IO fails with EINVAL") << EINVAL << 0 << 0 << 0 << 0 << 0 << ((EINVAL << 8) | PROTOCOL_ERR_SG_IO);
    QTest::newRow("CHECK CONDITION") << 0 << 2 << 1 << 0 << 0 << 0x08 << ((2 << 8) | PROTOCOL_ERR_STATUS);
    QTest::newRow("masked status") << 0 << 0 << 1 << 0 << 0 << 0 << ((1 << 8) | PROTOCOL_ERR_MASKED_STATUS);
    QTest::newRow("message status") << 0 << 0 << 0 << 3 << 0 << 0 << ((3 << 8) | PROTOCOL_ERR_MSG_STATUS);
    QTest::newRow("host status before driver")
        << 0 << 0 << 0 << 0 << 7 << 0x08 << ((7 << 8) | PROTOCOL_ERR_HOST_STATUS);
    QTest::newRow("driver status") << 0 << 0 << 0 << 0 << 0 << 0x08 << ((8 << 8) | PROTOCOL_ERR_DRIVER_STATUS);
}

void TestOperations::transportStatus()
{
    QFETCH(int, failErrno);
    QFETCH(int, status);
    QFETCH(int, masked);
    QFETCH(int, msg);
    QFETCH(int, host);
    QFETCH(int, driver);
    QFETCH(int, expected);

    g_reply.fail_errno = failErrno;
    g_reply.status = (unsigned char)status;
    g_reply.masked_status = (unsigned char)masked;
    g_reply.msg_status = (unsigned char)msg;
    g_reply.host_status = (unsigned short)host;
    g_reply.driver_status = (unsigned short)driver;
    unsigned char cdb[16] = {0};
    char sense[64];
    // No buffer and length 0 with DATA_NONE, so only the status handling is exercised.
    QCOMPARE(sg_scsi_cdb(kFakeHandle, cdb, 16, DATA_NONE, nullptr, 0, 5, sense), expected);
}

void TestOperations::transportSense()
{
    // A CHECK CONDITION leaves its sense data in the record's ext.
    g_reply.status = 2;
    g_reply.sense = QByteArray::fromHex("7200050021000000");
    cmd.u.send_cmd.type = SEND_CMD_CDB;
    // Only byte 0 of the block is set and init() left the rest zero; the content matters here only
    // as something to send.
    cmd.u.send_cmd.sc.cc.cdb[0] = 0x85;
    cmd.u.send_cmd.sc.cc.scsi_cdb_len = SCSI_CDB_16_BYTE;
    memset(cmd.ext, 0xEE, sizeof(cmd.ext));
    // scsi_ata's send_cmd returns the transport's status unchanged. ext then holds the 8 reply
    // bytes followed by zeros up to byte 63, because the area is cleared before the request.
    QCOMPARE(scsi_ata()->send_cmd(&cmd), (2 << 8) | PROTOCOL_ERR_STATUS);
    QCOMPARE(testing::hexText(cmd.ext, 10), QString("72 00 05 00 21 00 00 00 00 00"));
    QCOMPARE(cmd.ext[63], (unsigned char)0);
    QCOMPARE(cmd.ext[64], (unsigned char)0xEE); // only the first 64 bytes are the sense area
}

void TestOperations::handleZero_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("operation");

    // Handle 0 counts as invalid for read, write and identify of both protocols, and for
    // scsi_ata's SMART. Each is refused before any request is made.
    for (int p : {int(SELECT_SCSI_ATA_TYPE), int(SELECT_SCSI_TYPE)}) {
        for (const char* op : {"read", "write", "identify"}) {
            // The row names rely on SELECT_SCSI_ATA_TYPE being 0.
            QTest::addRow("%s %s", p == 0 ? "scsi_ata" : "scsi", op) << p << QString(op);
        }
    }
    QTest::newRow("scsi_ata smart") << int(SELECT_SCSI_ATA_TYPE) << QString("smart");
}

void TestOperations::handleZero()
{
    QFETCH(int, protocol);
    QFETCH(QString, operation);

    PPROTOCOL_FUNC_S func = get_protocol_func(SELECT_PROTOCOL_TYPE(protocol));
    cmd.handle = 0;
    fill_rw(8, DATA_FROM_DEV);
    PROTOCOL_OPERATION op = operationNamed(func, operation);
    if (operation == "smart") {
        // SMART reads the ata_smart member of the same union, so the rw values are cleared and the
        // listed feature 0xD0 is set. That leaves the handle as the only reason to refuse.
        memset(&cmd.u, 0, sizeof(cmd.u));
        cmd.u.ata_smart.feature = 0xD0;
    }
    QCOMPARE(op(&cmd), int(PROTOCOL_ERR_HANDLE));
    QVERIFY(g_requests.isEmpty());
}

// The sector count times 512 must not exceed buffer_len: 8 × 512 = 4096 fits, while 9 × 512 = 4608
// does not.
void TestOperations::rwSizeCheck_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<uint>("sectors");
    QTest::addColumn<int>("expected");

    QTest::newRow("scsi 8 sectors into 4096 bytes") << int(SELECT_SCSI_TYPE) << 8u << int(PROTOCOL_OK);
    QTest::newRow("scsi 9 sectors into 4096 bytes") << int(SELECT_SCSI_TYPE) << 9u << int(PROTOCOL_ERR_BUFFER_SIZE);
    QTest::newRow("scsi_ata 8 sectors into 4096 bytes") << int(SELECT_SCSI_ATA_TYPE) << 8u << int(PROTOCOL_OK);
    QTest::newRow("scsi_ata 9 sectors into 4096 bytes")
        << int(SELECT_SCSI_ATA_TYPE) << 9u << int(PROTOCOL_ERR_BUFFER_SIZE);
    // 0x00800001 × 512 is 0x100000200, which cut to 32 bits is 512 and would fit. The refusal
    // shows the product is kept whole.
    QTest::newRow("scsi_ata huge count does not wrap")
        << int(SELECT_SCSI_ATA_TYPE) << 0x00800001u << int(PROTOCOL_ERR_BUFFER_SIZE);
}

void TestOperations::rwSizeCheck()
{
    QFETCH(int, protocol);
    QFETCH(uint, sectors);
    QFETCH(int, expected);

    PPROTOCOL_FUNC_S func = get_protocol_func(SELECT_PROTOCOL_TYPE(protocol));
    fill_rw(sectors, DATA_FROM_DEV);
    QCOMPARE(func->read(&cmd), expected);
    // Only a count that passes the size check sends a request.
    QCOMPARE(g_requests.size(), expected == PROTOCOL_OK ? 1 : 0);

    // The size is checked before the handle.
    g_requests.clear();
    cmd.handle = 0;
    // With handle 0, an oversized count still reports the buffer size, which shows that check
    // comes first.
    QCOMPARE(func->write(&cmd), int(expected == PROTOCOL_OK ? PROTOCOL_ERR_HANDLE : PROTOCOL_ERR_BUFFER_SIZE));
    QVERIFY(g_requests.isEmpty());
}

void TestOperations::identifySizeCheck_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("scsi_ata") << int(SELECT_SCSI_ATA_TYPE);
    QTest::newRow("scsi") << int(SELECT_SCSI_TYPE);
}

void TestOperations::identifySizeCheck()
{
    QFETCH(int, protocol);
    PPROTOCOL_FUNC_S func = get_protocol_func(SELECT_PROTOCOL_TYPE(protocol));
    // Identify needs a 512-byte buffer. 511 bytes is refused with the fake handle and again with
    // handle 0, before any request.
    cmd.buffer_len = 511;
    QCOMPARE(func->identify(&cmd), int(PROTOCOL_ERR_BUFFER_SIZE));
    cmd.handle = 0; // the size is checked first
    QCOMPARE(func->identify(&cmd), int(PROTOCOL_ERR_BUFFER_SIZE));
    QVERIFY(g_requests.isEmpty());
}

// A request that fails carries its errno in the upper bits; the low byte
// names the kind of operation that failed.
void TestOperations::failedRequestCarriesErrno_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("expected");

    QTest::newRow("scsi read: a read error") << int(SELECT_SCSI_TYPE) << "read" << ((EIO << 8) | PROTOCOL_ERR_RW);
    QTest::newRow("scsi_ata identify: a command error")
        << int(SELECT_SCSI_ATA_TYPE) << "identify" << ((EIO << 8) | PROTOCOL_ERR_COMMAND);
}

void TestOperations::failedRequestCarriesErrno()
{
    QFETCH(int, protocol);
    QFETCH(QString, operation);
    QFETCH(int, expected);

    // Every SG_IO now fails with EIO. Read gets a 1-sector count and identify a 512-byte buffer so
    // that both pass their own checks and reach the transport.
    g_reply.fail_errno = EIO;
    if (operation == "read")
        fill_rw(1, DATA_FROM_DEV);
    else
        cmd.buffer_len = 512;
    QCOMPARE(operationNamed(get_protocol_func(SELECT_PROTOCOL_TYPE(protocol)), operation)(&cmd), expected);
}

// IDENTIFY DEVICE always reads from the device, whatever the record's
// direction says.
void TestOperations::identifyBlock_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("expected");

    QTest::newRow("scsi: the count byte stays 0")
        << int(SELECT_SCSI_TYPE) << "85 08 0e 00 00 00 00 00 00 00 00 00 00 00 ec 00";
    QTest::newRow("scsi_ata: a count of one block")
        << int(SELECT_SCSI_ATA_TYPE) << "85 08 0e 00 00 00 01 00 00 00 00 00 00 00 ec 00";
}

void TestOperations::identifyBlock()
{
    QFETCH(int, protocol);
    QFETCH(QString, expected);

    cmd.buffer_len = 512;
    // The direction is set to DATA_TO_DEV only to show it is ignored. The transfer length is
    // buffer_len, and byte 13 stays 00 in both forms.
    cmd.data_to = DATA_TO_DEV;
    QCOMPARE(get_protocol_func(SELECT_PROTOCOL_TYPE(protocol))->identify(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(testing::hexText(g_requests[0].cdb), expected);
    QCOMPARE(g_requests[0].dxfer_direction, SG_DXFER_FROM_DEV);
    QCOMPARE(g_requests[0].dxfer_len, 512u);
}

void TestOperations::unsupportedOperation_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("operation");

    // scsi has no SMART, vendor or download operation and scsi_ata no vendor one; each returns
    // PROTOCOL_ERR_NOT_SUPPORTED without a request.
    for (const char* op : {"smart", "vendor", "download"})
        QTest::addRow("scsi %s", op) << int(SELECT_SCSI_TYPE) << QString(op);
    QTest::newRow("scsi_ata vendor") << int(SELECT_SCSI_ATA_TYPE) << QString("vendor");
}

void TestOperations::unsupportedOperation()
{
    QFETCH(int, protocol);
    QFETCH(QString, operation);

    QCOMPARE(operationNamed(get_protocol_func(SELECT_PROTOCOL_TYPE(protocol)), operation)(&cmd),
             int(PROTOCOL_ERR_NOT_SUPPORTED));
    QVERIFY(g_requests.isEmpty());
}

// A caller's own command block goes out as it is.
void TestOperations::sendCdb_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("failed"); // the result when the request fails with EIO

    QTest::newRow("scsi INQUIRY; a failed command is a command error")
        << int(SELECT_SCSI_TYPE) << QByteArray::fromHex("120000002400") << int(SCSI_CDB_6_BYTE)
        << ((EIO << 8) | PROTOCOL_ERR_COMMAND);
    QTest::newRow("scsi_ata ATA PASS-THROUGH(12); the transport's result comes back unchanged")
        << int(SELECT_SCSI_ATA_TYPE) << QByteArray::fromHex("a1080e0001000000ec000000") << int(SCSI_CDB_12_BYTE)
        << ((EIO << 8) | PROTOCOL_ERR_SG_IO);
}

void TestOperations::sendCdb()
{
    QFETCH(int, protocol);
    QFETCH(QByteArray, block);
    QFETCH(int, length);
    QFETCH(int, failed);

    PPROTOCOL_FUNC_S func = get_protocol_func(SELECT_PROTOCOL_TYPE(protocol));
    cmd.u.send_cmd.type = SEND_CMD_CDB;
    // The caller's bytes are copied into the record's block, and the length enum says how many of
    // them are sent.
    memcpy(cmd.u.send_cmd.sc.cc.cdb, block.constData(), size_t(block.size()));
    cmd.u.send_cmd.sc.cc.scsi_cdb_len = SCSI_CDB_BYTE_LEN(length);
    cmd.data_to = DATA_FROM_DEV;
    QCOMPARE(func->send_cmd(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(testing::hexText(g_requests[0].cdb), testing::hexText(block));

    g_reply.fail_errno = EIO;
    // With EIO, scsi turns the failure into a command error while scsi_ata returns the transport's
    // value, as the rows give.
    QCOMPARE(func->send_cmd(&cmd), failed);
}

void TestOperations::scsiReadWrite_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("scsiLen");
    QTest::addColumn<int>("recordLenAfter");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("direction");

    // scsi_len chooses the block. 0 or 10 gives the 10-byte form, which keeps only the LBA's low
    // 32 bits (55 66 77 88). 12 is raised to 16 and written back into the record, and 16 gives the
    // 16-byte form with the full LBA.
    QTest::newRow("read, scsi_len 0: READ(10)")
        << false << 0 << 0 << QString("28 00 55 66 77 88 00 00 08 00") << SG_DXFER_FROM_DEV;
    QTest::newRow("read, scsi_len 10: READ(10)")
        << false << 10 << 10 << QString("28 00 55 66 77 88 00 00 08 00") << SG_DXFER_FROM_DEV;
    QTest::newRow("read, scsi_len 12: READ(16), record holds 16")
        << false << 12 << 16 << QString("88 00 11 22 33 44 55 66 77 88 00 00 00 08 00 00") << SG_DXFER_FROM_DEV;
    QTest::newRow("write, scsi_len 0: WRITE(10)")
        << true << 0 << 0 << QString("2a 00 55 66 77 88 00 00 08 00") << SG_DXFER_TO_DEV;
    QTest::newRow("write, scsi_len 16: WRITE(16)")
        << true << 16 << 16 << QString("8a 00 11 22 33 44 55 66 77 88 00 00 00 08 00 00") << SG_DXFER_TO_DEV;
}

void TestOperations::scsiReadWrite()
{
    QFETCH(bool, write);
    QFETCH(int, scsiLen);
    QFETCH(int, recordLenAfter);
    QFETCH(QString, expected);
    QFETCH(int, direction);

    fill_rw(8, write ? DATA_TO_DEV : DATA_FROM_DEV);
    cmd.u.rw.lba = 0x1122334455667788ULL;
    cmd.u.rw.scsi_len = SCSI_CDB_BYTE_LEN(scsiLen);
    QCOMPARE(write ? scsi()->write(&cmd) : scsi()->read(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(testing::hexText(g_requests[0].cdb), expected);
    QCOMPARE(g_requests[0].dxfer_direction, direction);
    // The transfer length is the whole 4096-byte buffer, and the 7-second timeout becomes 7000 ms.
    QCOMPARE(g_requests[0].dxfer_len, 4096u);
    QCOMPARE(g_requests[0].timeout, 7000u);
    // The record is not checked afterwards in the scsi_len 0 rows.
    if (scsiLen != 0) {
        QCOMPARE(int(cmd.u.rw.scsi_len), recordLenAfter);
    }
}

void TestOperations::scsiSendProtocol()
{
    cmd.u.send_cmd.type = SEND_CMD_PROTOCOL;
    cmd.u.send_cmd.sc.scsi.len = SCSI_CDB_16_BYTE;
    cmd.u.send_cmd.sc.scsi.command = 0x88;
    cmd.u.send_cmd.sc.scsi.lba = 0x0102030405060708ULL;
    cmd.u.send_cmd.sc.scsi.sectors = 1;
    cmd.data_to = DATA_FROM_DEV;
    // In the scsi form the block is built from len, command, LBA and sectors; with len 16, the
    // count 1 lands in bytes 10-13.
    QCOMPARE(scsi()->send_cmd(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(testing::hexText(g_requests[0].cdb), QString("88 00 01 02 03 04 05 06 07 08 00 00 00 01 00 00"));

    cmd.u.send_cmd.sc.scsi.len = SCSI_CDB_10_BYTE;
    // A 10-byte length is refused with PROTOCOL_ERR_CDB_LEN and sends nothing, so the request
    // count stays 1.
    QCOMPARE(scsi()->send_cmd(&cmd), int(PROTOCOL_ERR_CDB_LEN));
    QCOMPARE(g_requests.size(), 1);
}

void TestOperations::scsiSendAtaFormIsRefused()
{
    // Filled in the scsi_ata_protocol form: its protocol field stands where
    // the scsi form keeps len, and is never 16.
    cmd.u.send_cmd.type = SEND_CMD_PROTOCOL;
    SCSI_ATA_PROTOCOL_S& ata = cmd.u.send_cmd.sc.scsi_ata;
    ata.ata_command = 0xFD;
    ata.features = 0xD2;
    ata.lba = 0x55B6;
    ata.sectors = 1;
    ata.protocol = UDMA_DATA_IN;
    cmd.data_to = DATA_FROM_DEV;
    // Refused before any request is made.
    QCOMPARE(scsi()->send_cmd(&cmd), int(PROTOCOL_ERR_CDB_LEN));
    QVERIFY(g_requests.isEmpty());
}

// ata_len and direction pick the command: 28-bit gives 0xC8 or 0xCA and 48-bit gives 0x25 or 0x35.
// LBA 0x665544332211 keeps only 11, 22 and 33 in the 28-bit form.
void TestOperations::ataReadWrite_data()
{
    QTest::addColumn<int>("dataTo");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("direction");

    QTest::newRow("READ DMA") << int(DATA_FROM_DEV) << int(ATA_COMMAND_28_BIT)
                              << QString("85 14 0e 00 00 00 08 00 11 00 22 00 33 40 c8 00") << SG_DXFER_FROM_DEV;
    QTest::newRow("READ DMA EXT") << int(DATA_FROM_DEV) << int(ATA_COMMAND_48_BIT)
                                  << QString("85 15 0e 00 00 00 08 44 11 55 22 66 33 40 25 00") << SG_DXFER_FROM_DEV;
    QTest::newRow("WRITE DMA") << int(DATA_TO_DEV) << int(ATA_COMMAND_28_BIT)
                               << QString("85 16 06 00 00 00 08 00 11 00 22 00 33 40 ca 00") << SG_DXFER_TO_DEV;
    QTest::newRow("WRITE DMA EXT") << int(DATA_TO_DEV) << int(ATA_COMMAND_48_BIT)
                                   << QString("85 17 06 00 00 00 08 44 11 55 22 66 33 40 35 00") << SG_DXFER_TO_DEV;
}

void TestOperations::ataReadWrite()
{
    QFETCH(int, dataTo);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QFETCH(int, direction);

    fill_rw(8, (unsigned char)dataTo);
    cmd.u.rw.lba = 0x665544332211ULL;
    cmd.u.rw.ata_len = ATA_COMMAND_BIT_LEN(width);
    // read and write are the same operation: the record's direction decides.
    QCOMPARE(scsi_ata()->read(&cmd), int(PROTOCOL_OK));
    QCOMPARE(scsi_ata()->write(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 2);
    for (const SgRequest& r : g_requests) {
        QCOMPARE(testing::hexText(r.cdb), expected);
        QCOMPARE(r.dxfer_direction, direction);
    }

    g_reply.fail_errno = EIO;
    // A failed transfer is reported as errno over PROTOCOL_ERR_RW.
    QCOMPARE(scsi_ata()->read(&cmd), (EIO << 8) | PROTOCOL_ERR_RW);
}

// The count byte is the buffer's number of 512-byte blocks.
void TestOperations::ataIdentifyCountsBlocks()
{
    // 4096 / 512 gives 8 in byte 6.
    cmd.buffer_len = 4096;
    QCOMPARE(scsi_ata()->identify(&cmd), int(PROTOCOL_OK));
    QCOMPARE(int(uchar(g_requests[0].cdb[6])), 8);
}

void TestOperations::ataSmart_data()
{
    QTest::addColumn<int>("feature");
    QTest::addColumn<uint>("lba");
    QTest::addColumn<int>("device");
    QTest::addColumn<uint>("bufferLen");
    QTest::addColumn<QString>("expected");

    // LBA 0 is replaced by the SMART signature 0xC24F00 (00, 4f, c2 in bytes 8, 10 and 12) and
    // device 0 by 0x40. Given values are kept instead: 0xC24FE0 puts e0 in byte 8, and device 0xA0
    // ORed with 0x40 shows as e0.
    QTest::newRow("LBA 0 and device 0: the SMART signature and 40h")
        << 0xD0 << 0u << 0 << 512u << "85 08 0e 00 d0 00 01 00 00 00 4f 00 c2 40 b0 00";
    QTest::newRow("read log at the given LBA and device")
        << 0xD5 << 0xC24FE0u << 0xA0 << 4096u << "85 08 0e 00 d5 00 01 00 e0 00 4f 00 c2 e0 b0 00";
}

void TestOperations::ataSmart()
{
    QFETCH(int, feature);
    QFETCH(uint, lba);
    QFETCH(int, device);
    QFETCH(uint, bufferLen);
    QFETCH(QString, expected);

    cmd.u.ata_smart.feature = (uint16_t)feature;
    cmd.u.ata_smart.lba = lba;
    cmd.u.ata_smart.count = 1;
    cmd.u.ata_smart.device = (unsigned char)device;
    cmd.data_to = DATA_FROM_DEV;
    cmd.buffer_len = bufferLen;
    QCOMPARE(scsi_ata()->smart(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(testing::hexText(g_requests[0].cdb), expected);
    QCOMPARE(g_requests[0].dxfer_direction, SG_DXFER_FROM_DEV);
    QCOMPARE(g_requests[0].timeout, 7000u);

    g_reply.fail_errno = EIO;
    // A failed SMART request is reported as a command error, not as a read error.
    QCOMPARE(scsi_ata()->smart(&cmd), (EIO << 8) | PROTOCOL_ERR_COMMAND);
}

void TestOperations::ataSmartUnknownFeature()
{
    cmd.u.ata_smart.feature = 0x77;
    // Feature 0x77 has no table entry, so smart returns PROTOCOL_ERR_NO_ATA_COMMAND before sending
    // anything.
    QCOMPARE(scsi_ata()->smart(&cmd), int(PROTOCOL_ERR_NO_ATA_COMMAND));
    QVERIFY(g_requests.isEmpty());
}

// The mode goes to the feature field, the block count and offset to the
// count and LBA fields.
void TestOperations::ataDownload_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("sectors");
    QTest::addColumn<uint>("lba");
    QTest::addColumn<QString>("expected");

    // The sector count is split: 0x0102 puts 02 in byte 6 and 01 in byte 8. The offset 0x0304
    // fills bytes 10 and 12 as 04 and 03.
    QTest::newRow("download and activate")
        << int(DLFW_DOWNLOAD_ACTIVATE) << 0x0102u << 0x0304u << "85 0a 06 00 03 00 02 00 01 00 04 00 03 40 92 00";
    QTest::newRow("download in pieces") << int(DLFW_DOWNLOAD) << 8u << 0x10u
                                        << "85 0a 06 00 0e 00 08 00 00 00 10 00 00 40 92 00";
}

void TestOperations::ataDownload()
{
    QFETCH(int, mode);
    QFETCH(uint, sectors);
    QFETCH(uint, lba);
    QFETCH(QString, expected);

    cmd.u.download.model = ATA_FW_DOWNLOAD_MODEL(mode);
    cmd.u.download.sectors = sectors;
    cmd.u.download.lba = lba;
    cmd.data_to = DATA_FROM_DEV; // a download always goes to the device
    QCOMPARE(scsi_ata()->download(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(testing::hexText(g_requests[0].cdb), expected);
    QCOMPARE(g_requests[0].dxfer_direction, SG_DXFER_TO_DEV);
    // The whole buffer is sent rather than sectors × 512: 8 sectors would be 4096 anyway, but
    // 0x0102 sectors also send 4096.
    QCOMPARE(g_requests[0].dxfer_len, 4096u);

    g_reply.fail_errno = EIO;
    QCOMPARE(scsi_ata()->download(&cmd), (EIO << 8) | PROTOCOL_ERR_COMMAND);
}

void TestOperations::ataSendProtocol()
{
    // The vendor information sector read.
    cmd.u.send_cmd.type = SEND_CMD_PROTOCOL;
    // The record's own width, features, LBA and protocol build the block, giving the same bytes as
    // the builder's vendor information sector row.
    SCSI_ATA_PROTOCOL_S& ata = cmd.u.send_cmd.sc.scsi_ata;
    ata.ata_command = 0xFD;
    ata.features = 0xD2;
    ata.lba = 0x55B6;
    ata.sectors = 1;
    ata.protocol = UDMA_DATA_IN;
    ata.bit = ATA_COMMAND_28_BIT;
    cmd.data_to = DATA_FROM_DEV;
    cmd.buffer_len = 512;
    cmd.timeout = 60;
    QCOMPARE(scsi_ata()->send_cmd(&cmd), int(PROTOCOL_OK));
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(testing::hexText(g_requests[0].cdb), QString("85 14 0e 00 d2 00 01 00 b6 00 55 00 00 40 fd 00"));
    QCOMPARE(g_requests[0].dxfer_direction, SG_DXFER_FROM_DEV);
    // The 60-second timeout becomes 60000 ms.
    QCOMPARE(g_requests[0].timeout, 60000u);

    g_reply.status = 2;
    // With CHECK CONDITION status, the transport's result is returned unchanged.
    QCOMPARE(scsi_ata()->send_cmd(&cmd), (2 << 8) | PROTOCOL_ERR_STATUS);
}

QTEST_APPLESS_MAIN(TestOperations)
#include "tst_operations.moc"
