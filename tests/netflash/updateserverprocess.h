#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// One chunk request as the server logged it.
struct LoggedChunk {
    QString file;
    uint offset = 0;
    uint length = 0;
    uint last = 0;
    uint echo = 0;
    int status = -1;
    QString fault;
};

// The real morvik-update-server on a free loopback port, serving a catalogue
// directory of its own. The server ends by itself after ten minutes should a
// test fail to stop it.
class UpdateServerProcess
{
public:
    UpdateServerProcess();
    ~UpdateServerProcess();
    UpdateServerProcess(const UpdateServerProcess&) = delete;
    UpdateServerProcess& operator=(const UpdateServerProcess&) = delete;

    QString directory() const { return m_dir.path(); }
    bool addFile(const QString& name, const QByteArray& bytes);
    bool setCatalogue(const QString& text);
    // The server signs its files with this private key (PEM) from the next
    // start on; an empty one leaves them unsigned.
    bool setSigningKey(const QByteArray& privatePem);

    // Starts the server with the extra arguments (for example a fault); false
    // with error() when it does not listen.
    bool start(const QStringList& extraArguments = QStringList());
    void stop();
    bool running() const;
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }
    // What the server wrote to standard error, and its exit code once ended.
    QString errorOutput();
    int exitCode() const;

    QStringList logLines() const;
    QStringList inquiryLines() const;
    QList<LoggedChunk> chunks() const;
    // Waits until the log holds at least `count` request lines (inquiries
    // and chunks).
    bool waitForRequests(int count, int timeoutMs = 10000) const;
    void clearLog();

    static QString binary();

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_keyDir; // apart from the files the server offers
    QString m_keyPath;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
    QString m_logPath;
};

// The catalogue text of one entry.
QString catalogueEntry(const QString& section, const QString& file, const QString& version,
                       const QString& marker = QString(), const QString& model = QString(),
                       const QString& firmware = QString());
