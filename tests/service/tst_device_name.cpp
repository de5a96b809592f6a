// Device names that may reach a shell command line or a fixed-size record.
#include "device_name.h"

#include <QtTest>

class DeviceNameTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("disk") << "/dev/sda" << true;
        QTest::newRow("partition") << "/dev/sda1" << true;
        QTest::newRow("loop") << "/dev/loop12" << true;
        QTest::newRow("by-id path") << "/dev/disk/by-id/ata-X_1.0-part2" << true;
        QTest::newRow("63 bytes") << QStringLiteral("/dev/") + QString(58, QLatin1Char('a')) << true;
        QTest::newRow("64 bytes") << QStringLiteral("/dev/") + QString(59, QLatin1Char('a')) << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("bare /dev/") << "/dev/" << false;
        QTest::newRow("outside /dev") << "/tmp/sda" << false;
        QTest::newRow("relative") << "sda" << false;
        QTest::newRow("dot-dot") << "/dev/../etc/shadow" << false;
        QTest::newRow("semicolon") << "/dev/sda;touch /x" << false;
        QTest::newRow("command substitution") << "/dev/sda$(id)" << false;
        QTest::newRow("backquote") << "/dev/sda`id`" << false;
        QTest::newRow("pipe") << "/dev/sda|id" << false;
        QTest::newRow("ampersand") << "/dev/sda&id" << false;
        QTest::newRow("newline") << "/dev/sda\nid" << false;
        QTest::newRow("space") << "/dev/sda b" << false;
        QTest::newRow("quote") << "/dev/sda'" << false;
        QTest::newRow("non-ASCII") << QString::fromUtf8("/dev/sdä") << false;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(is_safe_device_name(name), safe);
    }
};

QTEST_GUILESS_MAIN(DeviceNameTest)
#include "tst_device_name.moc"
