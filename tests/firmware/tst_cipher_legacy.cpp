// The raw-key (Old) pair, the string operation and the whole-file
// operations of the firmware cipher, checked against OpenSSL.
#include "CmdEncryptionDecryption.h"
#include "fw_test_support.h"

#include <QtTest>

#include <memory>

using namespace fwtest;

// Tests the raw-key "Old" pair, the std::string overload of EncryptionData, and the file
// operations, all on the shared instance from GetInstance. The expected output is built with
// openssl, using the raw key form or the parsed key form.
class TestCipherLegacy : public QObject
{
    Q_OBJECT

private:
    CmdEncryptionDecryption* cipher = CmdEncryptionDecryption::GetInstance();

private slots:
    void oldEncipherPadsLastBlock();
    void oldDecipherKeepsTextOnly();
    void oldRefusesArguments();
    void stringEncipherPadsWithZeros();
    void fileEncipherKeepsFirmwarePrefix_data();
    void fileEncipherKeepsFirmwarePrefix();
    void fileDecipherRoundTrip();
    void fileDecipherOfTextStopsAtZero();
    void fileOperationsOnMissingFile();
};

void TestCipherLegacy::oldEncipherPadsLastBlock()
{
    QByteArray data = pattern(20, 11);
    char* out = nullptr;
    int outLength = 0;
    // EncryptionDataOld allocates the output itself and reports its length. The unique_ptr<char[]>
    // frees it with delete[], and 20 input bytes become 2 blocks, 32 bytes, whose last 12
    // plaintext bytes are zero.
    QCOMPARE(cipher->EncryptionDataOld(data.data(), 20, &out, outLength), 0);
    std::unique_ptr<char[]> owned(out);
    QCOMPARE(outLength, 32);
    QCOMPARE(QByteArray(out, 32), opensslEcb(rawKey(), data + QByteArray(12, '\0'), false));
}

// A zero byte in the fifth place of a plaintext block ends that block's
// text: 4 bytes are counted and the block's other 12 places stay untouched.
void TestCipherLegacy::oldDecipherKeepsTextOnly()
{
    const QByteArray plain = QByteArray("abcd\0efghijklmno", 16) + QByteArray("ABCDEFGHIJKLMNOP");
    QByteArray cipherText = opensslEcb(rawKey(), plain, false);
    QCOMPARE(cipherText.size(), 32);

    QByteArray out(32, char(0x55));
    int outLength = -7;
    // outLength counts the 4 text bytes of the first block plus the 16 bytes of the second, which
    // gives 20.
    QCOMPARE(cipher->DecryptionDataOld(cipherText.data(), 32, out.data(), outLength), 0);
    QCOMPARE(outLength, 20);
    QCOMPARE(out.left(4), QByteArray("abcd"));
    QCOMPARE(out.mid(4, 12), QByteArray(12, char(0x55)));
    QCOMPARE(out.mid(16), QByteArray("ABCDEFGHIJKLMNOP"));
}

void TestCipherLegacy::oldRefusesArguments()
{
    QByteArray data = pattern(16, 1);
    char* allocated = nullptr;
    int length = 99;
    // Each refused call must leave the output pointer null and the length untouched at 99, which
    // shows that nothing was allocated or written.
    QCOMPARE(cipher->EncryptionDataOld(data.data(), 0, &allocated, length), -1);
    QCOMPARE(cipher->EncryptionDataOld(nullptr, 16, &allocated, length), -1);
    QCOMPARE(cipher->EncryptionDataOld(data.data(), 16, nullptr, length), -1);
    QVERIFY(allocated == nullptr);
    QByteArray out(16, '\0');
    QCOMPARE(cipher->DecryptionDataOld(data.data(), 0, out.data(), length), -1);
    QCOMPARE(cipher->DecryptionDataOld(nullptr, 16, out.data(), length), -1);
    QCOMPARE(cipher->DecryptionDataOld(data.data(), 16, nullptr, length), -1);
    QCOMPARE(length, 99);
}

void TestCipherLegacy::stringEncipherPadsWithZeros()
{
    const QByteArray plain = pattern(20, 12);
    std::string data(plain.constData(), size_t(plain.size()));
    // The string is replaced by its ciphertext. Its 20 bytes are padded with 12 zeros to 32 bytes
    // and enciphered with the parsed key form.
    QCOMPARE(cipher->EncryptionData(data), 0);
    QCOMPARE(QByteArray(data.data(), int(data.size())), opensslEcb(hexParseKey(), plain + QByteArray(12, '\0'), false));
}

