// Who may call what: polkit judges the calling process, refusals answer the
// method's refusal value and log its AUTHOR_FAILED line.
#include "bus_reply.h"
#include "result_codes.h"
#include "servicerig.h"
#include "service_log.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

const int kNobody = 65534;
const int kDaemonUid = 1; // the system user "daemon", granted reads by a test rule
const char kGrantRule[] = "/etc/polkit-1/rules.d/10-morvik-test-daemon.rules";

} // namespace

class AuthorizationTest : public QObject
{
    Q_OBJECT

    ServiceRig m_rig;

private slots:
    // The shared rig serves every test function except the read/modify split test, which starts
    // its own; QtTest skips the remaining functions when initTestCase fails.
    void initTestCase() { QVERIFY(m_rig.start()); }

    // Each row gives a method, its arguments as gdbus text, the exact text gdbus prints for the
    // refusal answer, and a line the service must add to its log. Reading methods answer an empty
    // byte array, getDisklist an empty string array, and changing methods the
    // SERVICE_NOT_AUTHORIZED code.
    void refusedCallerGetsRefusalValue_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("logLine");
        // gdbus prints a one-element tuple holding an empty byte array this way, and answers are
        // compared as text, so the spelling must match gdbus exactly.
        const QString empty = QStringLiteral("(@ay [],)");
        // Built from the header constant, so the expected text follows whatever value the service
        // returns for a refusal.
        const QString notAuthorized = QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED);
        const QStringList dev{QStringLiteral("/dev/sda"), QStringLiteral("0")};
        const QStringList devPwd{QStringLiteral("/dev/sda"), QStringLiteral("secret"), QStringLiteral("0")};
        // Log lines are copied as the service writes them, including the lower-case "getidentify"
        // and its '6'; normalising them would break the match.
        QTest::newRow("getIdentify") << "getIdentify" << dev << empty << "getidentify AUTHOR_FAILED '6'";
        // getFd logs under the prefix "getFD", not under its method name.
        QTest::newRow("getFd") << "getFd" << dev << empty << "getFD AUTHOR_FAILED '0'";
        QTest::newRow("fsTrim") << "fsTrim" << QStringList() << notAuthorized << "fsTrim AUTHOR_FAILED '0'";
        QTest::newRow("setPassword") << "setPassword" << devPwd << notAuthorized << "setPassword AUTHOR_FAILED '0'";
        QTest::newRow("securityErase") << "securityErase" << devPwd << notAuthorized
                                       << "securityErase AUTHOR_FAILED '0'";
        QTest::newRow("getSamrtd0") << "getSamrtd0" << dev << empty << "getSamrtd0 AUTHOR_FAILED '0'";
        QTest::newRow("getSamrtd1") << "getSamrtd1" << dev << empty << "getSamrtd1 AUTHOR_FAILED '0'";
        QTest::newRow("updateFW") << "updateFW"
                                  << QStringList{QStringLiteral("/dev/sda"), QStringLiteral("/tmp/fw.bin"),
                                                 QStringLiteral("0")}
                                  << notAuthorized << "updateFW AUTHOR_FAILED";
        QTest::newRow("diskScan") << "diskScan"
                                  << QStringList{QStringLiteral("/dev/sda"), QStringLiteral("true"),
                                                 QStringLiteral("1")}
                                  << notAuthorized << "diskScan AUTHOR_FAILED";
        // diskScanStop logs under the diskScan prefix, which is why the split test expects that
        // line twice.
        QTest::newRow("diskScanStop") << "diskScanStop" << QStringList() << notAuthorized << "diskScan AUTHOR_FAILED";
        QTest::newRow("getDisklist") << "getDisklist" << QStringList() << "(@as [],)"
                                     << "getDisklist AUTHOR_FAILED ";
        QTest::newRow("getSysteminfo") << "getSysteminfo" << QStringList{QStringLiteral("/dev/sda")} << empty
                                       << "getSysteminfo AUTHOR_FAILED";
        QTest::newRow("getDiskinfo") << "getDiskinfo" << QStringList{QStringLiteral("/dev/sda")} << empty
                                     << "getDiskinfo AUTHOR_FAILED";
    }

    // The log is read before the call so that only lines this call adds count. The answer and exit
    // code are checked before the log, so they are still verified when log capture is missing and
    // QSKIP ends the row.
    void refusedCallerGetsRefusalValue()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, args);
        QFETCH(QString, answer);
        QFETCH(QString, logLine);

        const QStringList before = m_rig.serviceLog();
        int exitCode = -1;
        QCOMPARE(m_rig.gdbusCallAs(kNobody, method, args, &exitCode), answer);
        // Exit code 0 shows that the refusal came back as an ordinary reply rather than a D-Bus
        // error.
        QCOMPARE(exitCode, 0);
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        QString missing;
        QVERIFY2(testing::logGained(m_rig, before, {logLine}, &missing), qPrintable(missing));
    }

    // These methods are not refused for an unprivileged caller: each returns its normal answer to
    // nobody.
    void openMethodsAnswerEveryone()
    {
        const QString record = m_rig.gdbusCallAs(kNobody, QStringLiteral("getDiskinout"), QStringList());
        // The expected record is 68 bytes: the first byte is 100, bytes 4 to 11 hold "/dev/sdc",
        // and every other byte is zero.
        QByteArray expected(68, '\0');
        expected[0] = 100;
        memcpy(expected.data() + 4, "/dev/sdc", 8);
        QCOMPARE(testing::gdbusBytes(record), expected);

        QCOMPARE(m_rig.gdbusCallAs(kNobody, QStringLiteral("setHotplug"), {QStringLiteral("1")}),
                 QStringLiteral("(%1,)").arg(SERVICE_OK));
        // Only the opening parenthesis is checked, which shows that gdbus printed a reply tuple
        // and not an error.
        QCOMPARE(m_rig.gdbusCallAs(kNobody, QStringLiteral("getSysdiskname"), QStringList()).left(1),
                 QStringLiteral("("));
    }

    // polkitd itself reads the two actions with their defaults.
    void actionsAsPolkitReadsThem_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("active");
        // Both actions must refuse callers in an inactive session or outside any session; only the
        // default for an active session differs between them.
        QTest::newRow("modify") << "com.velta.morvik"
                                << "auth_admin_keep";
        QTest::newRow("read") << "com.velta.morvik.read"
                              << "yes";
    }

    void actionsAsPolkitReadsThem()
    {
        QFETCH(QString, action);
        QFETCH(QString, active);
        QProcess pkaction;
        // The client environment points pkaction at the same polkitd that judges the rig's
        // service.
        pkaction.setProcessEnvironment(m_rig.clientEnvironment());
        pkaction.start(QStringLiteral("pkaction"),
                       {QStringLiteral("--verbose"), QStringLiteral("--action-id"), action});
        QVERIFY(pkaction.waitForFinished(20000));
        const QString text = QString::fromUtf8(pkaction.readAllStandardOutput());
        QCOMPARE(pkaction.exitCode(), 0);
        // Captures the first non-blank token after "name:". A missing field gives an empty string,
        // which fails the comparison.
        const auto field = [&text](const QString& name) {
            const QRegularExpression re(QStringLiteral("%1:\\s*(\\S+)").arg(name));
            return re.match(text).captured(1);
        };
        QCOMPARE(field(QStringLiteral("implicit any")), QStringLiteral("no"));
        QCOMPARE(field(QStringLiteral("implicit inactive")), QStringLiteral("no"));
        QCOMPARE(field(QStringLiteral("implicit active")), active);
    }

    // polkit must be asked about the caller, under the action of each method:
    // a user granted only the read action passes every reading method's check
    // and is still refused every method that changes a disk or runs work.
    void subjectIsTheCallerAndActionsAreSplit()
    {
        QFile rule(QString::fromLatin1(kGrantRule));
        QVERIFY(rule.open(QIODevice::WriteOnly));
        // The rule grants only the read action, and only to the user named daemon. All other
        // callers and actions fall back to the defaults checked in actionsAsPolkitReadsThem.
        rule.write("polkit.addRule(function(action, subject) {\n"
                   "  if (action.id == \"com.velta.morvik.read\" && subject.user == \"daemon\")\n"
                   "    return polkit.Result.YES;\n"
                   "});\n");
        rule.close();
        // Mode 0644, so that polkitd can read the rule whatever user it runs as.
        rule.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

        ServiceRig rig;
        // The result is checked only after the rule is removed, so a failed start does not leave
        // the grant in place.
        const bool started = rig.start();
        // The device path does not exist. A read that passes the check therefore fails when it
        // opens the device, instead of touching a real disk.
        const QStringList dev{QStringLiteral("/nonexistent/disk"), QStringLiteral("0")};
        const QStringList one{QStringLiteral("/nonexistent/disk")};
        const QStringList devPwd{QStringLiteral("/nonexistent/disk"), QStringLiteral("pw"), QStringLiteral("0")};
        struct Call {
            const char* method;
            QStringList args;
        };
        const QList<Call> reads{{"getIdentify", dev}, {"getFd", dev},       {"getSamrtd0", dev},   {"getSamrtd1", dev},
                                {"getDisklist", {}},  {"getDiskinfo", one}, {"getSysteminfo", one}};
        const QList<Call> modifies{
            {"fsTrim", {}},
            {"setPassword", devPwd},
            {"securityErase", devPwd},
            {"updateFW", {QStringLiteral("/nonexistent/disk"), QStringLiteral("/tmp/fw.bin"), QStringLiteral("0")}},
            {"diskScan", {QStringLiteral("/nonexistent/disk"), QStringLiteral("true"), QStringLiteral("1")}},
            {"diskScanStop", {}}};
        QStringList modifyAnswers;
        // The read answers are ignored; only the log shows whether a read passed the check.
        for (const Call& call : reads)
            rig.gdbusCallAs(kDaemonUid, QString::fromLatin1(call.method), call.args);
        for (const Call& call : modifies)
            modifyAnswers << rig.gdbusCallAs(kDaemonUid, QString::fromLatin1(call.method), call.args);
        // The single read expected to be refused. It is also the last call, so its log line marks
        // the end of the run for waitForLog.
        const QString refused = rig.gdbusCallAs(kNobody, QStringLiteral("getFd"), dev);
        QFile::remove(QString::fromLatin1(kGrantRule));
        QVERIFY(started);

        for (const QString& answer : modifyAnswers)
            QCOMPARE(answer, QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED));
        // Guards against the loop above passing while answers are missing.
        QCOMPARE(modifyAnswers.size(), modifies.size());
        QCOMPARE(refused, QStringLiteral("(@ay [],)"));
        if (!ServiceRig::logCaptured())
            QSKIP("another system logger owns /dev/log; log lines are not captured here");
        // Waits for the last line, so that the earlier lines are already in the log before it is
        // counted.
        QVERIFY(rig.waitForLog(QStringLiteral("getFD AUTHOR_FAILED '0'")));
        const QStringList log = rig.serviceLog();
        // Only nobody's getFd was refused among the reads.
        const QStringList readRefusals{
            QStringLiteral("getidentify AUTHOR_FAILED '6'"), QStringLiteral("getSamrtd0 AUTHOR_FAILED '0'"),
            QStringLiteral("getSamrtd1 AUTHOR_FAILED '0'"),  QStringLiteral("getDisklist AUTHOR_FAILED "),
            QStringLiteral("getDiskinfo AUTHOR_FAILED"),     QStringLiteral("getSysteminfo AUTHOR_FAILED")};
        for (const QString& line : readRefusals)
            QVERIFY2(!log.contains(line), qPrintable(line));
        // Exactly one: nobody's call. The daemon user's getFd passed the check.
        QCOMPARE(log.count(QStringLiteral("getFD AUTHOR_FAILED '0'")), 1);
        // One open failure: the daemon user's getFd got past the check and failed on the missing
        // device, while nobody's call was stopped before any open.
        QCOMPARE(log.count(QStringLiteral("getFd info open disk handle failed")), 1);
        const QStringList modifyRefusals{
            QStringLiteral("fsTrim AUTHOR_FAILED '0'"), QStringLiteral("setPassword AUTHOR_FAILED '0'"),
            QStringLiteral("securityErase AUTHOR_FAILED '0'"), QStringLiteral("updateFW AUTHOR_FAILED")};
        // Each changing method is refused exactly once for the daemon user, although it holds the
        // read grant.
        for (const QString& line : modifyRefusals)
            QCOMPARE(log.count(line), 1);
        // Two lines: diskScan and diskScanStop both log under this prefix.
        QCOMPARE(log.count(QStringLiteral("diskScan AUTHOR_FAILED")), 2);
    }
};

QTEST_GUILESS_MAIN(AuthorizationTest)
#include "tst_authorization.moc"
