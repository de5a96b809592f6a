#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include "servicelog.h"

#include <type_traits>

class DiskErrorScan;
class HotPlugThread;

// The service object exported at "/" on the system bus. Every public slot is
// a bus method; each runs in the main thread and answers synchronously.
class dbus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velta.morvik.dbus")

public:
    explicit dbus(QObject* parent = nullptr);

signals:
    void result_ready(qulonglong size, int status);
    void result_write(qulonglong size, int status);
    void hotplus_signal(int status, QString disk);
    void work_done(int status);

public slots:
    QByteArray getIdentify(QString devname, int protocoltype);
    QByteArray getFd(QString devname, int protocoltype);
    int fsTrim();
    int setPassword(QString devname, QString pwd, int protocltype);
    int securityErase(QString devname, QString pwd, int protocltype);
    QByteArray getSamrtd0(QString devname, int protocltype);
    QByteArray getSamrtd1(QString devname, int protocltype);
    int updateFW(QString devname, QString fwpath, int protocltype);
    int diskScan(QString devname, bool isquick, int cubenumbers);
    int diskScanStop();
    QStringList getDisklist();
    QByteArray getDiskinout();
    QString getSysdiskname();
    int setHotplug(int active);
    QByteArray getSysteminfo(QString sysdevname);
    QByteArray getDiskinfo(QString devname);

private slots:
    void slot_result_ready(qulonglong size, int status);
    void slot_result_write(qulonglong size, int status);
    void slot_work_done(int status);
    void thread_hotplus_slot(int status, QString disk);

private:
    // True when the D-Bus caller of the current method may perform the action.
    bool callerAuthorized(const char* actionId);
    // Answers what work answers when the caller may perform the action;
    // otherwise writes refusalLine to the log and answers refused. Each
    // method hands over its whole work, so that the check can later answer
    // through a delayed reply without changing the methods.
    template <typename Work>
    std::invoke_result_t<Work> guarded(const char* actionId, const QByteArray& refusalLine,
                                       const std::invoke_result_t<Work>& refused, Work work);
    QByteArray readSmartPage(const char* method, unsigned feature, const QString& devname, int protocltype);
    int startScan(const QString& devname, bool isquick, int cubenumbers);

    // The two workers live as long as the process: the hot-plug thread never
    // ends, so they are created without a parent and never destroyed.
    DiskErrorScan* m_diskErrorScan;
    HotPlugThread* m_hotPlugThread;
};

template <typename Work>
std::invoke_result_t<Work> dbus::guarded(const char* actionId, const QByteArray& refusalLine,
                                         const std::invoke_result_t<Work>& refused, Work work)
{
    if (!callerAuthorized(actionId)) {
        service_log(LOG_WARNING, "%s", refusalLine.constData());
        return refused;
    }
    return work();
}
