// Device names that may reach a shell command line or a fixed-size record:
// names that reach no block device under /dev are refused on any machine.
// Names that reach a disk, through udev's links among others, and links in
// folders other users may change are tried on the simulated machines of the
// enumeration and scan tests.
#include "device_name.h"

#include <QtTest>

#include <climits>
#include <string>

class DeviceNameTest : public QObject
{
    Q_OBJECT

private slots:
    void refused_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("bare /dev/") << QByteArray("/dev/");
        QTest::newRow("/dev itself") << QByteArray("/dev");
        QTest::newRow("outside /dev") << QByteArray("/tmp/sda");
        QTest::newRow("relative") << QByteArray("sda");
        QTest::newRow("dot-dot out of /dev to a file") << QByteArray("/dev/../etc/passwd");
        QTest::newRow("character device") << QByteArray("/dev/null");
        QTest::newRow("link to a character device") << QByteArray("/dev/stdin");
        QTest::newRow("folder, not a device") << QByteArray("/dev/shm");
        QTest::newRow("no such node") << QByteArray("/dev/morvik-no-such-disk");
        QTest::newRow("zero byte after a device") << QByteArray("/dev/null\0/../sda", 17);
        QTest::newRow("longer than a path") << QByteArray("/dev/") + QByteArray(PATH_MAX, 'a');
        QTest::newRow("semicolon") << QByteArray("/dev/sda;touch /x");
        QTest::newRow("command substitution") << QByteArray("/dev/sda$(id)");
        QTest::newRow("backquote") << QByteArray("/dev/sda`id`");
        QTest::newRow("pipe") << QByteArray("/dev/sda|id");
        QTest::newRow("ampersand") << QByteArray("/dev/sda&id");
        QTest::newRow("newline") << QByteArray("/dev/sda\nid");
        QTest::newRow("space") << QByteArray("/dev/sda b");
        QTest::newRow("quote") << QByteArray("/dev/sda'");
        QTest::newRow("non-ASCII") << QByteArray("/dev/sdä");
    }

    void refused()
    {
        QFETCH(QByteArray, name);
        QCOMPARE(resolve_device_name(name.toStdString()), std::string());
    }
};

QTEST_GUILESS_MAIN(DeviceNameTest)
#include "tst_device_name.moc"
