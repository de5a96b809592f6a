// libFuzzer target: arbitrary bytes as a firmware image file, loaded,
// analysed, checksummed and asked for every download segment. Each input is
// loaded twice into the same object, whole and then its first half, so that
// reusing a larger buffer for a smaller image is exercised too.
#include "FirmWareManager.h"
#include "FirmwareOneTrunk.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The loader reads from a path: an in-memory file avoids touching the disk.
int image_fd()
{
    static const int fd = memfd_create("fuzz-image", 0);
    return fd;
}

std::string image_path()
{
    return "/proc/self/fd/" + std::to_string(image_fd());
}

bool store(const uint8_t* data, size_t size)
{
    const int fd = image_fd();
    return fd >= 0 && ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size);
}

// Every query a download would make, with buffers of exactly the size given.
void query(FirmWareManager& manager)
{
    manager.analyzeFW();
    manager.check_legal();
    manager.get_download_addr(SECTION_DOWNLOAD);
    manager.get_exe_addr(SECTION_DOWNLOAD);
    const uint32_t count = manager.get_segment_count(SECTION_DOWNLOAD);
    for (uint32_t i = 0; i <= count && i <= 21; ++i) {
        unsigned int length = 0;
        if (manager.segment_length(SECTION_DOWNLOAD, i, length) != 0)
            continue;
        std::vector<char> segment(length);
        manager.get_segment(SECTION_DOWNLOAD, i, segment.data());
    }
    unsigned int bufferLength = 0;
    if (manager.check_download_segments(bufferLength) != 0)
        return;
    std::vector<char> buffer(bufferLength);
    for (uint32_t i = 0; i < count; ++i)
        manager.get_segment(SECTION_DOWNLOAD, i, buffer.data(), bufferLength);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FirmwareOneTrunk image;
    FirmWareManager manager(&image);
    for (const size_t length : {size, size / 2}) {
        if (!store(data, length))
            return 0;
        manager.load_FW(image_path());
        manager.fw_type(image_path());
        query(manager);
    }
    return 0;
}
