#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace testing {

// Counts the requests to end the application's event loop that Qt posts
// (QEvent::Quit: the last window closed, say) while it lives, and keeps them
// from ending it, so that a test can run QCoreApplication::exec() and see
// whether anything asked the program to end.
class QuitRequests : public QObject
{
public:
    QuitRequests() { QCoreApplication::instance()->installEventFilter(this); }
    ~QuitRequests() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            ++m_count;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

} // namespace testing
