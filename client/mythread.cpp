/*
 * Runs the periodic life check on its own thread over a list of disk names that the GUI thread
 * edits. One mutex guards the list, the enable flag, the life value, the last abnormal result and
 * the stop flag, and the condition variable lets stop() cut a wait short. Each enabled round reads
 * every disk's SMART pages without holding the lock and stores the names found abnormal. If there
 * are any, it turns checking off and emits signaldealMsg().
 */
#include "mythread.h"

#include "lifecheck.h"

#include <algorithm>

Mythread::Mythread()
    : QThread(nullptr)
{
}

Mythread::~Mythread()
{
    // stop() must come first: without it the loop never ends, and wait() would not return.
    stop();
    wait();
}

void Mythread::loadDevices(std::vector<QString>& list)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    devices = list;
}

void Mythread::addDevice(QString name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A name already listed is not added twice.
    if (std::find(devices.begin(), devices.end(), name) == devices.end())
        devices.push_back(name);
}

void Mythread::delDevice(QString name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find(devices.begin(), devices.end(), name);
    if (it != devices.end())
        devices.erase(it);
}

std::vector<QString> Mythread::getDevices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return devices;
}

bool Mythread::getCheckEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return checkEnabled;
}

void Mythread::setCheckEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    checkEnabled = enabled;
}

int Mythread::getLifeValue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return lifeValue;
}

void Mythread::setLifeValue(int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    lifeValue = value;
}

std::vector<QString> Mythread::getAbnormal() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate is read under the same lock that stop() takes, so a stop requested before
        // the wait began returns at once, and spurious wakeups are ignored.
        m_wakeUp.wait_for(lock, CHECK_PERIOD, [this] { return m_stop; });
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
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop || i >= devices.size())
                break;
            name = devices[i];
        }
        if (checkDeviceLife(name) == LifeState::Abnormal)
            found.push_back(name);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The result is replaced every round, so a round without findings empties it.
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_wakeUp.notify_all();
}

bool Mythread::stopRequested() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}
