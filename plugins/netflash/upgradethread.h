#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <string>

// Downloads the firmware the update server offers for one disk and has the
// disk service write it to the disk. The firmware goes to a file in a
// directory of its own that only the user can enter; the file keeps the
// server's file name, whose suffix tells the service how to send it, and is
// removed with its directory when the upgrade has ended. A download that is
// not complete is never written to a file.
class UpgradeThread : public QThread
{
    Q_OBJECT

public:
    UpgradeThread() = default;

    // The disk of the next upgrade; an upgrade that runs keeps its disk.
    void setDevName(const std::string& device);
    std::string devName() const;
    // The firmware file of the running upgrade (UTF-8), empty when none.
    std::string fwPath() const;

signals:
    // 0 success, otherwise the cause: a code of neterrors.h or a
    // NetFlashResult of result_codes.h.
    void signalIsDone(int bSuc);
    void signalProgress(double nProgress);

protected:
    void run() override;

private:
    int upgrade(const std::string& device);
    int flash(const std::string& device, const QByteArray& serverName, const char* firmware, int length);

    std::string m_devName;
    std::string m_fwPath;
    mutable QMutex m_mutex;
};
