// The block operations of the firmware cipher, checked against OpenSSL.
#include "CmdEncryptionDecryption.h"
#include "aes_ecb_crypt.h"
#include "fw_test_support.h"

#include <QtTest>

using namespace fwtest;

// Runs the checks as Qt Test private slots, in declaration order, against the single cipher object
// that GetInstance returns, so each slot sees the same object and the same global key text g_Key.
class TestCipherBlocks : public QObject
{
    Q_OBJECT

private:
    CmdEncryptionDecryption* cipher = CmdEncryptionDecryption::GetInstance();

private slots:
    // aes_ecb_crypt is called with mode 1 to encipher and 0 to decipher, a 256-bit key, and
    // exactly one 16-byte block; 0 means success.
    void aesOneBlockKnownAnswer();
    void aesUnknownModeDoesNothing();
    void blockCount_data();
    void blockCount();
    void firmwareNames_data();
    void firmwareNames();
    void fileSize();
    void keyForms();
    void hexParsePieces();
    void decipherAgreesWithOpenssl_data();
    void decipherAgreesWithOpenssl();
    void encipherAgreesWithOpenssl();
    void inPlaceEqualsSeparate();
    void partialLengthWorksOnWholeBlocks();
    void refusedArguments();
    void keyIsDerivedPerCall();
};

// FIPS-197 appendix C.3 (AES-256).
void TestCipherBlocks::aesOneBlockKnownAnswer()
{
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray expected = QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089");
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());

    unsigned char out[16];
    QCOMPARE(aes_ecb_crypt(1, k, 256, reinterpret_cast<const unsigned char*>(plain.constData()), out), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 16), expected);
    unsigned char back[16];
    QCOMPARE(aes_ecb_crypt(0, k, 256, out, back), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(back), 16), plain);
}

void TestCipherBlocks::aesUnknownModeDoesNothing()
{
    // Any mode other than 0 or 1 must return 3 without writing a byte, which the 0x5A filling of
    // out shows.
    const unsigned char key[32] = {0};
    const unsigned char in[16] = {1, 2, 3};
    unsigned char out[16];
    memset(out, 0x5A, sizeof out);
    QCOMPARE(aes_ecb_crypt(2, key, 256, in, out), 3);
    QCOMPARE(aes_ecb_crypt(-1, key, 256, in, out), 3);
    for (unsigned char byte : out)
        QCOMPARE(int(byte), 0x5A);
}

// The count is length / 16 rounded up, so 17 bytes need 2 blocks, 0 bytes need none, and 67108864
// bytes need 4194304.
void TestCipherBlocks::blockCount_data()
{
    QTest::addColumn<long>("length");
    QTest::addColumn<long>("blocks");
    QTest::newRow("0") << 0L << 0L;
    QTest::newRow("1") << 1L << 1L;
    QTest::newRow("15") << 15L << 1L;
    QTest::newRow("16") << 16L << 1L;
    QTest::newRow("17") << 17L << 2L;
    QTest::newRow("32") << 32L << 2L;
    QTest::newRow("33") << 33L << 3L;
    QTest::newRow("64 MiB") << 67108864L << 4194304L;
}

void TestCipherBlocks::blockCount()
{
    QFETCH(long, length);
    QFETCH(long, blocks);
    QCOMPARE(cipher->CalFileOperatorCount(length), blocks);
}

// A name is firmware only when it ends in ".bin" or ".sfb" exactly, with case respected. A bare
// ".sfb" matches, while "bin" is three characters and too short to hold a suffix.
void TestCipherBlocks::firmwareNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("firmware");
    QTest::newRow(".bin") << "/tmp/fw/R410.bin" << true;
    QTest::newRow(".sfb") << "image.sfb" << true;
    QTest::newRow("only suffix") << ".sfb" << true;
    QTest::newRow(".BIN") << "R410.BIN" << false;
    QTest::newRow(".sfbx") << "image.sfbx" << false;
    QTest::newRow("three characters") << "bin" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("suffix inside") << "a.bin.txt" << false;
}

void TestCipherBlocks::firmwareNames()
{
    QFETCH(QString, name);
    QFETCH(bool, firmware);
    QCOMPARE(cipher->IsFirmware(name.toStdString()), firmware);
}

void TestCipherBlocks::fileSize()
{
    // The size of a readable file is its byte count, and a path that does not exist gives -1.
    QTemporaryDir dir;
    const QString path = writeFile(dir, "f.dat", pattern(123));
    QCOMPARE(cipher->GetFileSize(path.toStdString()), 123L);
    QCOMPARE(cipher->GetFileSize(dir.filePath("missing").toStdString()), -1L);
}

void TestCipherBlocks::keyForms()
{
    // String2ByteHex turns the key text into 15 bytes, which must equal the first 15 bytes of the
    // parsed key form. String2ByteHexNew writes 62 bytes of hex text for the same key text.
    unsigned char parsed[15];
    cipher->String2ByteHex(g_Key, parsed);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(parsed), 15), hexParseKey().left(15));

    unsigned char text[62];
    cipher->String2ByteHexNew(g_Key, text);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(text), 62),
             QByteArray("706b7261766f74656e6d756c71697273656462616e6f746376777834303937"));
}

