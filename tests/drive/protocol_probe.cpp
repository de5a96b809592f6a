// Calls one routine of the protocol library on a device and prints what it
// answered as key=value lines. The drive tests run it under the simulated
// drive's preload, so the routine's commands reach the drive model through
// the same SG_IO seam as the service's.
//
//   protocol_probe vendor DEVICE PTL RW ARGS_SECTORS DATA_SECTORS ARGS_FILL DATA_FILL
//   protocol_probe logpage DEVICE PTL RW LBA LENGTH FILL
//   protocol_probe identify DEVICE PTL OFFSET LENGTH REVERSAL
//   protocol_probe smart DEVICE PTL d0|d1
#include "identify.h"
#include "protocol_interface.h"
#include "smart_list.h"
#include "vendor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Caps every buffer the probe allocates at 1 MiB. Sector counts are therefore limited to 1048576 /
// 512 = 2048.
const unsigned long long kMaxProbeBytes = 1u << 20;

// Base 0 accepts decimal, 0x-prefixed hex or leading-zero octal. Empty text, trailing characters
// or a value above max are rejected. A negative input such as "-1" converts to a huge value and so
// fails the max check.
bool number(const char* text, unsigned long long max, unsigned long long* out)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || value > max)
        return false;
    *out = value;
    return true;
}

// Prints the bytes as one unbroken hex run after the key, so bytes 0x40 0x00 print as "data=4000".
void printHex(const char* key, const void* bytes, size_t length)
{
    std::printf("%s=", key);
    for (size_t i = 0; i < length; ++i)
        std::printf("%02x", static_cast<const unsigned char*>(bytes)[i]);
    std::printf("\n");
}

int openDevice(const char* path)
{
    const int handle = open_disk_handle(path, 1);
    // A negative handle means failure. The open=failed line goes to stdout with the other
    // key=value lines, and callers then return 1.
    if (handle < 0)
        std::printf("open=failed\n");
    return handle;
}

int runVendor(char** argv)
{
    // Any argument that fails to parse returns 2, which makes main print the usage line, just as a
    // wrong argument count does.
    unsigned long long ptl, rw, argsSectors, dataSectors, argsFill, dataFill;
    const unsigned long long maxSectors = kMaxProbeBytes / 512;
    if (!number(argv[3], 3, &ptl) || !number(argv[4], 1, &rw) || !number(argv[5], maxSectors, &argsSectors)
        || !number(argv[6], maxSectors, &dataSectors) || !number(argv[7], 0xFF, &argsFill)
        || !number(argv[8], 0xFF, &dataFill))
        return 2;
    // Buffers are sized in 512-byte sectors. With RW 1 the data buffer starts zeroed and is
    // printed afterwards; with RW 0 it holds DATA_FILL. For example, DATA_SECTORS 2 and DATA_FILL
    // 0xAB with RW 0 give 1024 bytes of 0xAB.
    std::vector<char> args(argsSectors * 512, static_cast<char>(argsFill));
    std::vector<char> data(dataSectors * 512, rw ? '\0' : static_cast<char>(dataFill));
    const int handle = openDevice(argv[2]);
    if (handle < 0)
        return 1;
    VL_VENDOR_CMD cmd;
    std::memset(&cmd, 0, sizeof(cmd));
    cmd.rw = static_cast<unsigned char>(rw);
    // Zero sectors pass a null pointer rather than the data() of an empty vector.
    cmd.args = args.empty() ? nullptr : args.data();
    cmd.args_sectors = static_cast<uint32_t>(argsSectors);
    cmd.data = data.empty() ? nullptr : data.data();
    cmd.data_sectors = static_cast<uint32_t>(dataSectors);
    cmd.args_timeout = 20;
    cmd.data_timeout = 30;
    cmd.ptl = static_cast<SELECT_PROTOCOL_TYPE>(ptl);
    const int status = vl_vendor(handle, &cmd);
    // The handle is closed whatever the status. The buffers belong to this function, so they can
    // still be printed afterwards.
    close_disk_handle(handle);
    std::printf("status=%d\n", status);
    // Data is printed only for a successful read, so a failure shows just the status line.
    if (rw && status == 0)
        printHex("data", data.data(), data.size());
    // A failed command still exits 0, because the status line carries the result.
    return 0;
}

