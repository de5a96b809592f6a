// The service under load: several bus clients call identify, both SMART
// pages, the disk list and disk info on simulated drives at once, while a
// surface scan of a loop disk streams its signals again and again and
// hot-plug events keep arriving. Every answer must be the drive's own, every
// signal must arrive once and in order, and the service's memory must stay
// flat once it has warmed up.
#include "bus_reply.h"
#include "call_client.h"
#include "faulty_disk.h"
#include "hotplug_events.h"
#include "load_support.h"
#include "machine.h"
#include "result_codes.h"
#include "root_only_dir.h"
#include "scan_recorder.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>
#include <signal.h>

using testing::ScanBlock;
using testing::ScanRecorder;

namespace {

const qulonglong kMiB = 1ULL << 20;
const int kClients = 4;
#ifdef MORVIK_LOAD_SANITIZED
// The sanitized service is several times slower; the mix stays the same.
const int kCallsPerClient = 300;
#else
const int kCallsPerClient = 1250;
#endif
// The scanned disk: 64 blocks of 1 MiB, block 37 unreadable.
const int kScanBlocks = 64;
const int kBadBlock = 37;
const int kEventIntervalMs = 20;
// Growth of the service's resident memory from the end of the warm-up to
// the end of the run that still counts as flat.
const qint64 kFlatSlackKiB = 8 * 1024;

QList<ScanBlock> expectedScan()
{
    QList<ScanBlock> blocks;
    for (int i = 0; i < kScanBlocks; ++i)
        blocks << qMakePair(kMiB, int(i == kBadBlock ? SCAN_BLOCK_BAD : SCAN_BLOCK_GOOD));
    blocks << qMakePair(ScanRecorder::kDone, int(SCAN_END_OK));
    return blocks;
}

QString describe(const QList<ScanBlock>& events)
{
    QStringList parts;
    for (const auto& event : events)
        parts << (event.first == ScanRecorder::kDone ? QStringLiteral("done(%1)").arg(event.second)
                                                     : QStringLiteral("%1:%2").arg(event.first).arg(event.second));
    return parts.join(QLatin1Char(' '));
}

} // namespace

class LoadServiceTest : public QObject
{
    Q_OBJECT

    testing::Machine m_machine;
    LoadExpectations m_expected;

