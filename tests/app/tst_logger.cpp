/*
 * Tests the file logger. formatLogLine turns one message into a line, or into a null string when
 * log_level filters it out. outputMessage, installed as Qt's message handler, appends lines to
 * log/<day>/log.txt beside the executable. When that directory or file cannot be written, it
 * appends them under the user's app-local data location instead. appendLogLine and makepath are
 * checked directly. init and cleanup reset log_level to -1 and remove the log directory, and init
 * points XDG_DATA_HOME at a fresh temporary directory, so each test starts with no log and a
 * private fallback location.
 */
#include "logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// One log line as readLog returns it: a leading space, the time with milliseconds, the level in
// brackets, the message, then "---file:line". The line ends in \r because splitting on \n keeps
// the \r of each \r\n.
const QRegularExpression kLinePattern(
    QStringLiteral(R"(^ \d\d:\d\d:\d\d\.\d\d\d \[(debug|critical|info)\]: .* ---[^ ]*:\d+\r$)"));

QString logRoot()
{
    // The directory the logger makes beside the executable. Tests remove it whether it is a file
    // or a directory.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/log");
}

QString dayDirectory(const QString& root, const QDate& day)
{
    // The day's folder is named with eight digits, yyyyMMdd, under root/log.
    return root + QStringLiteral("/log/") + day.toString(QStringLiteral("yyyyMMdd"));
}

// The lines of the day's log under `root`; the file may carry the day before
// or after when the test runs across midnight.
QStringList readLog(const QString& root, const QDate& from, const QDate& to)
{
    QStringList lines;
    // Both ends of the range are included. Days with no file are skipped, so a range of one or two
    // days covers a midnight crossing.
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        QFile file(dayDirectory(root, day) + QStringLiteral("/log.txt"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // SkipEmptyParts drops the empty piece after the final newline.
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines << line;
    }
    return lines;
}

// Sends the messages of `emitMessages` through the installed file logger.
template <typename F>
void withLogger(F emitMessages)
{
    // The previous handler is restored afterwards, so QTest's own messages go back to it.
    const QtMessageHandler previous = qInstallMessageHandler(outputMessage);
    emitMessages();
    qInstallMessageHandler(previous);
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void levelFilter_data();
    void levelFilter();
    void lineFormat_data();
    void lineFormat();
    void messageTextIsUnchanged();
    void writesTodaysLogFile();
    void levelFiveWritesNothing();
    void newDirectoryPerDay();
    void makepathCreatesParents();
    void fallsBackWhenDirectoryCannotBeMade();
    void fallsBackWhenFileCannotBeWritten();
    void linesFromThreadsStayWhole();

private:
    // Replaced in each init; resetting the unique_ptr deletes the previous test's directory.
    std::unique_ptr<QTemporaryDir> m_userData;
};

void TestLogger::init()
{
    log_level = -1;
    // A plain file may sit at this path (fallsBackWhenDirectoryCannotBeMade leaves one), so it is
    // removed both as a file and as a directory.
    QFile::remove(logRoot());
    QDir(logRoot()).removeRecursively();
    m_userData = std::make_unique<QTemporaryDir>();
    // On Unix QStandardPaths builds AppLocalDataLocation from XDG_DATA_HOME, so the fallback log
    // lands in this temporary directory.
    qputenv("XDG_DATA_HOME", m_userData->path().toLocal8Bit());
}

void TestLogger::cleanup()
{
    QFile::remove(logRoot());
    QDir(logRoot()).removeRecursively();
    log_level = -1;
}

void TestLogger::levelFilter_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("written");

    // Warning and fatal are never written at any level. Debug is written up to level 0, critical
    // up to 2, and info up to 4; level 5 writes nothing. For example, level 3 keeps only info.
    const struct {
        int level;
        bool debug, warning, critical, fatal, info;
    } table[] = {
        {-1, true, false, true, false, true},   {0, true, false, true, false, true},
        {1, false, false, true, false, true},   {2, false, false, true, false, true},
        {3, false, false, false, false, true},  {4, false, false, false, false, true},
        {5, false, false, false, false, false},
    };
    for (const auto& row : table) {
        const QByteArray level = QByteArray::number(row.level);
        QTest::newRow(level + " debug") << row.level << int(QtDebugMsg) << row.debug;
        QTest::newRow(level + " warning") << row.level << int(QtWarningMsg) << row.warning;
        QTest::newRow(level + " critical") << row.level << int(QtCriticalMsg) << row.critical;
        QTest::newRow(level + " fatal") << row.level << int(QtFatalMsg) << row.fatal;
        QTest::newRow(level + " info") << row.level << int(QtInfoMsg) << row.info;
    }
}

