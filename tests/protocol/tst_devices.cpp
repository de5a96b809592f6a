// The protocol layer on real nodes of the machine: which paths open as disk
// handles, and the status of an SG_IO request on block devices that are not
// SCSI-capable (a loop device answers EINVAL, /dev/zram0 ENOTTY). Loop
// devices are attached with losetup and need root; those cases skip without.
#include "command_blocks.h"
#include "linux/linux_common.h"
#include "result_codes.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// IDENTIFY DEVICE through ATA PASS-THROUGH(16).
unsigned char identify_cdb[16] = {0x85, 0x08, 0x0E, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x40, 0xEC, 0};

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(args.join(' ')),
                 p.readAllStandardError().constData());
        return false;
    }
    if (out != nullptr) {
        *out = p.readAllStandardOutput().trimmed();
    }
    return true;
}

} // namespace

// QSKIP leaves only the function it is written in, so this stays a macro.
#define REQUIRE_LOOP()                    \
    do {                                  \
        if (loop.isEmpty()) {             \
            QSKIP(qPrintable(loop_skip)); \
        }                                 \
    } while (0)

class TestDevices : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString loop;      // attached loop device, empty when none could be attached
    QString loop_skip; // why not

private slots:
    void initTestCase();
    void cleanupTestCase();

    void openRejectsNonBlockPaths_data();
    void openRejectsNonBlockPaths();
    void openLoopDevice();
    void openThroughLinkNeedsRootOwnedDirs_data();
    void openThroughLinkNeedsRootOwnedDirs();

    void sgIoOnLoopDevice();
    void sgIoOnZram();
    void operationOnLoopDevice();
};

void TestDevices::initTestCase()
{
    QVERIFY(dir.isValid());
    if (geteuid() != 0) {
        loop_skip = "attaching a loop device needs root";
        return;
    }
    const QString image = dir.filePath("image");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(1024 * 1024));
    file.close();
    QByteArray device;
    if (!run("losetup", {"--find", "--show", image}, &device)) {
        loop_skip = "losetup --find --show could not attach a loop device";
        return;
    }
    loop = QString::fromLocal8Bit(device);
}

void TestDevices::cleanupTestCase()
{
    if (!loop.isEmpty()) {
        run("losetup", {"-d", loop});
    }
}

void TestDevices::openRejectsNonBlockPaths_data()
{
    QTest::addColumn<QString>("path");

    QFile regular(dir.filePath("regular"));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.write(QByteArray(512, '\0'));
    regular.close();
    QDir(dir.path()).mkdir("directory");

    QTest::newRow("regular file") << dir.filePath("regular");
    QTest::newRow("directory") << dir.filePath("directory");
    QTest::newRow("missing path") << dir.filePath("missing");
    QTest::newRow("character device") << QString("/dev/null");
}

void TestDevices::openRejectsNonBlockPaths()
{
    QFETCH(QString, path);
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(open_disk_handle(name.constData(), 1), -1);
    QCOMPARE(open_disk_handle(name.constData(), 0), -1);
}

void TestDevices::openLoopDevice()
{
    REQUIRE_LOOP();
    const QByteArray name = QFile::encodeName(loop);
    for (int share : {1, 0}) {
        const int handle = open_disk_handle(name.constData(), share);
        QVERIFY2(handle >= 0, qPrintable(QString("share %1").arg(share)));
        struct stat st;
        QCOMPARE(fstat(handle, &st), 0);
        QVERIFY(S_ISBLK(st.st_mode));
        close_disk_handle(handle);
    }
}

// A link to the disk is followed only where no other user could swap it:
// every directory on the way must belong to root and be writable by root
// alone. The links live below /run, which is root's and not world-writable.
void TestDevices::openThroughLinkNeedsRootOwnedDirs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<bool>("opens");
    QTest::newRow("root's, 0755") << 0755 << 0u << true;
    QTest::newRow("root's, 0700") << 0700 << 0u << true;
    QTest::newRow("root's, group-writable") << 0775 << 0u << false;
    QTest::newRow("root's, world-writable and sticky") << 01777 << 0u << false;
    QTest::newRow("nobody's, 0755") << 0755 << 65534u << false;
}

