// The read-access check and the service presence check against the real
// polkitd and bus of the test rig, each asked by a helper program run as the
// user in question: polkit answers for the process that asks.
#include "machine.h"
#include "polkit_rules.h"
#include "servicerig.h"

#include <QProcess>
#include <QTest>

#include <memory>

namespace {

const int kBinUid = 2;
const int kNobodyUid = 65534;
// "bin" may read disks, "nobody" may not; everyone else as polkit's defaults say.
const char kRule[] = "polkit.addRule(function(action, subject) {\n"
                     "  if (action.id != \"com.velta.morvik.read\") return polkit.Result.NOT_HANDLED;\n"
                     "  if (subject.user == \"bin\") return polkit.Result.YES;\n"
                     "  if (subject.user == \"nobody\") return polkit.Result.NO;\n"
                     "  return polkit.Result.NOT_HANDLED;\n"
                     "});\n";

// What the helper printed when run as `uid` on the bus at `address`.
QString probeAs(int uid, const QString& address)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    const QString user = QString::number(uid);
    probe.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user, QStringLiteral("--clear-groups"),
                 QStringLiteral("--"), QStringLiteral(MORVIK_READACCESS_PROBE)});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(probe.readAll());
    return QString::fromLocal8Bit(probe.readAll()).trimmed();
}

} // namespace

class TestReadAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answerForTheUser_data();
    void answerForTheUser();

private:
    testing::PolkitRules m_rules{QStringLiteral("10-morvik-test-read-access.rules"), kRule};
    std::unique_ptr<testing::Machine> m_machine;
    // A bus with neither polkitd nor the service on it.
    ServiceRig m_bareBus;
};

void TestReadAccess::initTestCase()
{
    QVERIFY2(m_rules.isValid(), qPrintable(m_rules.path()));
    m_machine.reset(new testing::Machine);
    QVERIFY2(m_machine->start(), qPrintable(m_machine->error()));
    QVERIFY(m_bareBus.startBus());
}

void TestReadAccess::answerForTheUser_data()
{
    QTest::addColumn<int>("uid");
    QTest::addColumn<bool>("bareBus");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a rule allows the user") << kBinUid << false << QStringLiteral("access=allowed service=yes");
    QTest::newRow("a rule refuses the user") << kNobodyUid << false << QStringLiteral("access=refused service=yes");
    // polkit authorizes root for every action: root's empty row is never a refusal.
    QTest::newRow("root without a session") << 0 << false << QStringLiteral("access=allowed service=yes");
    QTest::newRow("no polkit and no service on the bus") << 0 << true << QStringLiteral("access=unknown service=no");
}

void TestReadAccess::answerForTheUser()
{
    QFETCH(int, uid);
    QFETCH(bool, bareBus);
    QFETCH(QString, expected);
    QCOMPARE(probeAs(uid, bareBus ? m_bareBus.busAddress() : m_machine->busAddress()), expected);
}

QTEST_GUILESS_MAIN(TestReadAccess)
#include "tst_read_access.moc"
