#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into the stopRequested() signal in the event loop
// (the handler only writes a byte to a socket pair).
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    bool install();

signals:
    void stopRequested();

private slots:
    void onReadable();

private:
    QSocketNotifier* m_notifier = nullptr;
};
