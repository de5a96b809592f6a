#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class ServiceRig;

namespace testing {

// Records the hotplus_signal messages that a bus client of the rig receives.
class HotplugRecorder : public QObject
{
    Q_OBJECT

public:
    bool listen(ServiceRig& rig);
    QList<QPair<int, QString>> events() const { return m_events; }
    // Events for one disk, in order of arrival.
    QList<int> statusesFor(const QString& disk) const;
    // Processes bus messages until count events for disk have arrived; false
    // on time-out.
    bool waitFor(const QString& disk, int count = 1, int timeoutMs = 10000);

private slots:
    void onHotplug(int status, const QString& disk);

private:
    QList<QPair<int, QString>> m_events;
};

// Builds a uevent message from zero-terminated strings.
QByteArray uevent_message(const QList<QByteArray>& properties);

// Sends a message to netlink group 2 as this (root) process; true when taken.
bool send_uevent(const QByteArray& message);

// True once the service with this pid has bound its uevent socket.
bool wait_for_uevent_socket(qint64 pid, int timeoutMs = 10000);

// A name for an invented disk that no other test run uses.
QString invented_disk(const QString& tag);

} // namespace testing
