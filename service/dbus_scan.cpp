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
    const qint64 uid = callerUid();
    return guarded(
        MORVIK_ACTION_MODIFY, refusal_line("diskScan AUTHOR_FAILED"), int(SERVICE_NOT_AUTHORIZED),
        [this, devname, isquick, cubenumbers, uid] { return startScan(devname, isquick, cubenumbers, uid); });
}

int dbus::startScan(const QString& devname, bool isquick, int cubenumbers, qint64 starterUid)
{
    // New parameters under a running scan would change it mid-way; the
    // running scan goes on and this request is refused.
    if (m_diskErrorScan->busy()) {
        service_log(LOG_WARNING, "diskScan refused: a scan is running");
        return SERVICE_SCAN_REJECTED;
    }
    // A disk that other work uses (an erase, a firmware download) is not
    // read meanwhile.
    if (m_diskWork.inUse(devname)) {
        service_log(LOG_WARNING, "diskScan disk busy '%s'", devname.toUtf8().constData());
        return SERVICE_DISK_BUSY;
    }
    // A scan that has sent work_done may still be leaving its thread.
    m_diskErrorScan->wait();
    DISK_ERRORSCAN_PARAM param;
    if (param.PARAM_SETVALUE(devname, isquick, cubenumbers) != 0)
        return SERVICE_SCAN_REJECTED;
    m_diskErrorScan->set_param(param);
    m_scanDisk = devname;
    m_scanStarterUid = starterUid;
    m_diskErrorScan->start(QThread::InheritPriority);
    return SERVICE_OK;
}

int dbus::diskScanStop()
{
    // Whoever started the scan, and root, may stop it as they may read a
    // disk; anyone else needs an administrator.
    const qint64 uid = callerUid();
    const bool own = uid == 0 || (uid >= 0 && uid == m_scanStarterUid);
    return guarded(own ? MORVIK_ACTION_READ : MORVIK_ACTION_MODIFY, refusal_line("diskScan AUTHOR_FAILED"),
                   int(SERVICE_NOT_AUTHORIZED), [this]() -> int {
                       m_diskErrorScan->stop();
                       return SERVICE_SCAN_STOP_REQUESTED;
                   });
}
