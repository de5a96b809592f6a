#include "instancechannel.h"
#include "singleinstance.h"
#include "wait.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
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

// A copy of the program in a tree of the test, and its log of today. Each
// test runs it with a runtime folder of its own.
const QString kProgram = QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/morvik-gui-locktest");

QString programLog()
{
    return QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/log/%1/log.txt")
        .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
}

QString ownName(const QString& folder, const char* suffix)
{
    return QStringLiteral("%1/morvik-gui-%2%3").arg(folder).arg(geteuid()).arg(QLatin1String(suffix));
}

// A folder of this user only: what a runtime folder must be.
bool privateFolderOfThisUser(const QString& path)
{
    struct stat info = {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()
        && (info.st_mode & 0077) == 0;
}

// Sets or (null value) unsets an environment variable until it goes.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_before(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentValue()
    {
        if (m_had)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_before;
};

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
    void lockAndSocketInTheUsersOwnFolder_data();
    void lockAndSocketInTheUsersOwnFolder();
    void channelCarriesTheShowRequest();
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
    // The program with the runtime folder `runtime`.
    void startProgram(QProcess& program, const QString& runtime) const;
    QByteArray lockFile() const { return QFile::encodeName(ownName(m_runtime.path(), ".lock")); }

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime; // the runtime folder of the program copies
};

void TestSingleInstance::init()
{
    QDir(QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/bin/log")).removeRecursively();
    QFile::remove(QStringLiteral(MORVIK_TEST_PROGRAM_DIR "/files/config/common.ini"));
}

void TestSingleInstance::startProgram(QProcess& program, const QString& runtime) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    program.setProcessEnvironment(env);
    program.start(kProgram, QStringList());
}

// The lock and the socket are the user's own, named by the user id, in the
// user's runtime folder, or in a private folder of the user in the
// temporary folder when that one cannot be used.
void TestSingleInstance::lockAndSocketInTheUsersOwnFolder_data()
{
    QTest::addColumn<QByteArray>("runtime"); // XDG_RUNTIME_DIR; null: unset
    QTest::addColumn<bool>("used");          // that folder, or one of the user's in the temporary folder

    {
        QFile file(m_dir.filePath(QStringLiteral("a-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QTest::newRow("the user's runtime folder") << QFile::encodeName(m_runtime.path()) << true;
    QTest::newRow("no runtime folder named") << QByteArray() << false;
    QTest::newRow("a runtime folder that is not there") << QByteArray("/nonexistent/runtime") << false;
    QTest::newRow("a runtime folder that is a file")
        << QFile::encodeName(m_dir.filePath(QStringLiteral("a-file"))) << false;
}

void TestSingleInstance::lockAndSocketInTheUsersOwnFolder()
{
    QFETCH(QByteArray, runtime);
    QFETCH(bool, used);
    QTemporaryDir temporaryFolder;
    const EnvironmentValue runtimeDir("XDG_RUNTIME_DIR", runtime);
    const EnvironmentValue temporary("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    const QString found = userRuntimeFolder();
    if (used)
        QCOMPARE(found, QFile::decodeName(runtime));
    else
        QVERIFY2(found.startsWith(temporaryFolder.path() + QLatin1Char('/')), qPrintable(found));
    QVERIFY2(privateFolderOfThisUser(found), qPrintable(found));
    QCOMPARE(userLockFile(), ownName(found, ".lock"));
    QCOMPARE(userInstanceSocket(), ownName(found, ".socket"));
}

// A second copy reaches the running one: one request, "show", also when a
// copy that ended left its socket file behind; anything else is dropped.
void TestSingleInstance::channelCarriesTheShowRequest()
{
    const QString path = ownName(m_runtime.path(), ".socket");
    {
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    InstanceChannel channel;
    QVERIFY(channel.listen(path));
    QSignalSpy shows(&channel, &InstanceChannel::showRequested);

    QLocalSocket other;
    other.connectToServer(path);
    QVERIFY(other.waitForConnected(5000));
    other.write("hello");
    QVERIFY(other.waitForBytesWritten(5000));
    QVERIFY(!shows.wait(500));

    QVERIFY(InstanceChannel::askToShow(path));
    QVERIFY(shows.wait(5000));
    QCOMPARE(shows.count(), 1);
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
    const pid_t holder = holdLockElsewhere(lockFile());
    QVERIFY(holder > 0);

    QProcess program;
    startProgram(program, m_runtime.path());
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
    const pid_t holder = holdLockElsewhere(lockFile());
    QVERIFY(holder > 0);
    QProcess program;
    startProgram(program, m_runtime.path());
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
    startProgram(first, m_runtime.path());
    QVERIFY(first.waitForStarted());
    const QByteArray lock = lockFile();
    testing::waitUntil([&first, &lock] { return lockedElsewhere(lock) || first.state() != QProcess::Running; }, 15000);
    QVERIFY2(lockedElsewhere(lock), "the first copy did not take the lock");

    QProcess second;
    startProgram(second, m_runtime.path());
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitCode(), 0);

    // The first copy runs on with its window.
    QTest::qWait(200);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();
    QVERIFY(first.waitForFinished(5000));
}

// A folder in place of the lock file.
void TestSingleInstance::programSaysWhenLockCannotBeTaken()
{
    QTemporaryDir runtime;
    QVERIFY(QDir().mkdir(ownName(runtime.path(), ".lock")));
    QProcess program;
    startProgram(program, runtime.path());
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY(program.exitCode() != 0);
    const QByteArray error = program.readAllStandardError();
    QVERIFY2(error.contains("open lockfile"), error.constData());
    QVERIFY2(error.contains("cannot take the single-instance lock"), error.constData());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
