/*
 * Finds and uses a socket that appears in the testbed root. eventSocket polls the root directory
 * every 20 ms for the first entry whose name starts with "event". sendToEventSocket sends a single
 * datagram to such a path over a fresh Unix datagram socket.
 */
#include "sim_testbed.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace simdrive {

namespace {

std::string findEventEntry(const std::string& dir)
{
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr)
        return std::string();
    std::string found;
    while (const dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, "event", 5) == 0) {
            found = dir + "/" + entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
}

} // namespace

std::string SimTestbed::eventSocket(int timeoutMs) const
{
    // A timeout of 0 still looks once, and the result is empty when nothing has appeared by the
    // deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::string path = findEventEntry(m_rootDir);
        if (!path.empty() || std::chrono::steady_clock::now() >= deadline)
            return path;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool SimTestbed::sendToEventSocket(const std::string& socketPath, const void* message, size_t size)
{
    sockaddr_un to;
    std::memset(&to, 0, sizeof(to));
    to.sun_family = AF_UNIX;
    // A path too long for sun_path fails instead of being cut short; the zeroed struct supplies
    // the terminating NUL.
    if (socketPath.size() >= sizeof(to.sun_path))
        return false;
    std::memcpy(to.sun_path, socketPath.data(), socketPath.size());
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const ssize_t sent = sendto(fd, message, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    close(fd);
    // A partial send counts as a failure.
    return sent == ssize_t(size);
}

} // namespace simdrive
