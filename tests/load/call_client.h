#pragma once

#include "load_support.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QThread>

#include <atomic>

// What every client expects the service to answer.
struct LoadExpectations {
    QList<loadtest::DriveAnswers> drives;
    QStringList diskList;
    QMap<QString, QByteArray> diskInfo; // by device
};

// One bus client on a connection of its own: it calls identify, both SMART
// pages, the disk list and disk info in a fixed mix over the drives, checks
// every answer and counts what it saw.
class CallClient : public QThread
{
public:
    CallClient(int index, int calls, const QString& busAddress, const LoadExpectations& expected,
               std::atomic<int>* answeredTotal);

    int answered() const { return m_answered; }
    int wrong() const { return m_wrong; }
    QStringList faults() const { return m_faults; }
    QMap<QString, int> callsByMethod() const { return m_byMethod; }
    bool connected() const { return m_connected; }

protected:
    void run() override;

private:
    void check(const QString& what, bool good);

    int m_index;
    int m_calls;
    QString m_busAddress;
    LoadExpectations m_expected;
    std::atomic<int>* m_answeredTotal;
    int m_answered = 0;
    int m_wrong = 0;
    bool m_connected = false;
    QStringList m_faults;
    QMap<QString, int> m_byMethod;
};
