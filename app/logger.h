#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Lowest Qt message type (debug 0, warning 1, critical 2, fatal 3, info 4)
// that the file logger writes; set once by main() from "LOG/LEVEL".
extern int log_level;

// Creates `path` with all missing parents; nothing when it exists.
// False when the directory is not there afterwards.
bool makepath(const QString& path);

// The Qt message handler of the program: appends one line per accepted
// message to "log/<yyyyMMdd>/log.txt" under the program's directory, or under
// the user's own data directory when that one cannot be written.
void outputMessage(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// The log line for a message at `now` ("\r\n" included), or a null string
// when the message is not written at the current log_level.
QString formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& msg, const QTime& now);

// Appends `line` to "<root>/log/<yyyyMMdd of day>/log.txt", creating the
// day's directory on demand. False when the directory cannot be made or the
// file cannot be opened for appending.
bool appendLogLine(const QString& root, const QDate& day, const QString& line);
