#pragma once

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <utility>

// Runs the service's long work on threads of its own (secure erase,
// firmware download, TRIM, the vendor command sequence), so that the main
// thread goes on serving other callers, and keeps which disks such work is
// using: a disk in use gets no second command sequence that could cut into
// the first (a command between ERASE PREPARE and ERASE UNIT aborts the
// erase). Used from the main thread only; the work itself runs elsewhere.
class DiskWork : public QObject
{
public:
    explicit DiskWork(QObject* parent = nullptr);
    ~DiskWork() override;

    // The name under which a disk is kept: its canonical path, so that two
    // names of one device are one disk; the name itself when it has none.
    static QString diskKey(const QString& devname);
    // True while work runs on the disk.
    bool inUse(const QString& devname) const;

    // Marks the disk in use and runs work() on a worker thread; then, back
    // on this object's thread, frees the disk and calls done(result). False,
    // with nothing run, when the disk is already in use.
    template <typename Work, typename Done>
    bool run(const QString& devname, Work work, Done done);

private:
    QSet<QString> m_inUse;
    // Last, so that it is the first to go: its destructor waits for the
    // work that still runs.
    QThreadPool m_workers;
};

template <typename Work, typename Done>
bool DiskWork::run(const QString& devname, Work work, Done done)
{
    const QString key = diskKey(devname);
    if (m_inUse.contains(key))
        return false;
    m_inUse.insert(key);
    m_workers.start([this, key, work, done] {
        auto result = work();
        QMetaObject::invokeMethod(
            this,
            [this, key, done, result] {
                m_inUse.remove(key);
                done(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}
