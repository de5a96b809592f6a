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
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "diskScan AUTHOR_FAILED");
        return SERVICE_NOT_AUTHORIZED;
    }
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
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "diskScan AUTHOR_FAILED");
        return SERVICE_NOT_AUTHORIZED;
    }
    m_diskErrorScan->stop();
    return SERVICE_SCAN_STOP_REQUESTED;
}