// A firmware file keeps its first 1024 bytes; every later block, and every
// block of another file, is enciphered whole, a partial one zero-filled.
void TestCipherLegacy::fileEncipherKeepsFirmwarePrefix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("plainPrefix");
    // Rows cover a 2048-byte .bin, where 1024 bytes stay plain and 1024 are enciphered. In the
    // 1030-byte .sfb, the last 6 bytes are padded to one 16-byte block. A 1000-byte .bin is
    // shorter than the prefix and stays entirely plain. In a .dat file every byte is enciphered.
    QTest::newRow("2048-byte .bin") << "fw.bin" << 2048 << 1024;
    QTest::newRow("1030-byte .sfb") << "fw.sfb" << 1030 << 1024;
    QTest::newRow("1000-byte .bin") << "fw.bin" << 1000 << 1000;
    QTest::newRow("other file") << "fw.dat" << 2048 << 0;
}

void TestCipherLegacy::fileEncipherKeepsFirmwarePrefix()
{
    QFETCH(QString, name);
    QFETCH(int, size);
    QFETCH(int, plainPrefix);
    QTemporaryDir dir;
    const QByteArray content = pattern(size, 13);
    const QString path = writeFile(dir, name, content);

    std::string out;
    QCOMPARE(cipher->EncryptionFile(path.toStdString(), out), 0);
    // The expected output is the plain prefix followed by the rest, zero-padded to a multiple of
    // 16 and enciphered by openssl.
    QByteArray rest = content.mid(plainPrefix);
    if (rest.size() % 16)
        rest.append(QByteArray(16 - rest.size() % 16, '\0'));
    const QByteArray expected = content.left(plainPrefix) + opensslEcb(hexParseKey(), rest, false);
    QCOMPARE(QByteArray(out.data(), int(out.size())), expected);
}

void TestCipherLegacy::fileDecipherRoundTrip()
{
    QTemporaryDir dir;
    const QByteArray content = pattern(2048, 14);
    const QString plainPath = writeFile(dir, "plain.bin", content);
    std::string cipherText;
    QCOMPARE(cipher->EncryptionFile(plainPath.toStdString(), cipherText), 0);
    // This check shows that the bytes after the 1024-byte prefix really were enciphered, so the
    // round trip below is not passing on unchanged data.
    QVERIFY(QByteArray(cipherText.data(), int(cipherText.size())).mid(1024) != content.mid(1024));
    const QString cipherPath = writeFile(dir, "cipher.bin", QByteArray(cipherText.data(), int(cipherText.size())));

    char* out = nullptr;
    int outLength = 0;
    // DecryptionFile allocates out, which is released with delete[], and sets outLength to the
    // file's byte count.
    QCOMPARE(cipher->DecryptionFile(cipherPath.toStdString(), outLength, &out), 0);
    std::unique_ptr<char[]> owned(out);
    QCOMPARE(outLength, 2048);
    QCOMPARE(QByteArray(out, outLength), content);
    // The buffer holds one byte more than outLength, and that byte is zero.
    QCOMPARE(out[2048], '\0');
}

// In another file each deciphered block is text: bytes after its first
// zero stay zero in the output, but the block still counts in full.
void TestCipherLegacy::fileDecipherOfTextStopsAtZero()
{
    QTemporaryDir dir;
    const QByteArray plain = QByteArray("hello\0WORLD12345", 16) + QByteArray("second block txt");
    const QString path = writeFile(dir, "note.dat", opensslEcb(hexParseKey(), plain, false));

    char* out = nullptr;
    int outLength = 0;
    QCOMPARE(cipher->DecryptionFile(path.toStdString(), outLength, &out), 0);
    std::unique_ptr<char[]> owned(out);
    QCOMPARE(outLength, 32);
    // The first block ends at "hello". Its zero byte and the 10 bytes after it come out as 11
    // zeros, and a terminating zero follows at index 32.
    QCOMPARE(QByteArray(out, 33), QByteArray("hello") + QByteArray(11, '\0') + "second block txt" + '\0');
}

void TestCipherLegacy::fileOperationsOnMissingFile()
{
    QTemporaryDir dir;
    const std::string missing = dir.filePath("missing.bin").toStdString();
    std::string out = "kept";
    // On a missing file, EncryptionFile returns -1 and leaves out as it was. DecryptionFile also
    // returns -1, but it resets the length to 0 and leaves the pointer null.
    QCOMPARE(cipher->EncryptionFile(missing, out), -1);
    QCOMPARE(out, std::string("kept"));
    char* plain = nullptr;
    int length = 5;
    QCOMPARE(cipher->DecryptionFile(missing, length, &plain), -1);
    QCOMPARE(length, 0);
    QVERIFY(plain == nullptr);
}

QTEST_GUILESS_MAIN(TestCipherLegacy)
#include "tst_cipher_legacy.moc"
