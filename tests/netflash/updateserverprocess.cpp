/*
 * Runs the update server binary as a child process for the tests and reads back what it did.
 * Served files, the catalogue and an optional signing key are written to temporary directories
 * before start, since the key path and the served directory become command-line arguments then.
 * start binds port 0 and takes the real port from the server's first line of output. Afterwards
 * logLines, inquiryLines, chunks and waitForRequests all re-read the request log the server
 * writes. The destructor stops any server still running.
 */
#include "updateserverprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#ifndef MORVIK_UPDATE_SERVER
#error "MORVIK_UPDATE_SERVER must name the morvik-update-server binary"
#endif

UpdateServerProcess::UpdateServerProcess()
{
    // The request log is placed inside the served directory m_dir.
    m_logPath = QDir(m_dir.path()).filePath(QStringLiteral("requests.log"));
}

UpdateServerProcess::~UpdateServerProcess()
{
    stop();
}

QString UpdateServerProcess::binary()
{
    return QStringLiteral(MORVIK_UPDATE_SERVER);
}

bool UpdateServerProcess::addFile(const QString& name, const QByteArray& bytes)
{
    // Names are relative to the served directory. Writing a name again replaces the earlier
    // contents.
    QFile file(QDir(m_dir.path()).filePath(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool UpdateServerProcess::setCatalogue(const QString& text)
{
    return addFile(QStringLiteral("catalogue.conf"), text.toUtf8());
}

bool UpdateServerProcess::setSigningKey(const QByteArray& privatePem)
{
    // The old path is cleared first, so an empty key or a failed write leaves the next start
    // without --key, meaning the server signs nothing.
    m_keyPath.clear();
    if (privatePem.isEmpty())
        return true;
    // The key lives in m_keyDir, not in m_dir, which is the directory passed to the server to
    // serve.
    const QString path = QDir(m_keyDir.path()).filePath(QStringLiteral("signing-key.pem"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(privatePem) != privatePem.size())
        return false;
    m_keyPath = path;
    return true;
}

bool UpdateServerProcess::start(const QStringList& extraArguments)
{
    // A second start replaces any running server and takes the key path as it is now.
    stop();
    m_process.reset(new QProcess);
    QStringList arguments{QStringLiteral("--port"),       QStringLiteral("0"),  QStringLiteral("--log"), m_logPath,
                          QStringLiteral("--exit-after"), QStringLiteral("600")};
    if (!m_keyPath.isEmpty())
        arguments << QStringLiteral("--key") << m_keyPath;
    arguments << extraArguments << m_dir.path();
    m_process->start(binary(), arguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start ") + binary();
        return false;
    }
    QByteArray line;
    QElapsedTimer clock;
    clock.start();
    // Reads output in 200 ms waits until a full line arrives, 10 s pass or the server exits.
    while (!line.contains('\n') && clock.elapsed() < 10000 && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(200);
        line += m_process->readAllStandardOutput();
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(QString::fromUtf8(line));
    if (!match.hasMatch()) {
        // When the server dies early, its standard error is appended so the test failure shows
        // why.
        m_error = QStringLiteral("the server did not listen: ") + QString::fromUtf8(line) + errorOutput();
        return false;
    }
    m_port = quint16(match.captured(1).toUInt());
    return true;
}

// m_process is kept after stop, so exitCode and errorOutput still answer for the last run. The
// server gets 5 s to end on terminate before it is killed.
void UpdateServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

bool UpdateServerProcess::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString UpdateServerProcess::errorOutput()
{
    return m_process ? QString::fromUtf8(m_process->readAllStandardError()) : QString();
}

int UpdateServerProcess::exitCode() const
{
    // Returns -1 when start was never called.
    return m_process ? m_process->exitCode() : -1;
}

QStringList UpdateServerProcess::logLines() const
{
    QFile file(m_logPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringList();
    // A missing log, for example before the first request, gives an empty list. SkipEmptyParts
    // drops the empty piece after the final newline.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList UpdateServerProcess::inquiryLines() const
{
    return logLines().filter(QStringLiteral(" inquiry from "));
}

QList<LoggedChunk> UpdateServerProcess::chunks() const
{
    // The trailing fault group is optional, so chunk.fault is empty for a normal chunk. Lines that
    // are not chunk lines, such as inquiries, do not match and are skipped.
    static const QRegularExpression pattern(QStringLiteral(
        "chunk from \\S+ file '(.*)' offset (\\d+) length (\\d+) last (\\d+) echo 0x([0-9a-f]+) -> status (\\d+)"
        "(?: fault (\\S+))?"));
    QList<LoggedChunk> out;
    for (const QString& line : logLines()) {
        const QRegularExpressionMatch m = pattern.match(line);
        if (!m.hasMatch())
            continue;
        LoggedChunk chunk;
        chunk.file = m.captured(1);
        chunk.offset = m.captured(2).toUInt();
        chunk.length = m.captured(3).toUInt();
        chunk.last = m.captured(4).toUInt();
        chunk.echo = m.captured(5).toUInt(nullptr, 16);
        chunk.status = m.captured(6).toInt();
        chunk.fault = m.captured(7);
        out << chunk;
    }
    return out;
}

// Counts inquiries plus chunk lines, re-reading the whole log every 20 ms. For a two-chunk
// firmware, four inquiries, two chunks and one signature chunk need a count of 7.
bool UpdateServerProcess::waitForRequests(int count, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (inquiryLines().size() + chunks().size() >= count)
            return true;
        QThread::msleep(20);
    }
    return false;
}

void UpdateServerProcess::clearLog()
{
    // Truncates the log to zero length, so logLines returns nothing until the server writes again.
    QFile::resize(m_logPath, 0);
}

// Builds one bracketed section and leaves out any empty marker, model or firmware line. The
// closing blank line keeps sections apart when several entries are joined. For example, section
// "A", file "f" and version "v" with the rest empty give "[A]\nfile = f\nversion = v\n\n".
QString catalogueEntry(const QString& section, const QString& file, const QString& version, const QString& marker,
                       const QString& model, const QString& firmware)
{
    QString text = QStringLiteral("[%1]\nfile = %2\nversion = %3\n").arg(section, file, version);
    if (!marker.isEmpty())
        text += QStringLiteral("product_marker = %1\n").arg(marker);
    if (!model.isEmpty())
        text += QStringLiteral("model = %1\n").arg(model);
    if (!firmware.isEmpty())
        text += QStringLiteral("firmware = %1\n").arg(firmware);
    return text + QLatin1Char('\n');
}
