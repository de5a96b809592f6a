#include "mythread.h"

#include "lifecheck.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <algorithm>

Mythread::Mythread()
    : QThread(nullptr)
{
}

Mythread::~Mythread()
{
    stop();
    wait();
}

void Mythread::loadDevices(std::vector<QString> &list)
{
    QMutexLocker lock(&m_mutex);
    devices = list;
}

void Mythread::addDevice(QString name)
{
    QMutexLocker lock(&m_mutex);
    if (std::find(devices.begin(), devices.end(), name) == devices.end())
        devices.push_back(name);
}

void Mythread::delDevice(QString name)
{
    QMutexLocker lock(&m_mutex);
    const auto it = std::find(devices.begin(), devices.end(), name);
    if (it != devices.end())
        devices.erase(it);
}

std::vector<QString> Mythread::getDevices() const
{
    QMutexLocker lock(&m_mutex);
    return devices;
}

bool Mythread::getCheckEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return checkEnabled;
}

void Mythread::setCheckEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    checkEnabled = enabled;
}

int Mythread::getLifeValue() const
{
    QMutexLocker lock(&m_mutex);
    return lifeValue;
}

void Mythread::setLifeValue(int value)
{
    QMutexLocker lock(&m_mutex);
    lifeValue = value;
}

std::vector<QString> Mythread::getAbnormal() const
{
    QMutexLocker lock(&m_mutex);
    return abnormal;
}

void Mythread::run()
{
    InquireLifeInfo();
}

void Mythread::InquireLifeInfo()
{
    while (!stopRequested()) {
        if (getCheckEnabled())
            checkDevices();
        QMutexLocker lock(&m_mutex);
        QDeadlineTimer period(CHECK_PERIOD_MS);
        while (!m_stop && !period.hasExpired())
            m_wakeUp.wait(&m_mutex, period);
    }
}

void Mythread::checkDevices()
{
    std::vector<QString> found;
    // The list is read again before every disk: the GUI thread may change it
    // while the (blocking) SMART reads run, which happen without the lock.
    for (size_t i = 0;; ++i) {
        QString name;
        {
            QMutexLocker lock(&m_mutex);
            if (m_stop || i >= devices.size())
                break;
            name = devices[i];
        }
        if (checkDeviceLife(name) == LifeState::Abnormal)
            found.push_back(name);
    }
    {
        QMutexLocker lock(&m_mutex);
        abnormal = found;
        // Cleared before the signal: the window may enable checking again
        // as soon as it has handled the signal.
        if (!found.empty())
            checkEnabled = false;
    }
    if (!found.empty())
        emit signaldealMsg();
}

void Mythread::stop()
{
    QMutexLocker lock(&m_mutex);
    m_stop = true;
    m_wakeUp.wakeAll();
}

bool Mythread::stopRequested() const
{
    QMutexLocker lock(&m_mutex);
    return m_stop;
}