int runLogPage(char** argv)
{
    unsigned long long ptl, rw, lba, length, fill;
    // The LBA is limited to 48 bits (twelve hex F's) and the length to the 1 MiB cap. Unlike
    // vendor mode, the length here is in bytes, not sectors.
    if (!number(argv[3], 3, &ptl) || !number(argv[4], 1, &rw) || !number(argv[5], 0xFFFFFFFFFFFFull, &lba)
        || !number(argv[6], kMaxProbeBytes, &length) || !number(argv[7], 0xFF, &fill))
        return 2;
    std::vector<unsigned char> buffer(length, rw ? 0 : static_cast<unsigned char>(fill));
    const int handle = openDevice(argv[2]);
    if (handle < 0)
        return 1;
    VL_VENDOR_ONE_CMD rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.timeout = 15;
    rec.rw = static_cast<uint32_t>(rw);
    rec.lba = lba;
    rec.buffer = buffer.empty() ? nullptr : buffer.data();
    rec.buffer_len = static_cast<uint32_t>(length);
    rec.ptl = static_cast<SELECT_PROTOCOL_TYPE>(ptl);
    rec.disk_handle = handle;
    const int status = vl_vendor_one_cmd(&rec);
    close_disk_handle(handle);
    // rec.ptl is read back after the call, so any protocol type the routine wrote into the record
    // is what gets printed.
    std::printf("status=%d\nptl=%d\n", status, static_cast<int>(rec.ptl));
    if (rw && status == 0)
        printHex("data", buffer.data(), buffer.size());
    return 0;
}

int runIdentify(char** argv)
{
    unsigned long long ptl, offset, length, reversal;
    if (!number(argv[3], 3, &ptl) || !number(argv[4], 0xFFFFFFFF, &offset) || !number(argv[5], 512, &length)
        || !number(argv[6], 1, &reversal))
        return 2;
    // The buffer is a full 512 bytes, and LENGTH was capped at 512 when parsed, so the printed
    // prefix never runs past it.
    std::vector<char> out(512, '\0');
    IDENTIFY_PARAMETER arg;
    std::memset(&arg, 0, sizeof(arg));
    arg.ptl = static_cast<SELECT_PROTOCOL_TYPE>(ptl);
    arg.name = argv[2];
    arg.data = out.data();
    arg.data_len = static_cast<uint32_t>(length);
    arg.offset = static_cast<uint32_t>(offset);
    arg.reversal = static_cast<uint32_t>(reversal);
    const int status = get_identify(&arg);
    std::printf("status=%d\n", status);
    // Data is printed even on failure, showing zeros wherever the routine left the buffer
    // untouched.
    printHex("data", out.data(), length);
    return 0;
}

template <typename List>
void printItems(const List* list)
{
    // Each node's first SMART_ITEM_SIZE bytes are printed as hex, with commas between nodes. A
    // null list prints just "items=".
    std::printf("items=");
    for (const List* node = list; node; node = node->next) {
        for (size_t i = 0; i < SMART_ITEM_SIZE; ++i)
            std::printf("%02x", reinterpret_cast<const unsigned char*>(node)[i]);
        std::printf(node->next ? "," : "");
    }
    std::printf("\n");
}

// The output pointer starts at a marker, so a failure that leaves it alone shows.
template <typename List>
int runSmartList(const char* device, SELECT_PROTOCOL_TYPE ptl,
                 PROTOCOL_STATUS (*get)(const char*, SELECT_PROTOCOL_TYPE, List**), void (*release)(List*))
{
    // Only the marker's address matters. If get leaves the pointer on it, nothing is printed or
    // released, since the library never allocated it.
    static List marker;
    List* list = &marker;
    const int status = get(device, ptl, &list);
    std::printf("status=%d\n", status);
    if (list == &marker) {
        std::printf("list=unchanged\n");
        return 0;
    }
    printItems(list);
    // The list get handed back is freed with the free routine paired with it in runSmart.
    release(list);
    return 0;
}

int runSmart(char** argv)
{
    unsigned long long ptl;
    if (!number(argv[3], 3, &ptl))
        return 2;
    const SELECT_PROTOCOL_TYPE type = static_cast<SELECT_PROTOCOL_TYPE>(ptl);
    const std::string page = argv[4];
    // Any page other than d0 or d1 is a usage error and returns 2.
    if (page == "d0")
        return runSmartList<SMART_D0_LIST>(argv[2], type, get_smart_d0, free_smart_d0_list);
    if (page == "d1")
        return runSmartList<SMART_D1_LIST>(argv[2], type, get_smart_d1, free_smart_d1_list);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // With no mode given, the empty string matches no branch and result stays 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    int result = 2;
    // Each mode needs its exact argument count, checked here before the run function indexes argv.
    // vendor, for example, needs 9: the program name, the mode, DEVICE and six fields.
    if (mode == "vendor" && argc == 9)
        result = runVendor(argv);
    else if (mode == "logpage" && argc == 8)
        result = runLogPage(argv);
    else if (mode == "identify" && argc == 7)
        result = runIdentify(argv);
    else if (mode == "smart" && argc == 5)
        result = runSmart(argv);
    // Only code 2 prints the usage hint. An open failure returns 1 without it.
    if (result == 2)
        std::fprintf(stderr, "usage: see the head of protocol_probe.cpp\n");
    return result;
}
