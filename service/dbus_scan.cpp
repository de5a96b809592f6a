// Surface scans: start one on the scan worker, or ask it to stop. Progress
// and the end travel back as the bus signals result_ready, result_write and
// work_done.
#include "dbus.h"

#include "DiskErrorScan.h"
#include "authorization.h"
#include "result_codes.h"
#include "servicelog.h"

int dbus::diskScan(QString devname, bool isquick, int cubenumbers)
{
    return guarded(MORVIK_ACTION_MODIFY, refusal_line("diskScan AUTHOR_FAILED"), SERVICE_NOT_AUTHORIZED,
                   [this, devname, isquick, cubenumbers] { return startScan(devname, isquick, cubenumbers); });
}

int dbus::startScan(const QString& devname, bool isquick, int cubenumbers)
{
    // New parameters under a running scan would change it mid-way; the
    // running scan goes on and this request is refused.
    if (m_diskErrorScan->busy()) {
        service_log(LOG_WARNING, "diskScan refused: a scan is running");
        return SERVICE_SCAN_REJECTED;
    }
    // A scan that has sent work_done may still be leaving its thread.
    m_diskErrorScan->wait();
    DISK_ERRORSCAN_PARAM param;
    if (param.PARAM_SETVALUE(devname, isquick, cubenumbers) != 0)
        return SERVICE_SCAN_REJECTED;
    m_diskErrorScan->set_param(param);
    m_diskErrorScan->start(QThread::InheritPriority);
    return SERVICE_OK;
}

int dbus::diskScanStop()
{
    return guarded(MORVIK_ACTION_MODIFY, refusal_line("diskScan AUTHOR_FAILED"), SERVICE_NOT_AUTHORIZED,
                   [this]() -> int {
                       m_diskErrorScan->stop();
                       return SERVICE_SCAN_STOP_REQUESTED;
                   });
}
