#include "singleinstance.h"
#include "wait.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A process other than this one that holds the lock on `path` until it is
// killed; 0 when it could not take the lock.
pid_t holdLockElsewhere(const QByteArray& path)
{
    int ready[2];
    if (pipe(ready) != 0)
        return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const char taken = checkOnly(path.constData()) == LockResult::Acquired ? 1 : 0;
        if (write(ready[1], &taken, 1) != 1 || !taken)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    const bool ok = pid > 0 && read(ready[0], &taken, 1) == 1 && taken;
    close(ready[0]);
    if (!ok && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return 0;
    }
    return pid;
}

void release(pid_t holder)
{
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

// True while another process holds a lock on `path`.
bool lockedElsewhere(const QByteArray& path)
{
    const int fd = open(path.constData(), O_WRONLY);
    if (fd < 0)
        return false;
    const bool locked = lockf(fd, F_TEST, 0) != 0;
    close(fd);
    return locked;
}

// The copy of the program built with the lock file MORVIK_TEST_LOCK_FILE,
// and its log of today.
const QString kProgram = QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/morvik-gui-locktest");
const QString kProgramNoLockDir = QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/morvik-gui-nolockdir");

QString programLog()
{
    return QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/log/%1/log.txt")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

void writeCommonIni(const QByteArray& content)
{
    QDir().mkpath(QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/config"));
    QFile ini(QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/config/common.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(content);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void takesLockAndCreatesFile();
    void lockHeldByAnotherProcess();
    void lockFreeAgainWhenHolderEnds();
    void missingDirectoryFails();
    void directoryInPlaceOfFileFails();
    void secondCopyOfProgramExitsWithoutWindow();
    void logLevelFromCommonIni();
    void twoCopiesOfProgram();
    void programSaysWhenLockCannotBeTaken();

private:
    QTemporaryDir m_dir;
};

void TestSingleInstance::init()
{
    QDir(QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/log")).removeRecursively();
    QFile::remove(QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/config/common.ini"));
}

void TestSingleInstance::takesLockAndCreatesFile()
{
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("first.lock")));
    QCOMPARE(checkOnly(path.constData()), LockResult::Acquired);
    struct stat info = {};
    QCOMPARE(stat(path.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 0022, mode_t(0)); // created 0644 at most
    QVERIFY(info.st_mode & S_IWUSR);
}

void TestSingleInstance::lockHeldByAnotherProcess()
{
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("held.lock")));
    const pid_t holder = holdLockElsewhere(path);
    QVERIFY(holder > 0);
    QCOMPARE(checkOnly(path.constData()), LockResult::HeldByOther);
    release(holder);
}

void TestSingleInstance::lockFreeAgainWhenHolderEnds()
{
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("released.lock")));
    const pid_t holder = holdLockElsewhere(path);
    QVERIFY(holder > 0);
    release(holder);
    QCOMPARE(checkOnly(path.constData()), LockResult::Acquired);
}

void TestSingleInstance::missingDirectoryFails()
{
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("no/such/dir/lockfile.txt")));
    QCOMPARE(checkOnly(path.constData()), LockResult::Failed);
}

void TestSingleInstance::directoryInPlaceOfFileFails()
{
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("adir")));
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("adir")));
    QCOMPARE(checkOnly(path.constData()), LockResult::Failed);
}

void TestSingleInstance::secondCopyOfProgramExitsWithoutWindow()
{
    const pid_t holder = holdLockElsewhere(MORVIK_TEST_LOCK_FILE);
    QVERIFY(holder > 0);

    QProcess program;
    program.start(kProgram, QStringList());
    // A copy that built a window would run its event loop until killed.
    const bool ended = program.waitForFinished(15000);
    release(holder);
    QVERIFY(ended);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(program.readAllStandardError().contains("lock file error"), "no system error on standard error");

    QFile log(programLog());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral(
                 R"(^ \d\d:\d\d:\d\d\.\d\d\d \[debug\]: open lockfile.txt failed ---\S*main\.cpp:\d+\r\n$)"))),
             qPrintable(text));
}

void TestSingleInstance::logLevelFromCommonIni()
{
    writeCommonIni("[LOG]\nLEVEL=4\n");
    const pid_t holder = holdLockElsewhere(MORVIK_TEST_LOCK_FILE);
    QVERIFY(holder > 0);
    QProcess program;
    program.start(kProgram, QStringList());
    const bool ended = program.waitForFinished(15000);
    release(holder);
    QVERIFY(ended);
    QCOMPARE(program.exitCode(), 0);
    // The debug line is below level 4: no line and no log directory.
    QVERIFY(!QFileInfo::exists(QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/log")));
}

void TestSingleInstance::twoCopiesOfProgram()
{
    QProcess first;
    first.start(kProgram, QStringList());
    QVERIFY(first.waitForStarted());
    testing::waitUntil(
        [&first] { return lockedElsewhere(MORVIK_TEST_LOCK_FILE) || first.state() != QProcess::Running; }, 15000);
    QVERIFY2(lockedElsewhere(MORVIK_TEST_LOCK_FILE), "the first copy did not take the lock");

    QProcess second;
    second.start(kProgram, QStringList());
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);

    // The first copy runs on with its window.
    QTest::qWait(200);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished(5000));
}

void TestSingleInstance::programSaysWhenLockCannotBeTaken()
{
    QProcess program;
    program.start(kProgramNoLockDir, QStringList());
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QByteArray error = program.readAllStandardError();
    QVERIFY2(error.contains("open lockfile"), error.constData());
    QVERIFY2(error.contains("cannot take the single-instance lock"), error.constData());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
