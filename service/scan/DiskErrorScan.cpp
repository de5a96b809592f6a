/*
 * Runs one surface scan on the thread. set_param arms the running and reported flags, and run does
 * the read check and then, only after it passes, the write check. finish sends work_done once per
 * run. stop clears the flag that the checks poll.
 */
#include "DiskErrorScan.h"

#include "servicelog.h"

DiskErrorScan::DiskErrorScan(QObject* parent)
    : QThread(parent)
{
}

void DiskErrorScan::set_param(const DISK_ERRORSCAN_PARAM& param)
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
    // Once the scan has reported, it no longer counts as busy while its thread finishes.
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
    if (statusRead == DISK_SCAN_OK) {
        // When the write check is skipped it counts as passed, so a clean read with no write path
        // ends SCAN_END_OK.
        const int statusWrite = m_param.isreadwriteverify ? write_check() : DISK_SCAN_OK;
        if (statusWrite == DISK_SCAN_STOPPED) {
            service_log(LOG_INFO, "read total size, diskscanstop: %llu", m_readTotal);
            finish(SCAN_END_STOPPED);
        } else {
            service_log(LOG_INFO, "read total size: %llu, statusread:%d, statuswrite:%d", m_readTotal, DISK_SCAN_OK,
                        statusWrite);
            finish(statusWrite != DISK_SCAN_OK ? SCAN_END_FAILED : SCAN_END_OK);
        }
        return;
    }
    service_log(LOG_INFO, "read total size: %llu, statusread:%d", m_readTotal, statusRead);
    if (statusRead == DISK_SCAN_STOPPED) {
        service_log(LOG_INFO, "read total size, diskscanstop: %llu", m_readTotal);
        finish(SCAN_END_STOPPED);
    } else {
        service_log(LOG_INFO, "read total size: %llu, statusread:%d, statuswrite:%d", m_readTotal, statusRead,
                    DISK_SCAN_OK);
        finish(SCAN_END_FAILED);
    }
}
