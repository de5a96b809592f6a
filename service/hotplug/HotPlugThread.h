#pragma once

#include <QString>
#include <QThread>

// Listens to device events on the uevent netlink channel for the life of the
// process and reports whole disks that are added (HOTPLUG_DISK_ADDED) or
// removed (HOTPLUG_DISK_REMOVED) under their /dev path.
class HotPlugThread : public QThread
{
    Q_OBJECT

public:
    explicit HotPlugThread(QObject* parent = nullptr);

    // Looks at one event message of len bytes and emits thread_hotplus_signal
    // for the add or remove event of a whole disk. Never reads past len.
    void parse_udevent_data(char* buf, int len);

    // The value of the first property that starts with key (for example
    // "ACTION="), or null. Only the len bytes at buf are looked at; the value
    // ends at its terminating zero or at buf + len, whichever comes first.
    const char* parse_key_value(const char* buf, int len, const char* key);

signals:
    void thread_hotplus_signal(int status, QString disk);

protected:
    void run() override;
};