void TestDevices::openThroughLinkNeedsRootOwnedDirs()
{
    REQUIRE_LOOP();
    QFETCH(int, mode);
    QFETCH(uint, owner);
    QFETCH(bool, opens);
    QTemporaryDir trusted(QStringLiteral("/run/morvik-devices-XXXXXX"));
    QVERIFY(trusted.isValid());
    const QByteArray parent = QFile::encodeName(trusted.filePath("links"));
    QCOMPARE(mkdir(parent.constData(), 0755), 0);
    QCOMPARE(chown(parent.constData(), owner, owner), 0);
    QCOMPARE(chmod(parent.constData(), mode_t(mode)), 0);
    const QByteArray link = parent + "/disk";
    QCOMPARE(symlink(QFile::encodeName(loop).constData(), link.constData()), 0);
    const int handle = open_disk_handle(link.constData(), 1);
    if (handle >= 0) {
        close_disk_handle(handle);
    }
    QCOMPARE(handle >= 0, opens);
    // The disk by its own name opens; by a path relative to "/" it does not,
    // since the directories on the way of a relative path are not checked.
    const int direct = open_disk_handle(QFile::encodeName(loop).constData(), 1);
    QVERIFY(direct >= 0);
    close_disk_handle(direct);
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QStringLiteral("/")));
    const int relative = open_disk_handle(QFile::encodeName(loop).mid(1).constData(), 1);
    QDir::setCurrent(cwd);
    QCOMPARE(relative, -1);
}

void TestDevices::sgIoOnLoopDevice()
{
    REQUIRE_LOOP();
    const int handle = open_disk_handle(QFile::encodeName(loop).constData(), 1);
    QVERIFY(handle >= 0);
    char buffer[512];
    char sense[64];
    const PROTOCOL_STATUS status =
        sg_scsi_cdb(handle, identify_cdb, sizeof(identify_cdb), DATA_FROM_DEV, buffer, sizeof(buffer), 5, sense);
    close_disk_handle(handle);
    QCOMPARE(status, (EINVAL << 8) | PROTOCOL_ERR_SG_IO);
}

void TestDevices::sgIoOnZram()
{
    const char zram[] = "/dev/zram0";
    struct stat st;
    if (stat(zram, &st) != 0 || !S_ISBLK(st.st_mode)) {
        QSKIP("/dev/zram0 is not present on this machine");
    }
    const int handle = open_disk_handle(zram, 1);
    if (handle < 0) {
        QSKIP(qPrintable(QString("/dev/zram0 cannot be opened: %1").arg(strerror(errno))));
    }
    char buffer[512];
    char sense[64];
    const PROTOCOL_STATUS status =
        sg_scsi_cdb(handle, identify_cdb, sizeof(identify_cdb), DATA_FROM_DEV, buffer, sizeof(buffer), 5, sense);
    close_disk_handle(handle);
    QCOMPARE(status, (ENOTTY << 8) | PROTOCOL_ERR_SG_IO);
}

void TestDevices::operationOnLoopDevice()
{
    REQUIRE_LOOP();
    PROTOCOL_CMD_S cmd;
    memset(&cmd, 0, sizeof(cmd));
    char buffer[4096];
    cmd.handle = open_disk_handle(QFile::encodeName(loop).constData(), 1);
    QVERIFY(cmd.handle >= 0);
    cmd.buffer = buffer;
    cmd.buffer_len = sizeof(buffer);
    cmd.timeout = 5;
    cmd.data_to = DATA_FROM_DEV;

    // The request reaches the device and fails there: a command error.
    const PROTOCOL_STATUS identify = get_protocol_func(SELECT_SCSI_ATA_TYPE)->identify(&cmd);
    // 8 sectors fit the buffer and reach the device: a read error; 9 do not
    // and are refused before anything is sent.
    cmd.u.rw.sectors = 8;
    const PROTOCOL_STATUS read8 = get_protocol_func(SELECT_SCSI_TYPE)->read(&cmd);
    cmd.u.rw.sectors = 9;
    const PROTOCOL_STATUS read9 = get_protocol_func(SELECT_SCSI_TYPE)->read(&cmd);
    close_disk_handle(cmd.handle);

    QCOMPARE(identify, (EINVAL << 8) | PROTOCOL_ERR_COMMAND);
    QCOMPARE(read8, (EINVAL << 8) | PROTOCOL_ERR_RW);
    QCOMPARE(read9, int(PROTOCOL_ERR_BUFFER_SIZE));
}

QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
