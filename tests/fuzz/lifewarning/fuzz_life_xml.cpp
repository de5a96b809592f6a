// libFuzzer target: arbitrary bytes as the life-warning setting file
// (config/smartInformation.xml), read the way the main window reads it: the
// file loaded by pugixml with its default parse options and the encoding
// detected from the bytes, then the integer text of the root element
// "life" (0 when absent or not a number). MainWindow::parseXml is a member of
// the window and cannot run without one, so these are its calls on their
// own. The same bytes loaded from memory must give the same result.
#include "fuzz_check.h"

#include <pugixml.hpp>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int g_fd = -1;
std::string g_path;

// The main window's reading: 1 when the file does not load, else 0 with
// the threshold in *threshold.
int readLifeSetting(const char* path, int* threshold)
{
    pugi::xml_document document;
    if (!document.load_file(path, pugi::parse_default, pugi::encoding_auto))
        return 1;
    *threshold = document.child("life").text().as_int(0);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_fd = memfd_create("fuzz-life-setting", 0);
    g_path = "/proc/self/fd/" + std::to_string(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ_CHECK(g_fd >= 0);
    FUZZ_CHECK(ftruncate(g_fd, 0) == 0);
    FUZZ_CHECK(pwrite(g_fd, data, size, 0) == ssize_t(size));

    int threshold = -1;
    const int rc = readLifeSetting(g_path.c_str(), &threshold);
    FUZZ_CHECK(rc == 0 || rc == 1);

    pugi::xml_document document;
    const bool loaded = bool(document.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto));
    FUZZ_CHECK(loaded == (rc == 0));
    if (loaded)
        FUZZ_CHECK(threshold == document.child("life").text().as_int(0));
    return 0;
}