// Pieces are parsed like strtoul in base 16: only leading hex digits count.
void TestCipherBlocks::hexParsePieces()
{
    unsigned char out[5];
    memset(out, 0xEE, sizeof out);
    // The string is read two characters at a time, and 9 characters give 4 pieces. "1a" gives
    // 0x1a, "F0" gives 0xf0, "9z" stops at z and gives 0x09, and "x4" has no leading digit and
    // gives 0. The fifth byte keeps its 0xEE filling because the lone trailing "7" is never
    // parsed.
    cipher->String2ByteHex("1aF09zx47", out);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(out), 5), QByteArray::fromHex("1af00900ee"));
}

void TestCipherBlocks::decipherAgreesWithOpenssl_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("one block") << 16;
    QTest::newRow("two blocks") << 32;
    QTest::newRow("64 KiB") << 65536;
}

void TestCipherBlocks::decipherAgreesWithOpenssl()
{
    QFETCH(int, length);
    QByteArray data = pattern(length, 7);
    // opensslEcb returns an empty array when openssl cannot run, so the size check turns a missing
    // tool into a clear failure message instead of a content mismatch.
    const QByteArray expected = opensslEcb(hexTextKey(), data, true);
    QVERIFY2(expected.size() == length, "openssl enc failed (is the openssl package installed?)");
    QByteArray out(length, '\0');
    QCOMPARE(cipher->DecryptionData(data.data(), length, out.data()), 0);
    QCOMPARE(out, expected);
}

void TestCipherBlocks::encipherAgreesWithOpenssl()
{
    QByteArray data = pattern(4096, 9);
    const QByteArray expected = opensslEcb(hexTextKey(), data, false);
    QCOMPARE(expected.size(), 4096);
    QByteArray out(4096, '\0');
    // After EncryptionData is shown to match openssl -e, deciphering its output must give back the
    // original pattern.
    QCOMPARE(cipher->EncryptionData(data.data(), 4096, out.data()), 0);
    QCOMPARE(out, expected);

    QByteArray back(4096, '\0');
    QCOMPARE(cipher->DecryptionData(out.data(), 4096, back.data()), 0);
    QCOMPARE(back, data);
}

void TestCipherBlocks::inPlaceEqualsSeparate()
{
    QByteArray separate(32, '\0');
    QByteArray data = pattern(32, 3);
    QCOMPARE(cipher->DecryptionData(data.data(), 32, separate.data()), 0);
    // The output pointer may be the input pointer, and deciphering in place must give the same
    // bytes as deciphering into a separate buffer.
    QCOMPARE(cipher->DecryptionData(data.data(), 32, data.data()), 0);
    QCOMPARE(data, separate);
}

// A length that is not a multiple of 16 is handled as whole blocks.
void TestCipherBlocks::partialLengthWorksOnWholeBlocks()
{
    QByteArray data = pattern(32, 4);
    QByteArray whole(32, '\0');
    // The 48-byte buffer starts as 0x77 so that anything written past the 32 bytes of the 2 blocks
    // would show.
    QByteArray partial(48, char(0x77));
    QCOMPARE(cipher->DecryptionData(data.data(), 32, whole.data()), 0);
    // A length of 17 rounds up to 2 blocks, so the first 32 output bytes must match a 32-byte
    // call.
    QCOMPARE(cipher->DecryptionData(data.data(), 17, partial.data()), 0);
    QCOMPARE(partial.left(32), whole);
    QCOMPARE(partial.mid(32), QByteArray(16, char(0x77)));
}

void TestCipherBlocks::refusedArguments()
{
    // A zero or negative length, or a null input or output pointer, must return -1 before anything
    // is written to out.
    QByteArray data = pattern(32, 5);
    QByteArray out(32, char(0x33));
    QCOMPARE(cipher->DecryptionData(data.data(), 0, out.data()), -1);
    QCOMPARE(cipher->EncryptionData(data.data(), 0, out.data()), -1);
    QCOMPARE(cipher->DecryptionData(data.data(), -16, out.data()), -1);
    QCOMPARE(cipher->DecryptionData(nullptr, 16, out.data()), -1);
    QCOMPARE(cipher->DecryptionData(data.data(), 16, nullptr), -1);
    QCOMPARE(cipher->EncryptionData(nullptr, 16, out.data()), -1);
    QCOMPARE(out, QByteArray(32, char(0x33)));
}

// The key is formed from the key text by every operation, never cached.
void TestCipherBlocks::keyIsDerivedPerCall()
{
    QByteArray data = pattern(16, 6);
    QByteArray before(16, '\0');
    QCOMPARE(cipher->DecryptionData(data.data(), 16, before.data()), 0);

    const std::string saved = g_Key;
    // g_Key is restored before any QCOMPARE runs, because a failed compare returns from the slot
    // and would otherwise leave the changed key text in place for the later slots.
    g_Key = "0123456789abcdef";
    QByteArray changed(16, '\0');
    const int rc = cipher->DecryptionData(data.data(), 16, changed.data());
    g_Key = saved;
    QCOMPARE(rc, 0);
    QCOMPARE(changed, opensslEcb("30313233343536373839616263646566", data, true));
    QVERIFY(changed != before);
}

QTEST_GUILESS_MAIN(TestCipherBlocks)
#include "tst_cipher_blocks.moc"