void TestLogger::levelFilter()
{
    QFETCH(int, level);
    QFETCH(int, type);
    QFETCH(bool, written);
    log_level = level;
    const QMessageLogContext context("file.cpp", 7, "function", "default");
    const QString line = formatLogLine(QtMsgType(type), context, QStringLiteral("text"), QTime(1, 2, 3, 4));
    // A filtered message yields a null QString; a written one yields a non-null string.
    QCOMPARE(!line.isNull(), written);
}

void TestLogger::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("lineNumber");
    QTest::addColumn<QString>("expected");
    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray("src/disk.cpp") << 42
                           << QStringLiteral(" 13:04:05.067 [debug]: hello world ---src/disk.cpp:42\r\n");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("a.cpp") << 1
                              << QStringLiteral(" 13:04:05.067 [critical]: hello world ---a.cpp:1\r\n");
    QTest::newRow("info") << int(QtInfoMsg) << QByteArray("b.cpp") << 1000
                          << QStringLiteral(" 13:04:05.067 [info]: hello world ---b.cpp:1000\r\n");
    // Even with no file name the location part stays, as "---:0".
    QTest::newRow("no source location") << int(QtDebugMsg) << QByteArray() << 0
                                        << QStringLiteral(" 13:04:05.067 [debug]: hello world ---:0\r\n");
}

void TestLogger::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, lineNumber);
    QFETCH(QString, expected);
    // A null column gives a context with no file name.
    const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), lineNumber, nullptr, "default");
    // The time is passed in, so the output is fixed; 67 milliseconds prints as .067.
    QCOMPARE(formatLogLine(QtMsgType(type), context, QStringLiteral("hello world"), QTime(13, 4, 5, 67)), expected);
}

void TestLogger::messageTextIsUnchanged()
{
    const QMessageLogContext context;
    // The %1, %2 and quotes check that the text is neither substituted nor escaped.
    const QString text = QStringLiteral("%1 %2 '文件系统' \"quoted\"");
    QCOMPARE(formatLogLine(QtInfoMsg, context, text, QTime(0, 0)),
             QStringLiteral(" 00:00:00.000 [info]: ") + text + QStringLiteral(" ---:0\r\n"));
}

void TestLogger::writesTodaysLogFile()
{
    const QDate before = QDate::currentDate();
    int debugLine = 0;
    withLogger([&] {
        // Records the line of the qDebug just below. Moving the two apart breaks the endsWith
        // check further down.
        debugLine = __LINE__ + 1;
        qDebug("first %d", 1);
        qInfo() << "second";
        // Level -1 drops warnings, so only three lines are expected.
        qWarning("never written");
        qCritical("fourth 文件系统");
    });
    const QDate after = QDate::currentDate();

    // The dates taken before and after the logging let a run across midnight find either day's
    // directory.
    QVERIFY(QFileInfo(dayDirectory(QCoreApplication::applicationDirPath(), before)).isDir()
            || QFileInfo(dayDirectory(QCoreApplication::applicationDirPath(), after)).isDir());
    const QStringList lines = readLog(QCoreApplication::applicationDirPath(), before, after);
    QCOMPARE(lines.size(), 3);
    for (const QString& line : lines)
        QVERIFY2(kLinePattern.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines[0].contains(QStringLiteral(" [debug]: first 1 ---")));
    // endsWith, because the recorded file name may carry a directory in front.
    QVERIFY2(lines[0].endsWith(QStringLiteral("tst_logger.cpp:%1\r").arg(debugLine)), qPrintable(lines[0]));
    QVERIFY(lines[1].contains(QStringLiteral(" [info]: second ---")));
    QVERIFY(lines[2].contains(QStringLiteral(" [critical]: fourth 文件系统 ---")));
    // Nothing went to the user's directory.
    QVERIFY(QDir(m_userData->path()).isEmpty());
}

