// A text quoted for the shell reaches a command as one word, unchanged,
// whatever it holds: nothing in it is expanded or run.
#include "shell_quote.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// A row fails if the shell sees anything but one unchanged word or if any embedded command runs.
class ShellQuoteTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The file that every injected touch command would create; its absence shows nothing ran.
    QString marker() const { return m_dir.filePath(QStringLiteral("ran")); }

private slots:
    void oneWordUnchanged_data()
    {
        // Rows embed this touch command behind each shell construct that could run it.
        const QByteArray touch = "touch " + QFile::encodeName(marker());
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain name") << QByteArray("/dev/sda");
        QTest::newRow("udev's characters ':' '+' '.' '-'") << QByteArray("/dev/disk/by-path/pci-0000:00:1f.2-ata-1+x");
        QTest::newRow("blank") << QByteArray("/dev/disk/by-label/my disk");
        QTest::newRow("single quote") << QByteArray("/dev/it's");
        QTest::newRow("single quotes only") << QByteArray("''");
        QTest::newRow("double quote") << QByteArray("/dev/\"x\"");
        QTest::newRow("backslash") << QByteArray("/dev/a\\b\\");
        QTest::newRow("command substitution") << "/dev/$(" + touch + ")";
        QTest::newRow("backquote") << "/dev/`" + touch + "`";
        QTest::newRow("separators") << "/dev/x;" + touch + "|" + touch + "&" + touch;
        QTest::newRow("newline") << "/dev/x\n" + touch;
        QTest::newRow("variable") << QByteArray("/dev/$HOME${PATH}");
        QTest::newRow("glob") << QByteArray("/dev/*?[a]");
        // The text follows printf's format, so "-n" is printed as data, not taken as an option.
        QTest::newRow("leading dash") << QByteArray("-n");
        QTest::newRow("non-ASCII") << QByteArray("/dev/disk/by-label/卷");
        // An empty text must still become one empty word, which printf prints as a lone newline.
        QTest::newRow("empty") << QByteArray();
    }

    void oneWordUnchanged()
    {
        QFETCH(QByteArray, text);
        QVERIFY(m_dir.isValid());
        // printf prints its one argument after the format; a second word
        // would show up as its own line.
        const QByteArray command = "printf '%s\\n' " + QByteArray::fromStdString(shell_quoted(text.toStdString()));
        QProcess shell;
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromUtf8(command)});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.exitCode(), 0);
        // One line equal to the text means one unchanged word; splitting would add lines, and
        // expansion would change the text.
        QCOMPARE(shell.readAllStandardOutput(), text + "\n");
        QVERIFY(!QFile::exists(marker()));
    }
};

QTEST_GUILESS_MAIN(ShellQuoteTest)
#include "tst_shell_quote.moc"
