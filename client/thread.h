#pragma once

#include <QObject>
#include <QThread>

typedef void (*ThreadFunction)(QObject*);

// A thread that runs one plain function with one QObject argument and ends.
class Thread : public QThread
{
    Q_OBJECT

public:
    Thread(ThreadFunction func, QObject* arg);
    Thread(const Thread& other);
    Thread& operator=(const Thread& other);

protected:
    void run() override;

private:
    ThreadFunction func;
    QObject* arg;
};