    qint64 servicePid() { return m_machine.rig().servicePid(); }

private slots:
    void initTestCase()
    {
        const char* samples[] = {"healthy", "worn-above-threshold", "frozen"};
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("sd") + QChar('a' + i);
            QVERIFY2(m_machine.addDriveFile(name, QLatin1String(samples[i]) + QStringLiteral(".drive")),
                     qPrintable(m_machine.error()));
            // sda has one partition, sdb two, sdc three.
            QVERIFY(
                loadtest::writePartitionTable(m_machine.testbed().umockdevDir() + "/dev/" + name.toStdString(), i + 1));
        }
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));

        // The answers every client will expect, from the drives themselves
        // and, for the shell-tool methods, from one call before the load.
        for (int i = 0; i < 3; ++i) {
            const QString device = QStringLiteral("/dev/sd%1").arg(QChar('a' + i));
            m_expected.drives << loadtest::answersOf(device, *m_machine.drive(device.mid(5)));
            const QByteArray info = testing::bytesOf(m_machine.rig().call(QStringLiteral("getDiskinfo"), {device}));
            // A header of 88 bytes with the name, then one record per partition.
            QCOMPARE(info.size(), 88 + 80 * (i + 1));
            QCOMPARE(info.left(9), device.toLatin1() + '\0');
            m_expected.diskInfo.insert(device, info);
        }
        m_expected.diskList =
            QStringList{QStringLiteral("/dev/sda"), QStringLiteral("/dev/sdb"), QStringLiteral("/dev/sdc")};
        QCOMPARE(m_machine.callList(QStringLiteral("getDisklist")), m_expected.diskList);
    }

    void cleanupTestCase() { m_machine.stop(); }

    void callsScanAndHotplugTogether()
    {
        ServiceRig& rig = m_machine.rig();
        testing::FaultyDisk disk(kScanBlocks * kMiB, {QStringLiteral("%1M:1M").arg(kBadBlock)}, 5);
        QVERIFY2(!disk.device().isEmpty(), qPrintable(disk.error()));
        // umockdev's preload answers every ioctl on a /dev node the testbed
        // does not hold itself; a name outside /dev reaches the real disk.
        QTemporaryDir links(testing::rootOnlyDirTemplate());
        const QString scanned = links.filePath(QStringLiteral("scanned-disk"));
        QVERIFY(links.isValid() && QFile::link(disk.device(), scanned));
        ScanRecorder scan;
        QVERIFY(scan.listen(rig));
        testing::HotplugRecorder hotplug;
        QVERIFY(hotplug.listen(rig));

        const qint64 rssBefore = loadtest::residentKiB(servicePid());
        QVERIFY(rssBefore > 0);

        std::atomic<int> answered{0};
        std::vector<std::unique_ptr<CallClient>> clients;
        for (int i = 0; i < kClients; ++i)
            clients.emplace_back(new CallClient(i, kCallsPerClient, rig.busAddress(), m_expected, &answered));
        const int totalCalls = kClients * kCallsPerClient;
        const int warmupCalls = totalCalls / 10;

        QList<QDBusPendingCall> scanCalls;
        const auto startScan = [&]() {
            const QDBusMessage call = testing::serviceCall(QStringLiteral("diskScan"), {scanned, false, 0});
            scanCalls << rig.connection().asyncCall(call, 120000);
        };

        QElapsedTimer clock;
        clock.start();
        for (auto& client : clients)
            client->start();
        startScan();

        QList<QPair<int, QString>> sent;
        int unsent = 0;
        qint64 rssWarm = -1;
        qint64 rssPeak = rssBefore;
        qint64 warmAtMs = 0;
        QStringList rssCourse;
        QElapsedTimer eventClock;
        eventClock.start();
        QElapsedTimer sampleClock;
        sampleClock.start();
        const auto running = [&clients]() {
            for (const auto& client : clients) {
                if (!client->isFinished())
                    return true;
            }
            return false;
        };
        while (running()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
            if (eventClock.elapsed() >= kEventIntervalMs) {
                eventClock.restart();
                const int n = sent.size();
                const QString diskName = QStringLiteral("mvkload%1").arg(n);
                const bool add = n % 2 == 0;
                if (m_machine.sendDiskEvent(add ? "add" : "remove", diskName))
                    sent << qMakePair(add ? 1 : 0, QStringLiteral("/dev/") + diskName);
                else
                    ++unsent;
            }
            if (rssWarm < 0 && answered >= warmupCalls) {
                rssWarm = loadtest::residentKiB(servicePid());
                warmAtMs = clock.elapsed();
            }
            // The memory at every tenth of the calls, to show its course.
            if (answered >= (rssCourse.size() + 1) * totalCalls / 10)
                rssCourse << QString::number(loadtest::residentKiB(servicePid()));
            if (sampleClock.elapsed() >= 250) {
                sampleClock.restart();
                rssPeak = qMax(rssPeak, loadtest::residentKiB(servicePid()));
            }
            // The next scan starts as soon as the last one has ended.
            if (scan.done().size() == scanCalls.size())
                startScan();
        }
        const qint64 callsMs = clock.elapsed();

        // What is still on its way arrives.
        const bool scansEnded = testing::waitUntil([&]() { return scan.done().size() == scanCalls.size(); }, 120000);
        QVERIFY2(scansEnded,
                 qPrintable(QStringLiteral("%1 scans started, %2 ended; last answer %3: %4")
                                .arg(scanCalls.size())
                                .arg(scan.done().size())
                                .arg(QDBusPendingReply<int>(scanCalls.last()).value())
                                .arg(describe(scan.stream().mid(scan.stream().size() - 70)))));
        QVERIFY2(testing::waitUntil([&]() { return hotplug.events().size() >= sent.size(); }, 30000),
                 qPrintable(
                     QStringLiteral("%1 of %2 hot-plug events arrived").arg(hotplug.events().size()).arg(sent.size())));
        const qint64 rssEnd = loadtest::residentKiB(servicePid());
        rssPeak = qMax(rssPeak, rssEnd);

        int answeredCalls = 0;
        QMap<QString, int> byMethod;
        for (const auto& client : clients) {
            answeredCalls += client->answered();
            const QMap<QString, int> counts = client->callsByMethod();
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                byMethod[it.key()] += it.value();
        }
        QStringList mix;
        for (auto it = byMethod.cbegin(); it != byMethod.cend(); ++it)
            mix << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        qInfo().noquote() << QStringLiteral("load: %1 calls by %2 clients in %3 s, %4 calls/s (%5)")
                                 .arg(answeredCalls)
                                 .arg(kClients)
                                 .arg(callsMs / 1000.0, 0, 'f', 1)
                                 .arg(answeredCalls * 1000.0 / qMax<qint64>(callsMs, 1), 0, 'f', 1)
                                 .arg(mix.join(QStringLiteral(", ")));
        qInfo().noquote() << QStringLiteral(
                                 "load: %1 scans of %2 MiB, %3 scan signals; %4 hot-plug events sent, %5 received")
                                 .arg(scanCalls.size())
                                 .arg(kScanBlocks)
                                 .arg(scan.stream().size())
                                 .arg(sent.size())
                                 .arg(hotplug.events().size());
        qInfo().noquote() << QStringLiteral("load: service RSS %1 KiB before, %2 KiB after warm-up (%3 calls, %4 s), "
                                            "%5 KiB at the end, %6 KiB peak; growth after warm-up %7 KiB")
                                 .arg(rssBefore)
                                 .arg(rssWarm)
                                 .arg(warmupCalls)
                                 .arg(warmAtMs / 1000.0, 0, 'f', 1)
                                 .arg(rssEnd)
                                 .arg(rssPeak)
                                 .arg(rssEnd - rssWarm);
        qInfo().noquote() << QStringLiteral("load: service RSS at every tenth of the calls (KiB): ")
                + rssCourse.join(QLatin1Char(' '));

        // The service is still there and every client got its answers.
        QCOMPARE(::kill(static_cast<pid_t>(servicePid()), 0), 0);
        for (const auto& client : clients) {
            QVERIFY(client->connected());
            QVERIFY2(client->wrong() == 0,
                     qPrintable(QStringLiteral("%1 wrong answers: ").arg(client->wrong())
                                + client->faults().join(QStringLiteral("; "))));
            QCOMPARE(client->answered(), kCallsPerClient);
        }

        // Every scan was accepted and sent its blocks in order, then work_done.
        for (QDBusPendingCall& call : scanCalls) {
            call.waitForFinished();
            QDBusPendingReply<int> reply = call;
            QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
            QCOMPARE(reply.value(), int(SERVICE_OK));
        }
        const QList<ScanBlock> oneScan = expectedScan();
        const QList<ScanBlock> stream = scan.stream();
        QCOMPARE(stream.size(), scanCalls.size() * oneScan.size());
        for (int i = 0; i < scanCalls.size(); ++i) {
            const QList<ScanBlock> got = stream.mid(i * oneScan.size(), oneScan.size());
            QVERIFY2(got == oneScan, qPrintable(QStringLiteral("scan %1: %2").arg(i).arg(describe(got))));
        }

        // Every hot-plug event arrived once, in the order it was sent.
        QCOMPARE(unsent, 0);
        QVERIFY(sent.size() > 0);
        QCOMPARE(hotplug.events(), sent);

        QVERIFY(rssWarm > 0 && rssEnd > 0);
#ifdef MORVIK_LOAD_SANITIZED
        qInfo("load: the sanitizer holds freed memory back for a while; the growth is not judged here");
#else
        QVERIFY2(rssEnd - rssWarm <= kFlatSlackKiB,
                 qPrintable(QStringLiteral("the service grew by %1 KiB after its warm-up").arg(rssEnd - rssWarm)));
#endif
    }
};

QTEST_GUILESS_MAIN(LoadServiceTest)
#include "tst_load_service.moc"
