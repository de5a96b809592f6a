// The scan's parameters and file helpers on their own: the parameter text,
// the size of a real loop disk, the open flags, and the free-space figures
// that df prints.
#include "DiskErrorScanParam.h"
#include "lm_file.h"
#include "loop_device.h"
#include "root_only_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Tests the disk scan's parameter setup and file helpers without the bus, each against a real loop
// device, a temporary directory or fixed text. A sparse file in /dev/shm backs each loop disk, and
// the LoopDevice object owns it for the length of one test. PARAM_SETVALUE is checked for the
// numbers it derives from a disk's size, for its refusal of paths that pass through writable
// directories, and for the status it returns on a non-device. lm_open is checked against the fcntl
// flags it sets, and df_size_gib against sample df strings. A final test gives
// getdiskavailablespace names carrying shell syntax.
class ScanParamTest : public QObject
{
    Q_OBJECT

private slots:
    void parametersOfALoopDisk()
    {
        testing::LoopDevice disk;
        // 10 MiB + 15360 bytes is 10,501,120, the expected end; split into 10 parts, each is
        // 1,050,112 bytes, 1536 past a 1 MiB block, and the skip shown is 1024.
        QVERIFY2(disk.attachSparseFile(QStringLiteral("/dev/shm"), 10 * 1048576ULL + 10 * 1536),
                 qPrintable(disk.error()));
        DISK_ERRORSCAN_PARAM param;
        QCOMPARE(param.PARAM_SETVALUE(disk.device(), true, 10), 0);
        QCOMPARE(param.toStr(),
                 QStringLiteral("disk error scan param name:%1 writepath:  write size:3221225472"
                                "  writeblock size:1048576  isreadwriteverify:0  begin:0"
                                "  end:10501120  block size:1048576  skip:1024")
                     .arg(disk.device()));
        // A full scan (quick false) leaves no skip, so the same disk now gives 0.
        QCOMPARE(param.PARAM_SETVALUE(disk.device(), false, 10), 0);
        QCOMPARE(param.skip, 0ULL);
    }

