#pragma once

#include <QFile>
#include <QString>

// The server's log: one line per request, with the time, written to a file
// (appended) or to standard output.
class RequestLog
{
public:
    bool open(const QString& path, QString* error);
    void write(const QString& line);

private:
    QFile m_file;
};
