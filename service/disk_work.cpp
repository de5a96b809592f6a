#include "disk_work.h"

#include <QFileInfo>

namespace {

// Each piece of long work has a thread: work on one disk never waits for
// work on another. Far more than the disks a machine has.
const int kMaxWorkers = 64;

} // namespace

DiskWork::DiskWork(QObject* parent)
    : QObject(parent)
{
    m_workers.setMaxThreadCount(kMaxWorkers);
}

DiskWork::~DiskWork()
{
    m_workers.waitForDone();
}

QString DiskWork::diskKey(const QString& devname)
{
    const QString canonical = QFileInfo(devname).canonicalFilePath();
    return canonical.isEmpty() ? devname : canonical;
}

bool DiskWork::inUse(const QString& devname) const
{
    return m_inUse.contains(diskKey(devname));
}
