// The firmware engine's small file helpers.
#include "file_utils.h"
#include "fw_test_support.h"

#include <QtTest>

using namespace fwtest;

// Each slot calls one helper on real files inside a fresh QTemporaryDir and checks its convention
// of 0 for success and -1 for failure.
class TestFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void readExactly();
    void writeWithMode();
    void existence();
    void writeStringTruncates();
    void sizes();
    void deletion();
};

void TestFileUtils::readExactly()
{
    QTemporaryDir dir;
    const QByteArray content = pattern(100, 1);
    const QByteArray path = writeFile(dir, "f", content).toLocal8Bit();
    QByteArray buf(100, '\0');
    // read_file reads the first count bytes and succeeds when the file holds at least that many:
    // of this 100-byte file, 100 and 40 bytes pass, and 101 bytes returns -1.
    QCOMPARE(read_file(path.constData(), buf.data(), 100), 0);
    QCOMPARE(buf, content);
    QCOMPARE(read_file(path.constData(), buf.data(), 40), 0);
    QCOMPARE(read_file(path.constData(), buf.data(), 101), -1);
    // An empty path fails in the same way as a missing file.
    QCOMPARE(read_file("", buf.data(), 1), -1);
    QCOMPARE(read_file(dir.filePath("missing").toLocal8Bit().constData(), buf.data(), 1), -1);
}

void TestFileUtils::writeWithMode()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath("w").toLocal8Bit();
    QCOMPARE(write_file(path.constData(), "abc", 3, "wb"), 0);
    // The mode string goes straight to the open, so "ab" appends and the file ends up holding
    // "abcde".
    QCOMPARE(write_file(path.constData(), "de", 2, "ab"), 0);
    QCOMPARE(readFile(path), QByteArray("abcde"));
    QCOMPARE(write_file("", "x", 1, "wb"), -1);
    // Missing parent directories are not created, so the write returns -1.
    QCOMPARE(write_file(dir.filePath("no/such/dir").toLocal8Bit().constData(), "x", 1, "wb"), -1);
}

void TestFileUtils::existence()
{
    QTemporaryDir dir;
    // file_exist returns 0 when the path exists and -1 for a missing or empty path.
    QCOMPARE(file_exist(writeFile(dir, "e", "x").toLocal8Bit().constData()), 0);
    QCOMPARE(file_exist(dir.filePath("missing").toLocal8Bit().constData()), -1);
    QCOMPARE(file_exist(""), -1);
}

void TestFileUtils::writeStringTruncates()
{
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, "s", "a much longer old content").toLocal8Bit();
    // write_string replaces the whole file, so no tail of the 25-byte old content remains after
    // "new".
    QCOMPARE(write_string(path.constData(), "new"), 0);
    QCOMPARE(readFile(path), QByteArray("new"));
    // A null string still succeeds and leaves an empty file.
    QCOMPARE(write_string(path.constData(), nullptr), 0);
    QCOMPARE(readFile(path), QByteArray());
}

void TestFileUtils::sizes()
{
    QTemporaryDir dir;
    // 70000 is beyond any 16-bit length, and the empty file gives 0, so 0xFFFFFFFF is the only
    // failure value.
    QCOMPARE(file_size(writeFile(dir, "s", pattern(70000, 2)).toLocal8Bit().constData()), 70000u);
    QCOMPARE(file_size(writeFile(dir, "empty", QByteArray()).toLocal8Bit().constData()), 0u);
    QCOMPARE(file_size(dir.filePath("missing").toLocal8Bit().constData()), 0xFFFFFFFFu);
    // A directory has no length to load.
    QCOMPARE(file_size(dir.path().toLocal8Bit().constData()), 0xFFFFFFFFu);
}

void TestFileUtils::deletion()
{
    QTemporaryDir dir;
    const QByteArray path = writeFile(dir, "d", "x").toLocal8Bit();
    QCOMPARE(delete_file(path.constData()), 0);
    QVERIFY(!QFile::exists(path));
    // Deleting a path that is already gone returns 0, so a repeated delete is not an error.
    QCOMPARE(delete_file(path.constData()), 0);
    // A non-empty directory cannot be removed, even by root.
    QVERIFY(QDir(dir.path()).mkdir("full"));
    writeFile(dir, "full/inside", "x");
    QCOMPARE(delete_file(dir.filePath("full").toLocal8Bit().constData()), -1);
}

QTEST_GUILESS_MAIN(TestFileUtils)
#include "tst_file_utils.moc"
