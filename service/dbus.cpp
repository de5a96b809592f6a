#include "dbus.h"

#include "policykithelper.h"
#include "servicelog.h"

#include <QDBusMessage>

dbus::dbus(QObject *parent)
    : QObject(parent)
{
}

bool dbus::callerAuthorized(const char *actionId)
{
    // Only a bus caller can be judged; an in-process call has no subject.
    if (!calledFromDBus())
        return false;
    return PolicyKitHelper::instance()->checkAuthorization(QString::fromLatin1(actionId),
                                                           message().service());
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
