/*
 * Serves as Qt's message handler: each accepted message becomes a timestamped line appended to a
 * per-day log file. When the program's directory cannot be written, the line goes under the user's
 * data directory instead. A function-local mutex serialises the file writes across threads, while
 * the formatting before it reads log_level without the lock.
 */
#include "logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTextStream>

// -1 is below every message type, so until main sets it, every type passes the level test.
int log_level = -1;

bool makepath(const QString& path)
{
    QDir dir(path);
    // mkpath(".") on the QDir creates the path itself together with any missing parents.
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

QString formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& msg, const QTime& now)
{
    // Example: level 2 drops debug (0) and warning (1) but passes critical (2) and info (4); info
    // has the highest number, so it passes every level up to 4.
    if (type < log_level)
        return QString();

    QString tag;
    switch (type) {
    case QtDebugMsg:
        tag = QStringLiteral("[debug]:");
        break;
    case QtCriticalMsg:
        tag = QStringLiteral("[critical]:");
        break;
    case QtInfoMsg:
        tag = QStringLiteral("[info]:");
        break;
    default:
        // Warnings and fatal messages are never written.
        return QString();
    }

    const QString location =
        QStringLiteral("---%1:%2").arg(QString::fromUtf8(context.file ? context.file : "")).arg(context.line);
    // Example: " 09:15:02.123 [info]: ready ---main.cpp:42\r\n"; with no file in the context, the
    // location reads "---:" followed by the line number.
    return QStringLiteral(" %1 %2 %3 %4\r\n").arg(now.toString(QStringLiteral("hh:mm:ss.zzz")), tag, msg, location);
}

bool appendLogLine(const QString& root, const QDate& day, const QString& line)
{
    const QString dir = QStringLiteral("%1/log/%2").arg(root, day.toString(QStringLiteral("yyyyMMdd")));
    if (!makepath(dir))
        return false;
    QFile file(dir + QStringLiteral("/log.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << line;
    stream.flush();
    file.close();
    return true;
}

void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = formatLogLine(type, context, msg, now.time());
    // Tests for null rather than empty, so an empty message still writes a line.
    if (line.isNull())
        return;

    static QMutex mutex;
    QMutexLocker locker(&mutex);
    // In an installed system the program's directory belongs to root; a
    // user's program then logs into the user's own data directory.
    if (appendLogLine(QCoreApplication::applicationDirPath(), now.date(), line))
        return;
    // Reached only when the program's directory failed; an empty location means there is nowhere
    // left to write, and the line is lost.
    const QString userRoot = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!userRoot.isEmpty())
        appendLogLine(userRoot, now.date(), line);
}
