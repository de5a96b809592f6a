/*
 * Wraps the generated bus proxy in one process-wide object. Each request is issued under
 * m_callMutex with a reply timeout set just for it, then awaited, and a bus error turns into an
 * integer or byte-array failure value. Identify and SMART replies are checked or decoded here. The
 * hot-plug signal is passed to a plain function pointer, and the surface-scan signals are
 * re-emitted as this object's own.
 */
#include "diskinterface.h"

#include "comveltamorvikdbusinterface.h"
#include "erase_reply_timeout.h"
#include "guithreadcheck.h"

#include <QDBusConnection>
#include <QDBusPendingReply>
#include <QDebug>

#include <functional>
#include <mutex>

namespace {

const char kServiceName[] = "com.velta.morvik.dbus";
const char kObjectPath[] = "/";
const int kDefaultTimeout = -1; // the bus's own default, 25 seconds

} // namespace

DiskInterface* DiskInterface::GetInstance()
{
    // A function-local static is built once, even when threads ask at the same time; the QObject
    // belongs to the thread that first gets here.
    static DiskInterface* const instance = new DiskInterface;
    qDebug(" disk interface handle:%p", static_cast<void*>(instance));
    return instance;
}

DiskInterface::DiskInterface()
    : m_proxy(new ComVeltaMorvikDbusInterface(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                                              QDBusConnection::systemBus(), nullptr))
{
}

// Issues one call with the proxy and waits for its answer; failed when the
// call ends in a bus error. Never on the GUI thread (guithreadcheck.h).
template <typename T, typename Issue>
T DiskInterface::blockingCall(Issue issue, const T& failed, int timeoutMs, const char* call)
{
    checkNotOnGuiThread(call);
    std::lock_guard<std::mutex> lock(m_callMutex);
    // setTimeout affects calls issued after it, so it must come before issue(). Restoring it at
    // once, still under the lock, leaves every other call on the bus default, getIdentify and
    // listDisks among them.
    m_proxy->setTimeout(timeoutMs);
    QDBusPendingReply<T> reply = issue();
    m_proxy->setTimeout(kDefaultTimeout);
    reply.waitForFinished();
    // Only a bus error yields failed; a service result such as a non-zero int passes through
    // unchanged.
    return reply.isError() ? failed : reply.value();
}

int DiskInterface::intCall(std::function<QDBusPendingReply<int>()> issue, int timeoutMs, const char* call)
{
    // call is passed on explicitly; otherwise blockingCall's default would name intCall in the
    // GUI-thread message.
    return blockingCall<int>(issue, int(CALL_FAILED), timeoutMs, call);
}

QByteArray DiskInterface::bytesCall(std::function<QDBusPendingReply<QByteArray>()> issue, const char* call)
{
    return blockingCall<QByteArray>(issue, QByteArray(), kDefaultTimeout, call);
}

int DiskInterface::diskScanStop()
{
    qDebug() << "disk scan stop";
    return intCall([this] { return m_proxy->diskScanStop(); }, ADMIN_CALL_TIMEOUT_MS);
}

int DiskInterface::fsTrim()
{
    return intCall([this] { return m_proxy->fsTrim(); }, ADMIN_CALL_TIMEOUT_MS);
}

QStringList DiskInterface::getDisklist()
{
    return blockingCall<QStringList>([this] { return m_proxy->getDisklist(); }, QStringList(), kDefaultTimeout);
}

int DiskInterface::listDisks(QStringList& out)
{
    // Does the same as getDisklist, but keeps a bus error visible as CALL_FAILED and leaves out
    // untouched in that case.
    checkNotOnGuiThread("listDisks");
    std::lock_guard<std::mutex> lock(m_callMutex);
    QDBusPendingReply<QStringList> reply = m_proxy->getDisklist();
    reply.waitForFinished();
    if (reply.isError())
        return CALL_FAILED;
    out = reply.value();
    return 0;
}

QString DiskInterface::getSystemdisk()
{
    return blockingCall<QString>([this] { return m_proxy->getSysdiskname(); }, QString(), kDefaultTimeout);
}

void DiskInterface::startHotPlug(HotPlugCallback callback)
{
    // The callback is stored before the signal is connected, so the first event delivered already
    // finds it.
    hotplugCallback = callback;
    qDebug("call back:%p", reinterpret_cast<void*>(callback));
    connect(m_proxy, &ComVeltaMorvikDbusInterface::hotplus_signal, this, &DiskInterface::hotplug_slot);
    // The lock keeps setHotplug from being issued between another thread's setTimeout and its
    // reset, where it would take that call's timeout.
    std::lock_guard<std::mutex> lock(m_callMutex);
    // Not awaited, so allowed on the GUI thread: the answer carries nothing.
    m_proxy->setHotplug(1);
}

int DiskInterface::diskScan(const QString& dev, bool isquick, int cubenumbers)
{
    // The flag is static, so the three connections are made once for the process however many
    // scans run, and each service signal is re-emitted once.
    static std::once_flag connected;
    std::call_once(connected, [this] {
        connect(m_proxy, &ComVeltaMorvikDbusInterface::result_ready, this, &DiskInterface::result_ready_slot);
        connect(m_proxy, &ComVeltaMorvikDbusInterface::result_write, this, &DiskInterface::result_write_slot);
        connect(m_proxy, &ComVeltaMorvikDbusInterface::work_done, this, &DiskInterface::work_done_slot);
    });
    qDebug() << "disk scan arg. dev:" << dev << " isquick:" << (isquick ? "true" : "false")
             << "  cubenumbers:" << cubenumbers;
    return intCall([&] { return m_proxy->diskScan(dev, isquick, cubenumbers); }, ADMIN_CALL_TIMEOUT_MS);
}

