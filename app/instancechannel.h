#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

// The way from a second start of the program to the copy the same user runs
// already: the running copy listens on a local socket in the user's runtime
// folder (userInstanceSocket()); a second copy connects, sends one request
// ("show\n") and ends. Only the user can connect.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(QObject* parent = nullptr);

    // Listens on `socketPath`, taking the place of a socket that an ended
    // copy left behind (the caller holds the single-instance lock); false
    // when it cannot listen.
    bool listen(const QString& socketPath);
    // Asks the copy listening on `socketPath` to show its window. That copy
    // may hold the lock but not listen yet: it is tried again for a few
    // seconds. False when no copy took the request.
    static bool askToShow(const QString& socketPath);

signals:
    void showRequested();

private slots:
    void onNewConnection();

private:
    QLocalServer m_server;
};
