#include "HotPlugThread.h"

#include "servicelog.h"
#include "uevent_socket.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const int kMessageSize = 4096;

} // namespace

HotPlugThread::HotPlugThread(QObject* parent)
    : QThread(parent)
{
}

void HotPlugThread::run()
{
    bool bindFailed = false;
    const int fd = open_uevent_socket(static_cast<unsigned>(getpid()), &bindFailed);
    if (fd < 0) {
        if (bindFailed)
            service_log(LOG_WARNING, "hot plug bind failed. sys errno:0x%X", errno);
        else
            service_log(LOG_WARNING, "hot plug socket failed. sys errno:0x%X", errno);
        // Without the socket the service runs on, only without hot-plug notices.
        return;
    }
    char buf[kMessageSize];
    for (;;) {
        memset(buf, 0, sizeof(buf));
        const int len = receive_trusted_uevent(fd, buf, sizeof(buf));
        if (len > 0) {
            parse_udevent_data(buf, len);
        } else if (len < 0 && errno != EINTR && errno != ENOBUFS) {
            // A socket that keeps failing must not spin the processor.
            usleep(100 * 1000);
        }
    }
}
