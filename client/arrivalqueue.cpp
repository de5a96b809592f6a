#include "arrivalqueue.h"

#include "devicescan.h"
#include "thread.h"

ArrivalQueue::ArrivalQueue(QObject* scanHost, QObject* parent)
    : QObject(parent)
    , m_scanThread(new Thread(scanDeviceSpecific, scanHost))
{
    m_scanThread->setParent(this);
    connect(m_scanThread, &QThread::finished, this, &ArrivalQueue::slotScanEnded);
}

ArrivalQueue::~ArrivalQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.clear();
    }
    m_scanThread->wait();
}

void ArrivalQueue::add(const QString& name)
{
    if (name.isEmpty()) // an empty name would read as "nothing waits"
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.push_back(name);
    }
    m_scanThread->start();
}

QString ArrivalQueue::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_names.empty())
        return QString();
    const QString name = m_names.front();
    m_names.pop_front();
    return name;
}

bool ArrivalQueue::isEmpty() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_names.empty();
}

bool ArrivalQueue::isScanning() const
{
    return m_scanThread->isRunning();
}

// A disk added after the scan found the queue empty, but before its thread
// ended, found the thread still running; it is scanned now.
void ArrivalQueue::slotScanEnded()
{
    if (!isEmpty())
        m_scanThread->start();
}
