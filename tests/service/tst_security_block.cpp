// The data block of SET PASSWORD and ERASE UNIT.
#include "ata_security.h"

#include <QtTest>

class SecurityBlockTest : public QObject
{
    Q_OBJECT

private slots:
    // Bytes 0 and 1, the control word, stay zero; the password starts at byte 2 and the rest of
    // the 512 bytes are zero.
    void threeLettersSitInBytesTwoToFour()
    {
        const QByteArray block = ata_security_block("abc");
        QCOMPARE(block.size(), 512);
        QByteArray expected(512, '\0');
        expected[2] = 'a';
        expected[3] = 'b';
        expected[4] = 'c';
        QCOMPARE(block, expected);
    }

    void passwordMustFitThirtyTwoBytes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fits");
        QTest::newRow("32 ASCII") << QString(32, QLatin1Char('p')) << true;
        QTest::newRow("33 ASCII") << QString(33, QLatin1Char('p')) << false;
        // U+5BC6 takes three UTF-8 bytes, so ten make 30 and eleven make 33; U+00E9 takes two, so
        // 32 of them make 64. The limit is on bytes, not characters.
        QTest::newRow("10 CJK, 30 bytes") << QString(10, QChar(0x5BC6)) << true;
        QTest::newRow("11 CJK, 33 bytes") << QString(11, QChar(0x5BC6)) << false;
        QTest::newRow("32 non-ASCII chars, 64 bytes") << QString(32, QChar(0x00E9)) << false;
    }

    void passwordMustFitThirtyTwoBytes()
    {
        QFETCH(QString, password);
        QFETCH(bool, fits);
        const QByteArray utf8 = password.toUtf8();
        const QByteArray block = ata_security_block(utf8);
        // An empty block is how ata_security_block refuses a password over 32 bytes.
        QCOMPARE(!block.isEmpty(), fits);
        if (fits) {
            QCOMPARE(block.mid(2, utf8.size()), utf8);
            QCOMPARE(block.mid(2 + utf8.size()), QByteArray(510 - utf8.size(), '\0'));
            QCOMPARE(block.left(2), QByteArray(2, '\0'));
        }
    }

    void securityBitIsBitOneOfWord128()
    {
        QByteArray identify(512, '\0');
        QVERIFY(!ata_security_enabled(identify));
        // Word 128 is little-endian, so its low byte is at offset 256; 0x02 sets bit one.
        identify[256] = 0x02;
        QVERIFY(ata_security_enabled(identify));
        identify[256] = 0x01; // supported, not enabled
        QVERIFY(!ata_security_enabled(identify));
        // A 100-byte buffer never reaches offset 256, so it counts as not enabled even when every
        // byte is 0xFF.
        QVERIFY(!ata_security_enabled(QByteArray(100, '\xff')));
    }
};

QTEST_GUILESS_MAIN(SecurityBlockTest)
#include "tst_security_block.moc"
