// Surface scans: start one on the scan worker, or ask it to stop. Progress
// and the end travel back as the bus signals result_ready, result_write and
// work_done.
#include "dbus.h"

#include "DiskErrorScan.h"
#include "authorization.h"
#include "servicelog.h"

int dbus::diskScan(QString devname, bool isquick, int cubenumbers)
{
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "diskScan AUTHOR_FAILED");
        return 6;
    }
    // New parameters under a running scan would change it mid-way; the
    // running scan goes on and this request is refused.
    if (m_diskErrorScan->busy()) {
        service_log(LOG_WARNING, "diskScan refused: a scan is running");
        return 17;
    }
    // A scan that has sent work_done may still be leaving its thread.
    m_diskErrorScan->wait();
    DISK_ERRORSCAN_PARAM param;
    if (param.PARAM_SETVALUE(devname, isquick, cubenumbers) != 0)
        return 17;
    m_diskErrorScan->set_param(param);
    m_diskErrorScan->start(QThread::InheritPriority);
    return 0;
}

int dbus::diskScanStop()
{
    if (!callerAuthorized(MORVIK_ACTION_MODIFY)) {
        service_log(LOG_WARNING, "diskScan AUTHOR_FAILED");
        return 6;
    }
    m_diskErrorScan->stop();
    return 21;
}