int DiskInterface::updateFW(const QString& dev, const QString& fwpath, int protocoltype)
{
    return intCall([&] { return m_proxy->updateFW(dev, fwpath, protocoltype); }, UPDATE_FW_TIMEOUT_MS);
}

int DiskInterface::setPassword(const QString& dev, const QString& pwd, int protocoltype)
{
    return intCall([&] { return m_proxy->setPassword(dev, pwd, protocoltype); }, ADMIN_CALL_TIMEOUT_MS);
}

int DiskInterface::securityErase(const QString& dev, const QString& pwd, int protocoltype)
{
    // The erase runs as long as the drive's own estimate says; the service
    // waits for it that long, so the answer is awaited that long and more.
    const int timeoutMs = securityEraseReplyTimeoutMs(getIdentify(dev, protocoltype), ADMIN_CALL_TIMEOUT_MS);
    // timeoutMs is worked out in its own statement before intCall because getIdentify locks
    // m_callMutex itself, and std::mutex is not recursive.
    return intCall([&] { return m_proxy->securityErase(dev, pwd, protocoltype); }, timeoutMs);
}

QByteArray DiskInterface::getDiskInfo(const QString& dev)
{
    qDebug() << "Client call service getDiskInfo start";
    return bytesCall([&] { return m_proxy->getDiskinfo(dev); });
}

QByteArray DiskInterface::getSystemInfo(const QString& sysdev)
{
    return bytesCall([&] { return m_proxy->getSysteminfo(sysdev); });
}

QByteArray DiskInterface::getFd(const QString& dev, int protocoltype)
{
    return bytesCall([&] { return m_proxy->getFd(dev, protocoltype); });
}

QByteArray DiskInterface::getIdentify(const QString& dev, int protocoltype)
{
    // Makes its own call instead of going through bytesCall so it can log the bus error's name and
    // message.
    checkNotOnGuiThread("getIdentify");
    QByteArray data;
    {
        std::lock_guard<std::mutex> lock(m_callMutex);
        QDBusPendingReply<QByteArray> reply = m_proxy->getIdentify(dev, protocoltype);
        qDebug() << "identify: begin " << dev;
        reply.waitForFinished();
        qDebug() << "identify: end";
        if (reply.isError())
            qDebug() << "identify: bus error:" << reply.error().name() << reply.error().message();
        else
            qDebug() << "identify: bus success";
        data = reply.isError() ? QByteArray() : reply.value();
    }
    if (data.size() >= 512) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(data.constData());
        qDebug("identify:%02X %02X .... %02X %02X", b[0], b[1], b[510], b[511]);
    } else {
        qDebug("identify error size[%d]", data.size());
    }
    return data;
}

void DiskInterface::scanDisk(std::vector<DiskInfo>& out, int reserved, int protocoltype)
{
    Q_UNUSED(reserved);
    // A failed call also yields an empty list, so both cases end in the warning with out
    // unchanged.
    const QStringList disks = getDisklist();
    if (disks.isEmpty()) {
        qWarning("get disk list failed.");
        return;
    }
    for (const QString& disk : disks) {
        DiskInfo info;
        info.name = disk.toStdString();
        // Disks with fewer than 512 bytes of identify data fail init() and are left out; out is
        // appended to, never cleared.
        if (info.init(protocoltype) == 0)
            out.push_back(info);
    }
}

QByteArray DiskInterface::smartPage(bool thresholds, const QString& dev, int protocoltype)
{
    // The explicit call name makes the GUI-thread message read getSmartD0 or getSmartD1 rather
    // than smartPage.
    const QByteArray page = bytesCall(
        [&] { return thresholds ? m_proxy->getSamrtd1(dev, protocoltype) : m_proxy->getSamrtd0(dev, protocoltype); },
        thresholds ? "getSmartD1" : "getSmartD0");
    if (page.isEmpty())
        qWarning("get disk[%s] smart info failed.", dev.toUtf8().constData());
    return page;
}

int DiskInterface::getSmartD0(const QString& dev, SmartD0Map& out, int protocoltype)
{
    const QByteArray page = smartPage(false, dev, protocoltype);
    if (page.isEmpty())
        return -1;
    decodeSmartPage(page, out);
    return 0;
}

int DiskInterface::getSmartD1(const QString& dev, SmartD1Map& out, int protocoltype)
{
    const QByteArray page = smartPage(true, dev, protocoltype);
    if (page.isEmpty())
        return -1;
    decodeSmartPage(page, out);
    return 0;
}

void DiskInterface::hotplug_slot(int status, QString disk)
{
    qInfo() << "hotplus status:" << status << "disk:" << disk;
    DiskHotPlugInformation info;
    info.name = disk.toStdString();
    // Any status other than HOTPLUG_DISK_ADDED is reported as a removal; volumeEvent is always 0
    // from this slot.
    info.inserted = status == HOTPLUG_DISK_ADDED ? 1 : 0;
    info.volumeEvent = 0;
    // The pointer is loaded once, so the null check and the call see the same value even if
    // startHotPlug stores a new one meanwhile.
    const HotPlugCallback callback = hotplugCallback;
    qDebug(" disk interface handle:%p->%p", static_cast<void*>(this), reinterpret_cast<void*>(callback));
    // info lives on this stack frame, so the callback must copy whatever it keeps.
    if (callback != nullptr)
        callback(&info);
}

void DiskInterface::result_ready_slot(qulonglong size, int status)
{
    emit result_ready(size, status);
}

void DiskInterface::result_write_slot(qulonglong size, int status)
{
    emit result_write(size, status);
}

void DiskInterface::work_done_slot(int status)
{
    emit work_done(status);
}
