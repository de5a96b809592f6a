// libFuzzer target: arbitrary bytes as the life-warning setting file
// (config/smartInformation.xml), read the way the main window reads it: the
// file loaded by pugixml with its default parse options and the encoding
// detected from the bytes, then the integer text of the root element
// "life" (0 when absent or not a number): readLifeSetting, which
// MainWindow::parseXml calls. The same bytes loaded from memory must give
// the same result.
#include "lifesetting.h"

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
