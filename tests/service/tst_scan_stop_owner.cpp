// Who may stop a surface scan: the user who started it, and root, as they may
// read a disk (no administrator); anyone else needs the administrator, as
// for every other change.
#include "bus_reply.h"
#include "faulty_disk.h"
#include "polkit_rules.h"
#include "servicerig.h"
#include "result_codes.h"
#include "scan_recorder.h"
#include "wait.h"

#include <QFile>
#include <QtTest>

namespace {

const int kDaemonUid = 1; // starts the scans
const int kBinUid = 2;    // another user who may read disks
const int kNobody = 65534;
// While this file exists, "daemon" may change disks; "daemon" and "bin" may
// always read them.
const char kGrantFile[] = "/run/morvik-test-scan-starter-grant";
const char kRule[] = "polkit.addRule(function(action, subject) {\n"
                     "  if (subject.user != \"daemon\" && subject.user != \"bin\") return polkit.Result.NOT_HANDLED;\n"
                     "  if (action.id == \"com.velta.morvik.read\") return polkit.Result.YES;\n"
                     "  if (action.id != \"com.velta.morvik\" || subject.user != \"daemon\") return polkit.Result.NO;\n"
                     "  try {\n"
                     "    polkit.spawn([\"test\", \"-e\", \"/run/morvik-test-scan-starter-grant\"]);\n"
                     "    return polkit.Result.YES;\n"
                     "  } catch (error) {\n"
                     "    return polkit.Result.NO;\n"
                     "  }\n"
                     "});\n";

} // namespace

class ScanStopOwnerTest : public QObject
{
    Q_OBJECT

    testing::PolkitRules m_rules{QStringLiteral("10-morvik-test-scan-stop.rules"), kRule};
    // A service without simulated drives in the way of a real block device.
    ServiceRig m_rig;

    QString callAs(int uid, const QString& method, const QStringList& args = QStringList())
    {
        int exitCode = -1;
        const QString answer = m_rig.gdbusCallAs(uid, method, args, &exitCode);
        return exitCode == 0 ? answer : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_rules.isValid(), qPrintable(m_rules.path()));
        QVERIFY(m_rig.start());
    }

    void cleanupTestCase()
    {
        QFile::remove(QString::fromLatin1(kGrantFile));
        m_rig.stop();
    }

    void starterStopsWithoutAdministrator()
    {
        const QString stopped = QStringLiteral("(%1,)").arg(SERVICE_SCAN_STOP_REQUESTED);
        const QString refused = QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED);
        // The scan's first read waits until release(), so it runs for as long
        // as the stops take however loaded the machine is.
        testing::FaultyDisk disk(4 * 1024 * 1024, QStringList(), 0, 0);
        QVERIFY2(!disk.device().isEmpty(), qPrintable(disk.error()));
        testing::ScanRecorder scan;
        QVERIFY(scan.listen(m_rig));
        QFile grant(QString::fromLatin1(kGrantFile));
        QVERIFY(grant.open(QIODevice::WriteOnly));
        grant.close();
        // daemon, granted changes for now, starts a scan; the grant ends.
        QCOMPARE(callAs(kDaemonUid, QStringLiteral("diskScan"),
                        {disk.device(), QStringLiteral("false"), QStringLiteral("0")}),
                 QStringLiteral("(%1,)").arg(SERVICE_OK));
        QVERIFY(disk.waitHeld());
        QVERIFY(QFile::remove(QString::fromLatin1(kGrantFile)));
        QCOMPARE(callAs(kDaemonUid, QStringLiteral("fsTrim")), refused);

        const QStringList before = m_rig.serviceLog();
        QCOMPARE(callAs(kDaemonUid, QStringLiteral("diskScanStop")), stopped);
        QCOMPARE(callAs(0, QStringLiteral("diskScanStop")), stopped);
        QCOMPARE(callAs(kBinUid, QStringLiteral("diskScanStop")), refused);
        QCOMPARE(callAs(kNobody, QStringLiteral("diskScanStop")), refused);
        QVERIFY(disk.release());
        QVERIFY(scan.waitDone());
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        // bin's and nobody's stops.
        const QString refusal = QStringLiteral("diskScan AUTHOR_FAILED");
        const int refusalsBefore = before.count(refusal);
        QVERIFY(testing::waitUntil([&] { return m_rig.serviceLog().count(refusal) == refusalsBefore + 2; }, 5000));
    }
};

QTEST_GUILESS_MAIN(ScanStopOwnerTest)
#include "tst_scan_stop_owner.moc"
