// The result numbers cross the bus, the scan signals and the logs, and the
// programs on the other side compare them as plain integers: each name must
// keep the number it was given, whatever is done to the header.
#include "result_codes.h"

#include <QtTest>

// Each data row pairs a named constant with the bare number it must keep, and the test function
// compares only those two values, so renumbering, reordering or inserting an entry in the header
// fails on exactly the row whose name moved.
class TestResultCodes : public QObject
{
    Q_OBJECT

private slots:
    // Fills one row per name; rows are grouped by where the number travels: bus answers, client
    // result, hot-plug, scan signals, scan checks, firmware, NetFlash and protocol status.
    void numberOfEachName_data();
    // Runs once per row of numberOfEachName_data, fetching that row's two integers.
    void numberOfEachName();
};

void TestResultCodes::numberOfEachName_data()
{
    // Both columns are int, so every constant is cast with int() and constants from different
    // groups can share one column.
    QTest::addColumn<int>("named");
    QTest::addColumn<int>("number");

    // Answers of the bus methods.
    QTest::newRow("method succeeded") << int(SERVICE_OK) << 0;
    // The bus answers are not contiguous: 4, 11 to 13, 15, 16 and 18 to 20 have no row here, and
    // only the listed names are pinned.
    QTest::newRow("fstrim cannot start") << int(SERVICE_FSTRIM_NOT_STARTED) << 1;
    QTest::newRow("device cannot be opened") << int(SERVICE_DEVICE_NOT_OPENED) << 2;
    QTest::newRow("identify after erase failed") << int(SERVICE_IDENTIFY_AFTER_ERASE_FAILED) << 3;
    QTest::newRow("set password failed") << int(SERVICE_SET_PASSWORD_FAILED) << 5;
    // Six is the refusal that tst_pending_authorization and tst_scan_stop_owner expect as "(6,)"
    // from gdbus.
    QTest::newRow("caller not authorized") << int(SERVICE_NOT_AUTHORIZED) << 6;
    QTest::newRow("erase prepare failed") << int(SERVICE_ERASE_PREPARE_FAILED) << 7;
    QTest::newRow("erase unit failed") << int(SERVICE_ERASE_UNIT_FAILED) << 8;
    QTest::newRow("password empty or too long") << int(SERVICE_PASSWORD_INVALID) << 9;
    QTest::newRow("security still enabled after erase") << int(SERVICE_SECURITY_STILL_ENABLED) << 10;
    QTest::newRow("firmware upgrade failed") << int(SERVICE_FIRMWARE_UPGRADE_FAILED) << 14;
    QTest::newRow("scan parameters rejected") << int(SERVICE_SCAN_REJECTED) << 17;
    QTest::newRow("scan stop requested") << int(SERVICE_SCAN_STOP_REQUESTED) << 21;
    QTest::newRow("disk busy") << int(SERVICE_DISK_BUSY) << 22;

    // The client's own answer for a call the service never answered.
    QTest::newRow("client call got no answer") << int(CLIENT_CALL_FAILED) << -1;

    // Hot-plug signal.
    QTest::newRow("disk removed") << int(HOTPLUG_DISK_REMOVED) << 0;
    // Zero and one are reused by other groups, such as SCAN_BLOCK_GOOD; the test never asks for
    // numbers to be distinct across groups.
    QTest::newRow("disk added") << int(HOTPLUG_DISK_ADDED) << 1;

    // Scan signals.
    QTest::newRow("scanned block good") << int(SCAN_BLOCK_GOOD) << 1;
    QTest::newRow("scanned block bad") << int(SCAN_BLOCK_BAD) << 2;
    QTest::newRow("scan ended well") << int(SCAN_END_OK) << 0;
    QTest::newRow("scan ended failed") << int(SCAN_END_FAILED) << 1;
    // A stopped scan ends with -1, apart from the 0 and 1 of the other two endings.
    QTest::newRow("scan ended stopped") << int(SCAN_END_STOPPED) << -1;

    // Checks inside a scan, as the scan log prints them.
    QTest::newRow("scan check passed") << int(DISK_SCAN_OK) << 0;
    // This equals SERVICE_SCAN_STOP_REQUESTED and PROTOCOL_ERR_MASKED_STATUS, all 21; each is
    // checked only against its own number.
    QTest::newRow("scan check stopped") << int(DISK_SCAN_STOPPED) << 21;
    // The three large checks are compared in their hex form; for example 0xFFFF07 is 16776967 as a
    // decimal int.
    QTest::newRow("scan scratch file cannot seek") << int(DISK_SCAN_SEEK_FAILED) << 0xFFFF07;
    QTest::newRow("scan buffer not allocated") << int(DISK_SCAN_NO_MEMORY) << 0xFFFF0A;
    QTest::newRow("scan scratch file not made anew") << int(DISK_SCAN_CREATE_FAILED) << 0xFFFF0B;

    // Firmware download inside the service.
    QTest::newRow("firmware sent") << int(FIRMWARE_OK) << 0;
    // The firmware group uses 0 for success and negatives only for its failures.
    QTest::newRow("firmware download failed") << int(FIRMWARE_DOWNLOAD_FAILED) << -1;
    QTest::newRow("firmware file unreadable") << int(FIRMWARE_FILE_UNREADABLE) << -2;
    QTest::newRow("firmware piece refused") << int(FIRMWARE_PIECE_FAILED) << -3;

    // Online upgrades in the NetFlash plug-in, after the update-server
    // client's own codes.
    QTest::newRow("nothing offered") << int(NETFLASH_NOTHING_OFFERED) << 27;
    QTest::newRow("firmware file not written") << int(NETFLASH_FILE_NOT_WRITTEN) << 28;
    QTest::newRow("upgrade not authorized") << int(NETFLASH_NOT_AUTHORIZED) << 29;
    QTest::newRow("service gave no answer") << int(NETFLASH_SERVICE_NO_ANSWER) << 30;
    QTest::newRow("drive refused the firmware") << int(NETFLASH_DRIVE_REFUSED) << 31;
    QTest::newRow("upgrade stopped") << int(NETFLASH_STOPPED) << 32;
    QTest::newRow("firmware signature invalid") << int(NETFLASH_SIGNATURE_INVALID) << 33;

    // Low byte of the protocol layer's status.
    QTest::newRow("protocol success") << int(PROTOCOL_OK) << 0;
    // tst_service expects "getFd identify return '5638'", and 5638 & 0xFF is 6, the number pinned
    // for PROTOCOL_ERR_COMMAND.
    QTest::newRow("protocol buffer too small") << int(PROTOCOL_ERR_BUFFER_SIZE) << 2;
    QTest::newRow("protocol not supported") << int(PROTOCOL_ERR_NOT_SUPPORTED) << 3;
    QTest::newRow("protocol invalid handle") << int(PROTOCOL_ERR_HANDLE) << 4;
    QTest::newRow("protocol read or write failed") << int(PROTOCOL_ERR_RW) << 5;
    QTest::newRow("protocol command failed") << int(PROTOCOL_ERR_COMMAND) << 6;
    QTest::newRow("protocol SG_IO request failed") << int(PROTOCOL_ERR_SG_IO) << 11;
    QTest::newRow("protocol SCSI status") << int(PROTOCOL_ERR_STATUS) << 20;
    QTest::newRow("protocol masked status") << int(PROTOCOL_ERR_MASKED_STATUS) << 21;
    QTest::newRow("protocol message status") << int(PROTOCOL_ERR_MSG_STATUS) << 22;
    QTest::newRow("protocol host status") << int(PROTOCOL_ERR_HOST_STATUS) << 23;
    QTest::newRow("protocol driver status") << int(PROTOCOL_ERR_DRIVER_STATUS) << 24;
    // Twenty-five is the value tst_service expects in "setPassword send cmd return '25'" when the
    // SCSI protocol is given an ATA command.
    QTest::newRow("protocol SCSI command not 16 bytes") << int(PROTOCOL_ERR_CDB_LEN) << 25;
    QTest::newRow("protocol sense category") << int(PROTOCOL_ERR_SENSE) << 44;
    QTest::newRow("protocol ATA command not in table") << int(PROTOCOL_ERR_NO_ATA_COMMAND) << 46;
    QTest::newRow("vendor knock read failed") << int(PROTOCOL_ERR_VENDOR_KNOCK) << 49;
    QTest::newRow("vendor argument write failed") << int(PROTOCOL_ERR_VENDOR_ARGS_WRITE) << 50;
    QTest::newRow("vendor data read failed") << int(PROTOCOL_ERR_VENDOR_DATA_READ) << 51;
    QTest::newRow("vendor data write failed") << int(PROTOCOL_ERR_VENDOR_DATA_WRITE) << 52;
}

void TestResultCodes::numberOfEachName()
{
    QFETCH(int, named);
    QFETCH(int, number);
    // On a mismatch QCOMPARE prints both values under the row's tag, naming the constant that
    // moved.
    QCOMPARE(named, number);
}

// Creates the application without a GUI and runs every private slot, data rows included.
QTEST_GUILESS_MAIN(TestResultCodes)
#include "tst_result_codes.moc"