void TestLogger::levelFiveWritesNothing()
{
    log_level = 5;
    withLogger([] {
        qDebug("a");
        qInfo("b");
        qCritical("c");
    });
    // At level 5 not even the log directory is created.
    QVERIFY(!QFileInfo::exists(logRoot()));
}

void TestLogger::newDirectoryPerDay()
{
    QTemporaryDir root;
    // A second append on the same day adds to that file; a new day gets its own directory.
    QVERIFY(appendLogLine(root.path(), QDate(2026, 12, 31), QStringLiteral(" one\r\n")));
    QVERIFY(appendLogLine(root.path(), QDate(2026, 12, 31), QStringLiteral(" two\r\n")));
    QVERIFY(appendLogLine(root.path(), QDate(2027, 1, 1), QStringLiteral(" three\r\n")));

    QFile lastYear(root.path() + QStringLiteral("/log/20261231/log.txt"));
    QVERIFY(lastYear.open(QIODevice::ReadOnly));
    QCOMPARE(lastYear.readAll(), QByteArray(" one\r\n two\r\n"));
    QFile newYear(root.path() + QStringLiteral("/log/20270101/log.txt"));
    QVERIFY(newYear.open(QIODevice::ReadOnly));
    QCOMPARE(newYear.readAll(), QByteArray(" three\r\n"));
}

void TestLogger::makepathCreatesParents()
{
    QTemporaryDir root;
    const QString deep = root.path() + QStringLiteral("/a/b/c");
    QVERIFY(makepath(deep));
    QVERIFY(QFileInfo(deep).isDir());
    // Calling it on a directory that already exists still succeeds.
    QVERIFY(makepath(deep));

    QFile blocker(root.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path that runs through a regular file cannot be made, so makepath returns false.
    QVERIFY(!makepath(blocker.fileName() + QStringLiteral("/sub")));
}

void TestLogger::fallsBackWhenDirectoryCannotBeMade()
{
    // A plain file where the log directory belongs stands for a program
    // directory that the user cannot write.
    QFile blocker(logRoot());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QDate before = QDate::currentDate();
    withLogger([] { qInfo("kept anyway"); });
    const QDate after = QDate::currentDate();

    const QString userRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Confirms that the fallback location comes from the XDG_DATA_HOME set in init.
    QVERIFY2(userRoot.startsWith(m_userData->path()), qPrintable(userRoot));
    const QStringList lines = readLog(userRoot, before, after);
    QCOMPARE(lines.size(), 1);
    QVERIFY(kLinePattern.match(lines[0]).hasMatch());
    QVERIFY(lines[0].contains(QStringLiteral(" [info]: kept anyway ---")));
}

void TestLogger::fallsBackWhenFileCannotBeWritten()
{
    const QDate today = QDate::currentDate();
    // A directory in place of the day's log file.
    QVERIFY(QDir().mkpath(dayDirectory(QCoreApplication::applicationDirPath(), today) + QStringLiteral("/log.txt")));

    withLogger([] { qCritical("still logged"); });

    const QString userRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Reads today and tomorrow in case the message was written after midnight.
    const QStringList lines = readLog(userRoot, today, today.addDays(1));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].contains(QStringLiteral(" [critical]: still logged ---")));
}

void TestLogger::linesFromThreadsStayWhole()
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    const QDate before = QDate::currentDate();
    withLogger([] {
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread captures its own t and writes kLines numbered lines.
            threads.emplace_back(QThread::create([t] {
                for (int i = 0; i < kLines; ++i)
                    qDebug("thread %d line %d", t, i);
            }));
            threads.back()->start();
        }
        for (auto& thread : threads)
            thread->wait();
    });
    const QStringList lines = readLog(QCoreApplication::applicationDirPath(), before, QDate::currentDate());
    // 4 × 200 = 800 lines, each matching the pattern, which shows no two threads' lines were
    // interleaved.
    QCOMPARE(lines.size(), kThreads * kLines);
    for (const QString& line : lines)
        QVERIFY2(kLinePattern.match(line).hasMatch(), qPrintable(line));
}

// A QCoreApplication with no GUI is enough for applicationDirPath and the message handler.
QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
