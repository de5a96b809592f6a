/*
 * Runs one firmware upgrade on its own thread. run calls upgrade, which asks the update server
 * about the disk, downloads the offered firmware through getSignedUpdateFW and passes it to flash.
 * flash writes it to a file in a fresh temporary directory and hands that file's path to the disk
 * service. Every step returns a result code, 0 or a cause, which run emits once through
 * signalIsDone. Progress is reported as 10 after the inquiry, 10 to 85 during the download and 90
 * before the flash; the disk name and firmware path are read from other threads and are guarded by
 * m_mutex.
 */
#include "upgradethread.h"

#include "diskinterface.h"
#include "firmwareversion.h"
#include "neterrors.h"
#include "result_codes.h"
#include "signeddownload.h"
#include "tcpsendrecvdata.h"
#include "upgradefailure.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Logs a failed step with its code where the program's log keeps it.
int failed(const char* step, int code)
{
    // Returns the code it logs, so a caller can log and return in one statement.
    qInfo() << step << code;
    return code;
}

} // namespace

void UpgradeThread::setDevName(const std::string& device)
{
    QMutexLocker lock(&m_mutex);
    m_devName = device;
}

std::string UpgradeThread::devName() const
{
    QMutexLocker lock(&m_mutex);
    return m_devName;
}

std::string UpgradeThread::fwPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_fwPath;
}

void UpgradeThread::run()
{
    const int result = upgrade(devName());
    {
        QMutexLocker lock(&m_mutex);
        // Cleared before signalIsDone, so a slot that asks fwPath at the end sees no file.
        m_fwPath.clear();
    }
    emit signalIsDone(result);
}

int UpgradeThread::upgrade(const std::string& device)
{
    TcpSendRecvData net;
    // A writable, NUL-terminated copy of the name for the char* interfaces of the network code.
    std::vector<char> name(device.begin(), device.end());
    name.push_back('\0');
    // Held on the heap and allocated without throwing, so a lack of memory becomes
    // NET_MALLOC_FAILED instead of an exception in the thread.
    const std::unique_ptr<serverresponse_s> response(new (std::nothrow) serverresponse_s);
    if (!response)
        return failed("upgrade failed: no memory for the inquiry", NET_MALLOC_FAILED);
    const int rc = net.SendDealInquery(name.data(), *response);
    if (rc != NET_SUCCESS)
        return failed("update server inquiry failed:", rc);
    // Only an offer (status 0) is downloaded; 19 and every other status say
    // that there is nothing for this disk.
    if (responseStatus(*response) != kStatusAvailable) {
        qInfo() << "update server offers nothing, status:" << responseStatus(*response);
        return NETFLASH_NOTHING_OFFERED;
    }
    emit signalProgress(10);
    const int length = responseFirmwareLength(*response);
    // The server's length is checked before it sizes the buffer, so zero, negative or oversized
    // lengths never reach the allocation.
    if (length < 1 || length > kMaxFirmwareLength) {
        qWarning() << "get product fw failed" << int(NET_FW_LENGTH_ERROR);
        return failed("firmware download failed:", NET_FW_LENGTH_ERROR);
    }
    const std::unique_ptr<char[]> firmware(new (std::nothrow) char[size_t(length)]());
    if (!firmware)
        return failed("upgrade failed: no memory for the firmware", NET_MALLOC_FAILED);
    // One byte longer than the name field and zero-filled, so the name stays terminated even when
    // the server fills the whole field; strnlen below stops at the field size either way.
    char serverName[kFirmwareNameSize + 1] = {};
    int downloaded = 0;
    // The download moves the bar from 10 to 85, chunk by chunk.
    net.setChunkProgress(
        [this](int received, int total) { emit signalProgress(10 + 75.0 * received / qMax(total, 1)); });
    const int got = getSignedUpdateFW(net, name.data(), firmware.get(), length, serverName, &downloaded);
    // A successful call that delivered no bytes is reported as a length error.
    if (got != NET_SUCCESS || downloaded < 1) {
        const int code = got != NET_SUCCESS ? got : int(NET_FW_LENGTH_ERROR);
        qWarning() << "get product fw failed" << code;
        return failed("firmware download failed:", code);
    }
    emit signalProgress(90);
    return flash(device, QByteArray(serverName, int(strnlen(serverName, kFirmwareNameSize))), firmware.get(),
                 downloaded);
}

// Writes the firmware to its file and hands the file to the disk service.
int UpgradeThread::flash(const std::string& device, const QByteArray& serverName, const char* firmware, int length)
{
    const QString fileName = firmwareFileName(serverName);
    if (fileName.isEmpty()) {
        qWarning() << "unusable firmware name from the server:" << serverName;
        return failed("firmware file not written, unusable name:", NETFLASH_FILE_NOT_WRITTEN);
    }
    // The XXXXXX is replaced by random characters; the directory and its contents are removed when
    // directory goes out of scope, on every return below.
    QTemporaryDir directory(QDir(QDir::tempPath()).filePath(QStringLiteral("morvik-netflash-XXXXXX")));
    if (!directory.isValid()) {
        qWarning() << "no directory for the firmware file:" << directory.errorString();
        return failed("firmware file not written, no directory:", NETFLASH_FILE_NOT_WRITTEN);
    }
    const QString path = directory.filePath(fileName);
    {
        // Published before the write, so fwPath reports the file for the whole time it exists.
        QMutexLocker lock(&m_mutex);
        m_fwPath = path.toStdString();
    }
    QFile file(path);
    // NewOnly refuses a file that already exists; after a failed open, a short write or a failed
    // flush, the partial file is removed.
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly) || file.write(firmware, length) != length
        || !file.flush()) {
        qWarning() << "cannot write the firmware file" << path << file.errorString();
        file.remove();
        return failed("firmware file not written:", NETFLASH_FILE_NOT_WRITTEN);
    }
    file.close();
    // The plug-in is going away: a firmware not yet handed on stays unwritten.
    if (isInterruptionRequested()) {
        file.remove();
        return failed("upgrade stopped before the flash:", NETFLASH_STOPPED);
    }
    const int answer = DiskInterface::GetInstance()->updateFW(QString::fromStdString(device), path, 0);
    // Removed whatever the service answered.
    file.remove();
    if (answer != 0)
        qInfo() << "firmware flash failed, the service answered:" << answer;
    return flashResult(answer);
}
