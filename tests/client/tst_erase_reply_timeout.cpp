// How long the client waits for securityErase: never less than the time an
// administrator may take to authorize, the commands around the erase and the
// ERASE UNIT timeout the service takes from the drive's own estimate in
// IDENTIFY word 89 (tests/drive/tst_drive_security pins the service's side).
#include "erase_reply_timeout.h"

#include <QtTest>

#include <climits>

namespace {

const int kAdminWaitMs = 30 * 60 * 1000;
// IDENTIFY, ERASE PREPARE and IDENTIFY at 10 seconds each.
const qint64 kOtherCommandsMs = 30 * 1000;

QByteArray identifyWithEraseTime(uint16_t word89, uint16_t word90 = 0)
{
    QByteArray sector(512, '\0');
    sector[178] = char(word89 & 0xFF);
    sector[179] = char(word89 >> 8);
    sector[180] = char(word90 & 0xFF);
    sector[181] = char(word90 >> 8);
    return sector;
}

} // namespace

class EraseReplyTimeoutTest : public QObject
{
    Q_OBJECT

private slots:
    void clientWaitsAsLongAsTheServiceMay_data()
    {
        QTest::addColumn<QByteArray>("identify");
        QTest::addColumn<qint64>("eraseUnitSeconds"); // what the service waits for ERASE UNIT
        QTest::newRow("30-minute estimate, twice it plus a minute") << identifyWithEraseTime(0x000F) << qint64(3660);
        QTest::newRow("normal format counts bits 0-7 only") << identifyWithEraseTime(0x0A05) << qint64(1260);
        QTest::newRow("extended format counts bits 0-14") << identifyWithEraseTime(0x8100) << qint64(61500);
        QTest::newRow("no estimate, two hours") << identifyWithEraseTime(0) << qint64(7200);
        QTest::newRow("the enhanced erase time does not count") << identifyWithEraseTime(0x0001, 0x00FF) << qint64(300);
        QTest::newRow("IDENTIFY unreadable, two hours") << QByteArray() << qint64(7200);
        QTest::newRow("a sector cut short before word 89, two hours")
            << identifyWithEraseTime(0x000F).left(179) << qint64(7200);
    }

    void clientWaitsAsLongAsTheServiceMay()
    {
        QFETCH(QByteArray, identify);
        QFETCH(qint64, eraseUnitSeconds);
        const qint64 expected = kAdminWaitMs + kOtherCommandsMs + eraseUnitSeconds * 1000;
        QCOMPARE(qint64(securityEraseReplyTimeoutMs(identify, kAdminWaitMs)), expected);
    }

    // The longest estimate (32767 units of 2 minutes) is more than a reply
    // timeout holds: the client waits as long as a call can wait.
    void longestEstimateWaitsTheLongestACallCan()
    {
        QCOMPARE(securityEraseReplyTimeoutMs(identifyWithEraseTime(0xFFFF), kAdminWaitMs), INT_MAX);
    }
};

QTEST_GUILESS_MAIN(EraseReplyTimeoutTest)
#include "tst_erase_reply_timeout.moc"
