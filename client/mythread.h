#pragma once

#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// The life-warning monitor: checks the remaining life of every watched disk
// once per period and signals when at least one has reached its threshold.
// The GUI thread edits the watch list and the flag while the monitor runs,
// so the lists and the flag are reached only through the locked functions
// below. The thread ends on stop() or when the object is destroyed.
class Mythread : public QThread
{
    Q_OBJECT

public:
    // Time between two checks.
    static constexpr std::chrono::seconds CHECK_PERIOD{100000};

    Mythread();
    // Stops the thread and joins it.
    ~Mythread() override;

    void loadDevices(std::vector<QString>& devices);
    // Adds the disk unless it is watched already.
    void addDevice(QString name);
    // Removes the first occurrence of the disk.
    void delDevice(QString name);
    std::vector<QString> getDevices() const;

    // Whether the next cycle checks the disks; the monitor clears it after a
    // cycle that found an abnormal disk, the window sets it again.
    bool getCheckEnabled() const;
    void setCheckEnabled(bool enabled);
    int getLifeValue() const;
    void setLifeValue(int value);
    // The disks found abnormal by the last cycle, in watch-list order.
    std::vector<QString> getAbnormal() const;

    // The monitor's loop: a check when enabled, then the wait for the next
    // period. Returns only after stop().
    void InquireLifeInfo();
    // One check of all watched disks: sets the abnormal list and, when it is
    // not empty, clears the flag and emits signaldealMsg().
    void checkDevices();
    // Ends the loop, also during its wait; returns at once.
    void stop();

signals:
    void signaldealMsg();

protected:
    void run() override;

private:
    bool stopRequested() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::vector<QString> devices;
    bool checkEnabled = true;
    int lifeValue = 0;
    std::vector<QString> abnormal;
    bool m_stop = false;
};
