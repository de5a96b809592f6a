#pragma once

#include "diskinfo.h"
#include "protocoltype.h"
#include "result_codes.h"
#include "smartdata.h"

#include <QByteArray>
#include <QDBusPendingReply>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class ComVeltaMorvikDbusInterface;

typedef void (*HotPlugCallback)(DiskHotPlugInformation*);

// The process's one way to the disk service: blocking wrappers around the
// generated proxy, decoding of identify and SMART replies, and the hot-plug
// and surface-scan signals. Safe to call from any thread: calls through the
// proxy are made one at a time (the service answers one at a time anyway).
// Every call but startHotPlug blocks until the service answers, so none is
// made on the GUI thread (checked, guithreadcheck.h). The signals and the
// hot-plug callback are delivered in the thread that first called
// GetInstance(), so the GUI thread should make that call.
class DiskInterface : public QObject
{
    Q_OBJECT

public:
    // Integer result of a call that got no answer from the service (service
    // absent, access refused by the bus, no reply in time). It is distinct
    // from every result code of the service, 0 (success) above all.
    static const int CALL_FAILED = CLIENT_CALL_FAILED;
    // Reply timeouts of the calls that change the disk. Each may first wait
    // for an administrator to type a password; had the client given up by
    // then, it would report a failure while the service goes on to act (set
    // the password, erase, trim, scan). 30 minutes cover the wait and
    // fstrim on every mounted file system. A firmware piece may take its full
    // 10-second command timeout: 90 minutes cover 16 MiB sent in 32 KiB
    // pieces at that pace. A secure erase runs as long as the drive's own
    // estimate says (securityEraseReplyTimeoutMs). The calls that only read
    // keep the bus default of 25 seconds.
    static const int ADMIN_CALL_TIMEOUT_MS = 30 * 60 * 1000;
    static const int UPDATE_FW_TIMEOUT_MS = 90 * 60 * 1000;

    static DiskInterface* GetInstance();

    int diskScanStop();
    int fsTrim();
    QStringList getDisklist();
    // The disk list into out: 0, or CALL_FAILED when the call ended in a bus
    // error (no service, a refused read), which getDisklist does not tell
    // from an empty list.
    int listDisks(QStringList& out);
    QString getSystemdisk();
    void startHotPlug(HotPlugCallback callback);
    int diskScan(const QString& dev, bool isquick, int cubenumbers);
    int updateFW(const QString& dev, const QString& fwpath, int protocoltype);
    int setPassword(const QString& dev, const QString& pwd, int protocoltype);
    int securityErase(const QString& dev, const QString& pwd, int protocoltype);
    QByteArray getDiskInfo(const QString& dev);
    QByteArray getSystemInfo(const QString& sysdev);
    QByteArray getFd(const QString& dev, int protocoltype);
    QByteArray getIdentify(const QString& dev, int protocoltype);
    // Appends the identity of every listed disk whose identify data is usable.
    void scanDisk(std::vector<DiskInfo>& out, int reserved, int protocoltype);
    // Read and decode the SMART attribute (D0) and threshold (D1) pages into
    // out: 0, or -1 when the service returned nothing.
    int getSmartD0(const QString& dev, SmartD0Map& out, int protocoltype);
    int getSmartD1(const QString& dev, SmartD1Map& out, int protocoltype);

signals:
    void result_ready(qulonglong size, int status);
    void result_write(qulonglong size, int status);
    void work_done(int status);

private slots:
    void hotplug_slot(int status, QString disk);
    void result_ready_slot(qulonglong size, int status);
    void result_write_slot(qulonglong size, int status);
    void work_done_slot(int status);

private:
    DiskInterface();
    // `call` names the public method for the GUI-thread check; by default
    // the function that called.
    template <typename T, typename Issue>
    T blockingCall(Issue issue, const T& failed, int timeoutMs, const char* call = __builtin_FUNCTION());
    int intCall(std::function<QDBusPendingReply<int>()> issue, int timeoutMs = -1,
                const char* call = __builtin_FUNCTION());
    QByteArray bytesCall(std::function<QDBusPendingReply<QByteArray>()> issue, const char* call = __builtin_FUNCTION());
    // The attribute page, or the threshold page when thresholds is set.
    QByteArray smartPage(bool thresholds, const QString& dev, int protocoltype);

    ComVeltaMorvikDbusInterface* m_proxy;
    std::mutex m_callMutex; // one call through the proxy at a time
    std::atomic<HotPlugCallback> hotplugCallback{nullptr};
};
