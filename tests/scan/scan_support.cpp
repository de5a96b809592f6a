/*
 * Helpers for the scan tests, built on run_command, which runs an external program with merged
 * output and fixed time limits. ScanRecorder subscribes to the service's three scan signals on the
 * rig's bus connection and appends each one to a public list. Its wait methods poll those lists
 * while pumping the event loop. runs_of and total_of summarise the recorded lists. LoopFile and
 * FaultyDisk set up a backing file and loop device in the constructor, leaving device() empty on
 * any failure, and tear down whatever was set up in the destructor.
 */
#include "scan_support.h"

#include "servicerig.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

const char kService[] = "com.velta.morvik.dbus";

} // namespace

int run_command(const QString &program, const QStringList &args, const QByteArray &input, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // Returning -1 keeps a failure to start apart from any real exit code.
    if (!process.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    // After a time-out the process is killed and waited for, so it is reaped before the function
    // returns.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // A crashed process yields -1 even though exitCode() still holds a value.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool unmount(const QString &path)
{
    // 100 attempts 100 ms apart give roughly ten seconds, plus the time the commands take, before
    // falling back to a lazy detach.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (run_command(QStringLiteral("umount"), {path}) == 0)
            return true;
        QThread::msleep(100);
    }
    return run_command(QStringLiteral("umount"), {QStringLiteral("-l"), path}) == 0;
}

bool ScanRecorder::listen(ServiceRig &rig)
{
    QDBusConnection bus = rig.connection();
    const QString service = QString::fromLatin1(kService);
    // The one service name serves as both the sender and the interface of every signal, on object
    // path "/".
    bool ok = bus.connect(service, QStringLiteral("/"), service, QStringLiteral("result_ready"), this,
                          SLOT(onRead(qulonglong, int)));
    // The new connect comes before "&& ok", so each connect runs even after an earlier failure,
    // and ok ends true only if all three succeeded.
    ok = bus.connect(service, QStringLiteral("/"), service, QStringLiteral("result_write"), this,
                     SLOT(onWrite(qulonglong, int)))
        && ok;
    ok = bus.connect(service, QStringLiteral("/"), service, QStringLiteral("work_done"), this, SLOT(onDone(int)))
        && ok;
    // A call after the match rules makes sure the bus applies them first.
    return ok && rig.call(QStringLiteral("setHotplug"), {1}).type() == QDBusMessage::ReplyMessage;
}

void ScanRecorder::clear()
{
    reads.clear();
    writes.clear();
    done.clear();
}

bool ScanRecorder::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so a condition that is already true succeeds even
    // with a zero time-out. Each pass processes events for at most 50 ms.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

bool ScanRecorder::waitDone(int timeoutMs)
{
    return waitUntil([this] { return !done.isEmpty(); }, timeoutMs);
}

bool ScanRecorder::waitReads(int count, int timeoutMs)
{
    return waitUntil([this, count] { return reads.size() >= count; }, timeoutMs);
}

bool ScanRecorder::waitWrites(int count, int timeoutMs)
{
    return waitUntil([this, count] { return writes.size() >= count; }, timeoutMs);
}

void ScanRecorder::onRead(qulonglong size, int status)
{
    reads << qMakePair(size, status);
}

void ScanRecorder::onWrite(qulonglong size, int status)
{
    writes << qMakePair(size, status);
}

void ScanRecorder::onDone(int status)
{
    done << status;
}

QList<QPair<QPair<qulonglong, int>, int>> runs_of(const QList<QPair<qulonglong, int>> &signals_)
{
    QList<QPair<QPair<qulonglong, int>, int>> runs;
    for (const auto &signal : signals_) {
        // Only neighbouring equal pairs merge: [A, A, B, A] gives (A, 2), (B, 1), (A, 1).
        if (!runs.isEmpty() && runs.last().first == signal)
            ++runs.last().second;
        else
            runs << qMakePair(signal, 1);
    }
    return runs;
}

qulonglong total_of(const QList<QPair<qulonglong, int>> &signals_)
{
    qulonglong total = 0;
    // Only sizes are summed and statuses are ignored: three 1 MiB signals plus one of 512 give
    // 3146240.
    for (const auto &signal : signals_)
        total += signal.first;
    return total;
}

LoopFile::LoopFile(const QString &dir, qulonglong size, bool partitions)
{
    QString path;
    if (run_command(QStringLiteral("mktemp"), {QStringLiteral("-p"), dir, QStringLiteral("morvik-scan.XXXXXX")},
                    QByteArray(), &path)
        != 0)
        return;
    // mktemp ends its output with a newline. m_file is set before the resize, so a failed resize
    // still leaves the file for the destructor to remove.
    m_file = path.trimmed();
    if (!QFile::resize(m_file, static_cast<qint64>(size)))
        return;
    QStringList args{QStringLiteral("--find"), QStringLiteral("--show"), m_file};
    if (partitions)
        args.prepend(QStringLiteral("--partscan"));
    QString device;
    if (run_command(QStringLiteral("losetup"), args, QByteArray(), &device) == 0)
        m_device = device.trimmed();
}

LoopFile::~LoopFile()
{
    if (!m_device.isEmpty())
        run_command(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

FaultyDisk::FaultyDisk(qulonglong size, const QStringList &badRegions, int delayMs)
{
    // Without a mount directory, m_fs stays null and device() stays empty.
    if (!m_mount.isValid())
        return;
    QStringList args{m_mount.path(), QString::number(size)};
    for (const QString &region : badRegions)
        args << QStringLiteral("--bad=") + region;
    if (delayMs > 0)
        args << QStringLiteral("--delay-ms=%1").arg(delayMs);
    m_fs.reset(new QProcess);
    m_fs->setProcessChannelMode(QProcess::ForwardedChannels);
    m_fs->start(QStringLiteral(MORVIK_FAULTFS), args);
    if (!m_fs->waitForStarted(5000))
        return;
    const QString image = m_mount.path() + QStringLiteral("/disk.img");
    QElapsedTimer timer;
    timer.start();
    // The image reaching its full size shows that the file system is mounted and serving. The wait
    // gives up after ten seconds or if the process has already ended.
    while (QFileInfo(image).size() != static_cast<qint64>(size)) {
        if (timer.elapsed() > 10000 || m_fs->state() != QProcess::Running)
            return;
        QThread::msleep(20);
    }
    QString device;
    if (run_command(QStringLiteral("losetup"),
                    {QStringLiteral("--read-only"), QStringLiteral("--find"), QStringLiteral("--show"), image},
                    QByteArray(), &device)
        == 0)
        m_device = device.trimmed();
    // Without read-ahead every read asks for exactly its own block, so a
    // failing region never spills over into the block before it.
    if (!m_device.isEmpty())
        run_command(QStringLiteral("blockdev"), {QStringLiteral("--setra"), QStringLiteral("0"), m_device});
}

FaultyDisk::~FaultyDisk()
{
    // The loop device holds disk.img open, so it is detached before the file system is told to
    // end.
    if (!m_device.isEmpty())
        run_command(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    if (m_fs) {
        // The file system unmounts itself when told to end.
        m_fs->terminate();
        // If the file system has not ended within ten seconds, it is unmounted from outside and
        // then killed.
        if (!m_fs->waitForFinished(10000)) {
            unmount(m_mount.path());
            m_fs->kill();
            m_fs->waitForFinished(5000);
        }
    }
}
