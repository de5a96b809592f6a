// Why the disk row is empty: the decision from what the bus, polkit and the
// service answered, and the start time polkit identifies this process by.
#include "emptystate.h"
#include "readaccess.h"

#include <QTest>

// Registering both enums lets QTest::addColumn and QFETCH carry them as row values.
Q_DECLARE_METATYPE(ReadAccess)
Q_DECLARE_METATYPE(EmptyState)

class TestEmptyState : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void startTimeFromStatLine_data();
    void startTimeFromStatLine();
};

// Across the rows, being off the bus or a failed call without a refusal gives NoService. A refusal
// on the bus gives ReadsRefused whether or not the call failed. Otherwise an empty list gives
// NoDisk and a non-empty one None. For example, a failed call with Refused gives NoService when
// onBus is false but ReadsRefused when it is true.
void TestEmptyState::decision_data()
{
    QTest::addColumn<bool>("onBus");
    QTest::addColumn<bool>("listCallFailed");
    QTest::addColumn<ReadAccess>("access");
    QTest::addColumn<bool>("listEmpty");
    QTest::addColumn<EmptyState>("expected");

    QTest::newRow("listed disks need no message") << true << false << ReadAccess::Allowed << false << EmptyState::None;
    QTest::newRow("listed disks win over an unknown answer")
        << true << false << ReadAccess::Unknown << false << EmptyState::None;
    QTest::newRow("empty answer while reads are allowed: no disk")
        << true << false << ReadAccess::Allowed << true << EmptyState::NoDisk;
    QTest::newRow("empty answer without polkit's word: no disk")
        << true << false << ReadAccess::Unknown << true << EmptyState::NoDisk;
    QTest::newRow("refused read fails the call: refusal named")
        << true << true << ReadAccess::Refused << true << EmptyState::ReadsRefused;
    QTest::newRow("refused although the list came back empty")
        << true << false << ReadAccess::Refused << true << EmptyState::ReadsRefused;
    QTest::newRow("name neither owned nor activatable: no service")
        << false << true << ReadAccess::Unknown << true << EmptyState::NoService;
    QTest::newRow("no service even when polkit refuses")
        << false << true << ReadAccess::Refused << true << EmptyState::NoService;
    QTest::newRow("call failed with reads allowed: no service")
        << true << true << ReadAccess::Allowed << true << EmptyState::NoService;
    QTest::newRow("call failed without polkit's word: no service")
        << true << true << ReadAccess::Unknown << true << EmptyState::NoService;
}

void TestEmptyState::decision()
{
    QFETCH(bool, onBus);
    QFETCH(bool, listCallFailed);
    QFETCH(ReadAccess, access);
    QFETCH(bool, listEmpty);
    QFETCH(EmptyState, expected);
    // The results are compared as int, so QCOMPARE sees one type on both sides and a failure
    // prints both numbers.
    QCOMPARE(int(emptyState(onBus, listCallFailed, access, listEmpty)), int(expected));
}

// Each line follows the /proc/<pid>/stat layout: the pid, the command name in parentheses, then
// fields counted from 3. Any unusable line yields 0.
void TestEmptyState::startTimeFromStatLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qulonglong>("expected");

    // Fields 3 to 21 are "S 1 2 ... 20"; field 22 is the start time.
    const QByteArray middle = "S 1 1 1 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 ";
    QTest::newRow("plain name") << QByteArray("1234 (morvik-gui) " + middle + "987654 1000 200\n")
                                << qulonglong(987654);
    // Field 22 is 42 only when counted after the last closing parenthesis; counted after the
    // first, the tokens b, (c and d) would shift it.
    QTest::newRow("name with spaces and parentheses")
        << QByteArray("1234 (a) b (c d) " + middle + "42 1000 200\n") << qulonglong(42);
    // No newline or later field is needed: the start time may end the line.
    QTest::newRow("start time is the last field") << QByteArray("7 (x) " + middle + "5") << qulonglong(5);
    QTest::newRow("line cut before the start time") << QByteArray("7 (x) S 1 1 1 0") << qulonglong(0);
    QTest::newRow("no command name") << QByteArray("7 x S 1 1 1 0") << qulonglong(0);
    // A field 22 that is not a number gives 0, the same as a missing one.
    QTest::newRow("start time not a number") << QByteArray("7 (x) " + middle + "abc 1") << qulonglong(0);
    QTest::newRow("empty line") << QByteArray() << qulonglong(0);
}

void TestEmptyState::startTimeFromStatLine()
{
    QFETCH(QByteArray, line);
    QFETCH(qulonglong, expected);
    // constData hands the line over as a C string, and the cast gives both sides of QCOMPARE one
    // type.
    QCOMPARE(qulonglong(processStartTime(line.constData())), expected);
}

// No application object is created; these tests need none.
QTEST_APPLESS_MAIN(TestEmptyState)
#include "tst_empty_state.moc"
