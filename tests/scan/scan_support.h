#ifndef MORVIK_SCAN_SUPPORT_H
#define MORVIK_SCAN_SUPPORT_H

#include <QList>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ServiceRig;

// Runs a command; its exit code, or -1 when it did not end normally.
int run_command(const QString &program, const QStringList &args, const QByteArray &input = QByteArray(),
                QString *output = nullptr);

// A template for a QTemporaryDir that holds names the service is to open:
// it takes names only through directories that root alone may write, which
// /run is and the sticky, world-writable temporary folder is not.
inline QString rootOnlyDirTemplate()
{
    return QStringLiteral("/run/morvik-test-XXXXXX");
}

// Unmounts path. A loop device that another process (the udev daemon, for
// one) still holds lets go of its file only when that one closes it, so a
// busy file system is tried again for a while and finally detached lazily.
bool unmount(const QString &path);

// The scan signals that a bus client of the rig receives.
class ScanRecorder : public QObject
{
    Q_OBJECT

public:
    bool listen(ServiceRig &rig);
    void clear();
    // Processes bus messages until work_done arrives; false on time-out.
    bool waitDone(int timeoutMs = 60000);
    // Processes bus messages until count result_ready (or result_write)
    // messages are in.
    bool waitReads(int count, int timeoutMs = 30000);
    bool waitWrites(int count, int timeoutMs = 60000);

    QList<QPair<qulonglong, int>> reads;
    QList<QPair<qulonglong, int>> writes;
    QList<int> done;

private slots:
    void onRead(qulonglong size, int status);
    void onWrite(qulonglong size, int status);
    void onDone(int status);

private:
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs);
};

// (size, status) runs: [(1 MiB, 1) x 3, (512, 2)] -> {((1 MiB, 1), 3), ((512, 2), 1)}.
QList<QPair<QPair<qulonglong, int>, int>> runs_of(const QList<QPair<qulonglong, int>> &signals_);
qulonglong total_of(const QList<QPair<qulonglong, int>> &signals_);

// A loop device over a sparse file of the given size, in dir (which should
// be a tmpfs so reads of the holes cost no disk). Detached and removed again
// by the destructor. With partitions, the device is attached with partition
// scanning: the kernel then drops partitions a former user of the device
// left behind, and its own when the device is detached.
class LoopFile
{
public:
    LoopFile(const QString &dir, qulonglong size, bool partitions = false);
    ~LoopFile();
    QString device() const { return m_device; }
    QString file() const { return m_file; }

private:
    QString m_file;
    QString m_device;
};

// A loop device over the file that morvik-faultfs serves: zero bytes, except
// that reads touching the bad regions fail with EIO; every read of the file
// system waits delayMs first. Everything is torn down by the destructor.
class FaultyDisk
{
public:
    FaultyDisk(qulonglong size, const QStringList &badRegions, int delayMs = 0);
    ~FaultyDisk();
    QString device() const { return m_device; }

private:
    QTemporaryDir m_mount;
    std::unique_ptr<QProcess> m_fs;
    QString m_device;
};

#endif