    void diskSize()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QStringLiteral("/dev/shm"), 3 * 1048576ULL + 512), qPrintable(disk.error()));
        unsigned long long size = 0;
        // Only the block device answers the size query; its backing regular file gives ENOTTY and
        // a missing name gives ENOENT.
        QCOMPARE(DISK_ERRORSCAN_PARAM::lm_get_disk_size(disk.device().toLocal8Bit().constData(), &size), 0);
        QCOMPARE(size, 3 * 1048576ULL + 512);
        QCOMPARE(DISK_ERRORSCAN_PARAM::lm_get_disk_size(disk.file().toLocal8Bit().constData(), &size), ENOTTY);
        QCOMPARE(DISK_ERRORSCAN_PARAM::lm_get_disk_size("/dev/morvik-no-such-disk", &size), ENOENT);
        // A root-only directory lets the copied regular file pass the directory check, so
        // PARAM_SETVALUE reaches the size query and returns ENOTTY from it.
        QTemporaryDir dir(testing::rootOnlyDirTemplate());
        QVERIFY(dir.isValid());
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QVERIFY(QFile::copy(disk.file(), plain));
        DISK_ERRORSCAN_PARAM param;
        QCOMPARE(param.PARAM_SETVALUE(plain, false, 0), ENOTTY);
    }

    // The scan opens the disk's name again on its own thread: a name that
    // leads through a directory other users may write is refused at once.
    void linkedDiskNeedsRootOwnedDirs()
    {
        testing::LoopDevice disk;
        QVERIFY2(disk.attachSparseFile(QStringLiteral("/dev/shm"), 2 * 1048576ULL), qPrintable(disk.error()));
        QTemporaryDir dir(testing::rootOnlyDirTemplate());
        QVERIFY(dir.isValid());
        const QString link = dir.filePath(QStringLiteral("disk"));
        QVERIFY(QFile::link(disk.device(), link));
        const struct {
            mode_t mode;
            int status;
        } cases[] = {{0755, 0}, {0775, EACCES}, {0777, EACCES}, {01777, EACCES}};
        for (const auto& c : cases) {
            QCOMPARE(chmod(dir.path().toLocal8Bit().constData(), c.mode), 0);
            DISK_ERRORSCAN_PARAM param;
            QCOMPARE(param.PARAM_SETVALUE(link, false, 0), c.status);
            QCOMPARE(param.end, c.status == 0 ? 2 * 1048576ULL : 0ULL);
        }
        DISK_ERRORSCAN_PARAM param;
        // A relative name is refused with EACCES.
        QCOMPARE(param.PARAM_SETVALUE(QStringLiteral("dev/") + QFileInfo(disk.device()).fileName(), false, 0), EACCES);
    }

    void openFlags()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray path = (dir.path() + QStringLiteral("/f")).toLocal8Bit();
        int fd = -1;
        QCOMPARE(lm_open(path.constData(), LM_OPEN_READ, &fd), ENOENT);

        // Under umask 022 the new file ends up 0755, so the mode check pins what lm_open creates;
        // the old mask is restored right after.
        const mode_t mask = umask(022);
        QCOMPARE(lm_open(path.constData(), LM_OPEN_WRITE | LM_OPEN_CREATE, &fd), 0);
        umask(mask);
        QCOMPARE(fcntl(fd, F_GETFL) & O_ACCMODE, O_WRONLY);
        QCOMPARE(write(fd, "abc", 3), ssize_t(3));
        close(fd);
        struct stat st;
        QCOMPARE(stat(path.constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0755));

        // EXCLUSIVE with CREATE fails with EEXIST because the file now exists.
        QCOMPARE(lm_open(path.constData(), LM_OPEN_READWRITE | LM_OPEN_CREATE | LM_OPEN_EXCLUSIVE, &fd), EEXIST);

        QCOMPARE(lm_open(path.constData(), LM_OPEN_READ, &fd), 0);
        QCOMPARE(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
        // A plain read open also sets close-on-exec.
        QCOMPARE(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        close(fd);

        QCOMPARE(lm_open(path.constData(), LM_OPEN_READWRITE | LM_OPEN_TRUNCATE | LM_OPEN_SYNC, &fd), 0);
        QCOMPARE(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
        QCOMPARE(fcntl(fd, F_GETFL) & O_SYNC, O_SYNC);
        // TRUNCATE drops the 3 bytes written earlier, so the end of the file is offset 0.
        QCOMPARE(lseek(fd, 0, SEEK_END), off_t(0));
        close(fd);
    }

    // G counts as GiB and T is multiplied by 1024 (1.5T gives 1536); a comma works as the decimal
    // point; M, a missing number or empty text give -1.
    void dfSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("gib");
        QTest::newRow("GiB") << "3.7G" << 3.7;
        QTest::newRow("whole GiB") << "12G" << 12.0;
        QTest::newRow("decimal comma") << "3,5G" << 3.5;
        QTest::newRow("TiB") << "1.5T" << 1536.0;
        QTest::newRow("MiB") << "900M" << -1.0;
        QTest::newRow("unit only") << "G" << -1.0;
        QTest::newRow("no number") << "xG" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
    }

    void dfSizes()
    {
        QFETCH(QString, text);
        QFETCH(double, gib);
        QCOMPARE(df_size_gib(text), gib);
    }

    void unsafeNamesRunNoShell()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.path() + QStringLiteral("/ran");
        DISK_ERRORSCAN_PARAM param;
        for (const QString& name :
             {QStringLiteral("/dev/x;touch ") + marker, QStringLiteral("/dev/x$(touch ") + marker + ")",
              QStringLiteral("/dev/x`touch ") + marker + "`"}) {
            // Each name would run touch if a shell read it; getdiskavailablespace returns empty,
            // and the marker file must still be absent afterwards.
            QVERIFY(param.getdiskavailablespace(name).isEmpty());
        }
        QVERIFY(!QFile::exists(marker));
    }
};

QTEST_GUILESS_MAIN(ScanParamTest)
#include "tst_scan_param.moc"
