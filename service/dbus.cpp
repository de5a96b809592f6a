#include "dbus.h"

#include "DiskErrorScan.h"
#include "HotPlugThread.h"
#include "servicelog.h"

dbus::dbus(QObject* parent)
    : QObject(parent)
    , m_diskErrorScan(new DiskErrorScan(this))
    , m_hotPlugThread(new HotPlugThread)
{
    // The workers emit from their own threads; these connections queue the
    // calls into the main thread, where the bus signals are sent.
    connect(m_diskErrorScan, &DiskErrorScan::result_ready, this, &dbus::slot_result_ready);
    connect(m_diskErrorScan, &DiskErrorScan::result_write, this, &dbus::slot_result_write);
    connect(m_diskErrorScan, &DiskErrorScan::work_done, this, &dbus::slot_work_done);
    connect(m_hotPlugThread, &HotPlugThread::thread_hotplus_signal, this, &dbus::thread_hotplus_slot);
    // The scan thread starts with each scan (diskScan).
    m_hotPlugThread->start(QThread::InheritPriority);
}

void dbus::slot_result_ready(qulonglong size, int status)
{
    emit result_ready(size, status);
}

void dbus::slot_result_write(qulonglong size, int status)
{
    emit result_write(size, status);
}

void dbus::slot_work_done(int status)
{
    service_log(LOG_WARNING, "dbus::slot_work_done");
    emit work_done(status);
}

void dbus::thread_hotplus_slot(int status, QString disk)
{
    emit hotplus_signal(status, disk);
}
