#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "disk_work.h"
#include "servicelog.h"

#include <functional>
#include <type_traits>

class DiskErrorScan;
class HotPlugThread;

// The service object exported at "/" on the system bus. Every public slot is
// a bus method and starts in the main thread. A method that needs polkit's
// answer answers through a delayed reply once polkit has decided, and long
// work runs on a worker thread (DiskWork): the main thread never waits for
// a password prompt or a drive's long command, so every other caller is
// served meanwhile.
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
    // Where a guarded method's work runs once the caller is authorized.
    enum class Run {
        Here,    // in the main thread: quick work
        OnWorker // on a worker thread, with the disk marked in use meanwhile
    };
    // What the work does with its disk.
    enum class Use {
        Reads,  // refused while a worker uses the disk
        Changes // refused also while a surface scan reads it
    };
    // What guards one method: the polkit action, the refusal's log line, and
    // the disk the work uses (empty: none), which must not be in use.
    struct Guard {
        const char* method;
        const char* actionId;
        QByteArray refusalLine;
        QString disk;
        Run run;
        Use use;

        // Work that reads the disk, here or on a worker.
        static Guard reads(const char* method, const char* actionId, const QByteArray& refusalLine, const QString& disk,
                           Run run = Run::Here)
        {
            return Guard{method, actionId, refusalLine, disk, run, Use::Reads};
        }
        // Long work that changes the disk, on a worker.
        static Guard changes(const char* method, const char* actionId, const QByteArray& refusalLine,
                             const QString& disk)
        {
            return Guard{method, actionId, refusalLine, disk, Run::OnWorker, Use::Changes};
        }
    };
    // The reply of a call, sent after the slot has returned.
    struct DelayedReply {
        QDBusConnection connection;
        QDBusMessage call;
    };

    // Asks polkit, without waiting, whether the current caller may perform
    // the action; the answer comes later, in the main thread.
    void authorize(const char* actionId, std::function<void(bool)> answer);
    DelayedReply delayReply();
    static void sendReply(const DelayedReply& reply, const QVariant& value);
    // True while a worker uses the disk, or, for a change, while a surface
    // scan reads it.
    bool diskInUse(const QString& devname, Use use) const;
    // The Unix user id of the current caller; -1 when the bus cannot tell.
    qint64 callerUid() const;

    // Answers, through a delayed reply, what work answers when the caller may
    // perform the action: refused (with the refusal line in the log) when it
    // may not, busy when the guard's disk is in use. The slot's own return
    // value is not sent; a call from outside the bus is refused at once.
    template <typename Work>
    std::invoke_result_t<Work> guarded(const Guard& guard, const std::invoke_result_t<Work>& refused,
                                       const std::invoke_result_t<Work>& busy, Work work);
    // Quick work that uses no disk.
    template <typename Work>
    std::invoke_result_t<Work> guarded(const char* actionId, const QByteArray& refusalLine,
                                       const std::invoke_result_t<Work>& refused, Work work)
    {
        return guarded(Guard::reads("", actionId, refusalLine, QString()), refused, refused, work);
    }
    template <typename Result>
    void runAuthorized(const Guard& guard, const DelayedReply& reply, const Result& busy, std::function<Result()> work);
    QByteArray readSmartPage(const char* method, unsigned feature, const QString& devname, int protocltype);
    int startScan(const QString& devname, bool isquick, int cubenumbers, qint64 starterUid);

    // The two workers live as long as the process: the hot-plug thread never
    // ends, so they are created without a parent and never destroyed.
    DiskErrorScan* m_diskErrorScan;
    HotPlugThread* m_hotPlugThread;
    DiskWork m_diskWork;
    // The disk of the last scan started, and who started it: that user may
    // stop it without an administrator.
    QString m_scanDisk;
    qint64 m_scanStarterUid = -1;
};

template <typename Work>
std::invoke_result_t<Work> dbus::guarded(const Guard& guard, const std::invoke_result_t<Work>& refused,
                                         const std::invoke_result_t<Work>& busy, Work work)
{
    using Result = std::invoke_result_t<Work>;
    if (!calledFromDBus()) {
        service_log(LOG_WARNING, "%s", guard.refusalLine.constData());
        return refused;
    }
    const DelayedReply reply = delayReply();
    authorize(guard.actionId, [this, guard, reply, refused, busy, work](bool allowed) {
        if (!allowed) {
            service_log(LOG_WARNING, "%s", guard.refusalLine.constData());
            sendReply(reply, QVariant::fromValue(refused));
            return;
        }
        runAuthorized<Result>(guard, reply, busy, work);
    });
    return refused;
}

template <typename Result>
void dbus::runAuthorized(const Guard& guard, const DelayedReply& reply, const Result& busy,
                         std::function<Result()> work)
{
    if (!guard.disk.isEmpty() && diskInUse(guard.disk, guard.use)) {
        service_log(LOG_WARNING, "%s disk busy '%s'", guard.method, guard.disk.toUtf8().constData());
        sendReply(reply, QVariant::fromValue(busy));
        return;
    }
    if (guard.run == Run::Here) {
        sendReply(reply, QVariant::fromValue(work()));
        return;
    }
    m_diskWork.run(guard.disk, work, [reply](const Result& result) { sendReply(reply, QVariant::fromValue(result)); });
}
