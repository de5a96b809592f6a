// A caller whose authorization waits at a password prompt holds back no one
// else: while an administrator is asked for one caller's password, the
// service answers every other call; when the prompt ends, the waiting caller
// gets its method's refusal value and the method's AUTHOR_FAILED line is
// logged, as for any refusal.
#include "bus_reply.h"
#include "expect_log.h"
#include "machine.h"
#include "polkit_rules.h"
#include "prompted_call.h"
#include "result_codes.h"
#include "service_log.h"

#include <QtTest>

namespace {

const int kDaemonUid = 1; // the system user "daemon", asked for a password by the rule below
// Long enough for any answer of a service that is not held up; a service
// that waits for the prompt never answers within it.
const int kPromptlyMs = 15000;

// Changes by "daemon" need an administrator's password; reads are open to it.
const char kPromptRule[] = "polkit.addRule(function(action, subject) {\n"
                           "  if (subject.user != \"daemon\") return polkit.Result.NOT_HANDLED;\n"
                           "  if (action.id == \"com.velta.morvik\") return polkit.Result.AUTH_ADMIN;\n"
                           "  if (action.id == \"com.velta.morvik.read\") return polkit.Result.YES;\n"
                           "});\n";

} // namespace

class PendingAuthorizationTest : public QObject
{
    Q_OBJECT

    testing::PolkitRules m_rules{QStringLiteral("10-morvik-test-prompt.rules"), kPromptRule};
    testing::Machine m_machine;

    void expectLog(const QStringList& before, const QStringList& lines)
    {
        testing::expectLogGained(m_machine.rig(), before, lines);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_rules.isValid(), qPrintable(m_rules.path()));
        QVERIFY2(m_machine.addDriveFile(QStringLiteral("sda"), QStringLiteral("healthy.drive")),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.addDriveFile(QStringLiteral("sdb"), QStringLiteral("healthy.drive")),
                 qPrintable(m_machine.error()));
        QVERIFY2(m_machine.start(), qPrintable(m_machine.error()));
    }

    void cleanupTestCase() { m_machine.stop(); }

    void othersAreServedWhileAPromptIsOpen_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QVariant>("expected"); // the answer, or its size for bytes and lists
        const QVariantList sdb0{QStringLiteral("/dev/sdb"), 0};
        QTest::newRow("a call without authorization") << "setHotplug" << QVariantList{1} << QVariant(int(SERVICE_OK));
        QTest::newRow("a read of another disk") << "getIdentify" << sdb0 << QVariant(512);
        QTest::newRow("the disk list") << "getDisklist" << QVariantList() << QVariant(2);
        QTest::newRow("a scan's stop") << "diskScanStop" << QVariantList()
                                       << QVariant(int(SERVICE_SCAN_STOP_REQUESTED));
        QTest::newRow("a change of another disk")
            << "setPassword" << QVariantList{QStringLiteral("/dev/sdb"), QStringLiteral("other"), 0}
            << QVariant(int(SERVICE_OK));
    }

    void othersAreServedWhileAPromptIsOpen()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(QVariant, expected);
        simdrive::SimDrive* sda = m_machine.drive(QStringLiteral("sda"));
        sda->clearCommandLog();
        const QStringList before = m_machine.rig().serviceLog();
        testing::PromptedCall held(m_machine.rig(), kDaemonUid, QStringLiteral("setPassword"),
                                   {QStringLiteral("/dev/sda"), QStringLiteral("held"), QStringLiteral("0")});
        QVERIFY2(held.start(), qPrintable(held.error()));

        // Root's call, while daemon's password is asked for.
        const QDBusMessage reply = m_machine.call(method, args, kPromptlyMs);
        QVERIFY2(testing::isAnswer(reply), qPrintable(reply.errorMessage()));
        const QVariant value = reply.arguments().at(0);
        if (value.userType() == QMetaType::QByteArray)
            QCOMPARE(value.toByteArray().size(), expected.toInt());
        else if (value.userType() == QMetaType::QStringList)
            QCOMPARE(value.toStringList().size(), expected.toInt());
        else
            QCOMPARE(value.toInt(), expected.toInt());
        QVERIFY(!held.answered());

        // The prompt ends unanswered: a refusal, and nothing reached the disk.
        held.dismiss();
        QCOMPARE(held.answer(), QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED));
        QVERIFY(sda->commandLog().empty());
        expectLog(before, {QStringLiteral("setPassword AUTHOR_FAILED '0'")});
    }

    // Each request has its own question to polkitd: the end of one prompt
    // answers its own caller only.
    void eachPromptAnswersItsOwnCaller()
    {
        const QStringList before = m_machine.rig().serviceLog();
        testing::PromptedCall trim(m_machine.rig(), kDaemonUid, QStringLiteral("fsTrim"), QStringList());
        testing::PromptedCall erase(m_machine.rig(), kDaemonUid, QStringLiteral("securityErase"),
                                    {QStringLiteral("/dev/sda"), QStringLiteral("held"), QStringLiteral("0")});
        QVERIFY2(trim.start(), qPrintable(trim.error()));
        QVERIFY2(erase.start(), qPrintable(erase.error()));

        trim.dismiss();
        QCOMPARE(trim.answer(), QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED));
        // The service has gone on since: it answers root, and the erase's
        // caller still waits at its prompt.
        QVERIFY(testing::isAnswer(m_machine.call(QStringLiteral("getDiskinout"), {}, kPromptlyMs)));
        QVERIFY(!erase.answered());

        erase.dismiss();
        QCOMPARE(erase.answer(), QStringLiteral("(%1,)").arg(SERVICE_NOT_AUTHORIZED));
        expectLog(before,
                  {QStringLiteral("fsTrim AUTHOR_FAILED '0'"), QStringLiteral("securityErase AUTHOR_FAILED '0'")});
    }
};

QTEST_GUILESS_MAIN(PendingAuthorizationTest)
#include "tst_pending_authorization.moc"
