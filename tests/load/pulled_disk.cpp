#include "pulled_disk.h"

#include "scan_support.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <signal.h>

PulledDisk::PulledDisk(qulonglong size, int delayMs)
{
    if (!m_mount.isValid())
        return;
    m_fs.reset(new QProcess);
    m_fs->setProcessChannelMode(QProcess::ForwardedChannels);
    m_fs->start(QStringLiteral(MORVIK_FAULTFS),
                {m_mount.path(), QString::number(size), QStringLiteral("--delay-ms=%1").arg(delayMs)});
    if (!m_fs->waitForStarted(5000))
        return;
    const QString image = m_mount.path() + QStringLiteral("/disk.img");
    QElapsedTimer timer;
    timer.start();
    while (QFileInfo(image).size() != static_cast<qint64>(size)) {
        if (timer.elapsed() > 10000 || m_fs->state() != QProcess::Running)
            return;
        QThread::msleep(20);
    }
    m_mounted = true;
    QString device;
    if (run_command(QStringLiteral("losetup"),
                    {QStringLiteral("--read-only"), QStringLiteral("--find"), QStringLiteral("--show"), image},
                    QByteArray(), &device)
        == 0)
        m_device = device.trimmed();
}

bool PulledDisk::pull()
{
    if (!m_fs || m_fs->state() != QProcess::Running)
        return false;
    // A file system process that dies takes its connection with it: the
    // kernel fails every request that is waiting or still to come.
    ::kill(static_cast<pid_t>(m_fs->processId()), SIGKILL);
    return m_fs->waitForFinished(10000);
}

PulledDisk::~PulledDisk()
{
    if (!m_device.isEmpty())
        run_command(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    if (m_fs && m_fs->state() == QProcess::Running) {
        // The file system unmounts itself when told to end.
        m_fs->terminate();
        if (m_fs->waitForFinished(10000))
            return;
        m_fs->kill();
        m_fs->waitForFinished(5000);
    }
    // A killed file system leaves its mount behind.
    if (m_mounted)
        unmount(m_mount.path());
}
