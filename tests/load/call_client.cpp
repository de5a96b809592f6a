/*
 * Runs one load client on its own thread. The constructor only stores the settings. run() opens a
 * bus connection named after the client's index and makes m_calls calls in a fixed mix, spread
 * over the expected drives. It passes each answer to check(), which updates this client's counters
 * and the counter shared by all clients. The getters are meant to be read after the thread has
 * finished.
 */
#include "call_client.h"

#include "bus_reply.h"

#include <QDBusConnection>

// answeredTotal is shared by every client of a run and must outlive the thread; only its pointer
// is kept.
CallClient::CallClient(int index, int calls, const QString& busAddress, const LoadExpectations& expected,
                       std::atomic<int>* answeredTotal)
    : m_index(index)
    , m_calls(calls)
    , m_busAddress(busAddress)
    , m_expected(expected)
    , m_answeredTotal(answeredTotal)
{
}

// Counts every answer, good or wrong, so answered() reaches m_calls even when answers are wrong;
// only the first five wrong ones keep their description.
void CallClient::check(const QString& what, bool good)
{
    ++m_answered;
    // The shared total lets the test watch progress, for example its warm-up point, while the
    // threads still run.
    ++*m_answeredTotal;
    if (good)
        return;
    ++m_wrong;
    if (m_faults.size() < 5)
        m_faults << what;
}

void CallClient::run()
{
    const QString name = QStringLiteral("morvik-load-client-%1").arg(m_index);
    // If the connection fails, or there are no drives, no call is made and answered() stays 0.
    m_connected = QDBusConnection::connectToBus(m_busAddress, name).isConnected();
    if (m_connected && !m_expected.drives.isEmpty()) {
        const int drives = m_expected.drives.size();
        for (int i = 0; i < m_calls; ++i) {
            // Adding the index staggers clients over the drives: with 3 drives, client 1 starts on
            // drive 1 and client 2 on drive 2.
            const loadtest::DriveAnswers& drive = m_expected.drives.at((i + m_index) % drives);
            const QString where = QStringLiteral("client %1 call %2 ").arg(m_index).arg(i);
            // One call in ten lists disks or reads disk info (each runs shell
            // tools in the service); the others talk to the drives.
            const int slot = i % 20;
            // Calls 7, 27, 47, and so on list disks; calls 17, 37, and so on read disk info. These
            // two tests take precedence over the i % 3 split below.
            if (slot == 7) {
                const QDBusMessage reply = testing::callService(name, QStringLiteral("getDisklist"), {});
                // A failed call yields a one-entry list that never equals the expected disk list,
                // so it counts as wrong.
                const QStringList disks = reply.type() == QDBusMessage::ReplyMessage
                    ? reply.arguments().value(0).toStringList()
                    : QStringList{QStringLiteral("no reply")};
                ++m_byMethod[QStringLiteral("getDisklist")];
                check(where + QStringLiteral("getDisklist: ") + disks.join(QLatin1Char(' ')),
                      disks == m_expected.diskList);
            } else if (slot == 17) {
                const QByteArray info =
                    testing::bytesOf(testing::callService(name, QStringLiteral("getDiskinfo"), {drive.device}));
                ++m_byMethod[QStringLiteral("getDiskinfo")];
                check(where + QStringLiteral("getDiskinfo %1: %2 bytes").arg(drive.device).arg(info.size()),
                      info == m_expected.diskInfo.value(drive.device));
            } else if (i % 3 == 0) {
                // The plain SCSI protocol reads the same sector.
                const int protocol = (i / 3) % 2;
                // i = 0 asks with protocol 0, i = 3 with protocol 1, i = 6 with 0 again; both must
                // match the same identify sector.
                const QByteArray sector = testing::bytesOf(
                    testing::callService(name, QStringLiteral("getIdentify"), {drive.device, protocol}));
                ++m_byMethod[QStringLiteral("getIdentify")];
                check(where + QStringLiteral("getIdentify %1 type %2").arg(drive.device).arg(protocol),
                      sector == drive.identify);
            } else {
                // i % 3 == 1 fetches the SMART data page, i % 3 == 2 the threshold page.
                const bool data = i % 3 == 1;
                const QString method = data ? QStringLiteral("getSamrtd0") : QStringLiteral("getSamrtd1");
                const QByteArray page = testing::bytesOf(testing::callService(name, method, {drive.device, 0}));
                ++m_byMethod[method];
                check(where + method + QLatin1Char(' ') + drive.device,
                      page == (data ? drive.smartData : drive.smartThresholds));
            }
        }
    }
    // Runs even after a failed connect, so the named connection is released in both cases.
    QDBusConnection::disconnectFromBus(name);
}
