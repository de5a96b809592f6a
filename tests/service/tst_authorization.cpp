// Who may call what: polkit judges the calling process, refusals answer the
// method's refusal value and log its AUTHOR_FAILED line.
#include "servicerig.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

const int kNobody = 65534;
const int kDaemonUid = 1; // the system user "daemon", granted reads by a test rule
const char kGrantRule[] = "/etc/polkit-1/rules.d/10-morvik-test-daemon.rules";

int countExact(const QStringList &messages, const QString &line)
{
    return static_cast<int>(std::count(messages.begin(), messages.end(), line));
}

// Bytes of a gdbus "ay" answer such as "([byte 0x64, 0x00],)".
QByteArray gdbusBytes(const QString &answer)
{
    QByteArray bytes;
    const QRegularExpression hex(QStringLiteral("0x([0-9a-fA-F]{2})"));
    for (auto it = hex.globalMatch(answer); it.hasNext();)
        bytes.append(static_cast<char>(it.next().captured(1).toInt(nullptr, 16)));
    return bytes;
}

} // namespace

class AuthorizationTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;

private slots:
    void initTestCase()
    {
        QVERIFY(m_rig.start());
    }

    void refusedCallerGetsRefusalValue_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("logLine");
        const QString empty = QStringLiteral("(@ay [],)");
        const QString six = QStringLiteral("(6,)");
        const QStringList dev{QStringLiteral("/dev/sda"), QStringLiteral("0")};
        const QStringList devPwd{QStringLiteral("/dev/sda"), QStringLiteral("secret"), QStringLiteral("0")};
        QTest::newRow("getIdentify") << "getIdentify" << dev << empty << "getidentify AUTHOR_FAILED '6'";
        QTest::newRow("getFd") << "getFd" << dev << empty << "getFD AUTHOR_FAILED '0'";
        QTest::newRow("fsTrim") << "fsTrim" << QStringList() << six << "fsTrim AUTHOR_FAILED '0'";
        QTest::newRow("setPassword") << "setPassword" << devPwd << six << "setPassword AUTHOR_FAILED '0'";
        QTest::newRow("securityErase") << "securityErase" << devPwd << six << "securityErase AUTHOR_FAILED '0'";
        QTest::newRow("getSamrtd0") << "getSamrtd0" << dev << empty << "getSamrtd0 AUTHOR_FAILED '0'";
        QTest::newRow("getSamrtd1") << "getSamrtd1" << dev << empty << "getSamrtd1 AUTHOR_FAILED '0'";
        QTest::newRow("updateFW") << "updateFW"
                                  << QStringList{QStringLiteral("/dev/sda"), QStringLiteral("/tmp/fw.bin"), QStringLiteral("0")}
                                  << six << "updateFW AUTHOR_FAILED";
        QTest::newRow("diskScan") << "diskScan"
                                  << QStringList{QStringLiteral("/dev/sda"), QStringLiteral("true"), QStringLiteral("1")}
                                  << six << "diskScan AUTHOR_FAILED";
        QTest::newRow("diskScanStop") << "diskScanStop" << QStringList() << six << "diskScan AUTHOR_FAILED";
        QTest::newRow("getDisklist") << "getDisklist" << QStringList() << "(@as [],)" << "getDisklist AUTHOR_FAILED ";
        QTest::newRow("getSysteminfo") << "getSysteminfo" << QStringList{QStringLiteral("/dev/sda")} << empty
                                       << "getSysteminfo AUTHOR_FAILED";
        QTest::newRow("getDiskinfo") << "getDiskinfo" << QStringList{QStringLiteral("/dev/sda")} << empty
                                     << "getDiskinfo AUTHOR_FAILED";
    }

    void refusedCallerGetsRefusalValue()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, args);
        QFETCH(QString, answer);
        QFETCH(QString, logLine);

        const int before = countExact(m_rig.serviceLog(), logLine);
        int exitCode = -1;
        QCOMPARE(m_rig.gdbusCallAs(kNobody, method, args, &exitCode), answer);
        QCOMPARE(exitCode, 0);
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QTRY_COMPARE_WITH_TIMEOUT(countExact(m_rig.serviceLog(), logLine), before + 1, 5000);
    }

    void openMethodsAnswerEveryone()
    {
        const QString record = m_rig.gdbusCallAs(kNobody, QStringLiteral("getDiskinout"), QStringList());
        QByteArray expected(68, '\0');
        expected[0] = 100;
        memcpy(expected.data() + 4, "/dev/sdc", 8);
        QCOMPARE(gdbusBytes(record), expected);

        QCOMPARE(m_rig.gdbusCallAs(kNobody, QStringLiteral("setHotplug"), {QStringLiteral("1")}), QStringLiteral("(0,)"));
        QCOMPARE(m_rig.gdbusCallAs(kNobody, QStringLiteral("getSysdiskname"), QStringList()).left(1), QStringLiteral("("));
    }

    // polkit must be asked about the caller: a user granted only the read
    // action passes the read check and is still refused the modify action.
    void subjectIsTheCaller()
    {
        QFile rule(QString::fromLatin1(kGrantRule));
        QVERIFY(rule.open(QIODevice::WriteOnly));
        rule.write("polkit.addRule(function(action, subject) {\n"
                   "  if (action.id == \"com.velta.morvik.read\" && subject.user == \"daemon\")\n"
                   "    return polkit.Result.YES;\n"
                   "});\n");
        rule.close();
        rule.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

        ServiceRig rig;
        const bool started = rig.start();
        const QStringList args{QStringLiteral("/nonexistent/disk"), QStringLiteral("0")};
        const QString granted = rig.gdbusCallAs(kDaemonUid, QStringLiteral("getFd"), args);
        const QString modify = rig.gdbusCallAs(kDaemonUid, QStringLiteral("fsTrim"), QStringList());
        const QString refused = rig.gdbusCallAs(kNobody, QStringLiteral("getFd"), args);
        QFile::remove(QString::fromLatin1(kGrantRule));
        QVERIFY(started);

        QCOMPARE(granted, QStringLiteral("(@ay [],)"));
        QCOMPARE(modify, QStringLiteral("(6,)"));
        QCOMPARE(refused, QStringLiteral("(@ay [],)"));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QVERIFY(rig.waitForLog(QStringLiteral("fsTrim AUTHOR_FAILED '0'")));
        const QStringList log = rig.serviceLog();
        // One getFd passed the check and failed at the device, the other was refused.
        QCOMPARE(countExact(log, QStringLiteral("getFd info open disk handle failed")), 1);
        QCOMPARE(countExact(log, QStringLiteral("getFD AUTHOR_FAILED '0'")), 1);
    }
};

QTEST_GUILESS_MAIN(AuthorizationTest)
#include "tst_authorization.moc"
