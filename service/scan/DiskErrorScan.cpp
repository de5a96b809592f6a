#include "DiskErrorScan.h"

#include "servicelog.h"

DiskErrorScan::DiskErrorScan(QObject *parent)
    : QThread(parent)
{
}

void DiskErrorScan::set_param(const DISK_ERRORSCAN_PARAM &param)
{
    m_param = param;
    service_log(LOG_INFO, "%s", m_param.toStr().toLocal8Bit().constData());
    m_reported = false;
    m_running = true;
}

void DiskErrorScan::stop()
{
    service_log(LOG_INFO, "disk scan error stop.");
    m_running = false;
}

bool DiskErrorScan::busy() const
{
    return isRunning() && !m_reported;
}

void DiskErrorScan::finish(int status)
{
    m_reported = true;
    emit work_done(status);
}

void DiskErrorScan::run()
{
    const int statusRead = read_check();
    if (statusRead == 0) {
        const int statusWrite = m_param.isreadwriteverify ? write_check() : 0;
        if (statusWrite == DISK_SCAN_STOPPED) {
            service_log(LOG_INFO, "read total size, diskscanstop: %llu", m_readTotal);
            finish(-1);
        } else {
            service_log(LOG_INFO, "read total size: %llu, statusread:%d, statuswrite:%d", m_readTotal, 0, statusWrite);
            finish(statusWrite != 0 ? 1 : 0);
        }
        return;
    }
    service_log(LOG_INFO, "read total size: %llu, statusread:%d", m_readTotal, statusRead);
    if (statusRead == DISK_SCAN_STOPPED) {
        service_log(LOG_INFO, "read total size, diskscanstop: %llu", m_readTotal);
        finish(-1);
    } else {
        service_log(LOG_INFO, "read total size: %llu, statusread:%d, statuswrite:%d", m_readTotal, statusRead, 0);
        finish(1);
    }
}
