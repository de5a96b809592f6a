// A tiny SG_IO client for the seam test: run under libumockdev-preload with
// UMOCKDEV_DIR set, it looks at a device node the way a service does and
// prints what it got as key=value lines.
//
//   sim_probe DEVICE CDB_HEX none|in|out LENGTH TIMEOUT_MS [DATA_HEX]
//   sim_probe DEVICE read:LBA          (one 512-byte read() at LBA)
#include <linux/fs.h>
#include <scsi/sg.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// Each pass takes two hex digits and `p` always advances by two characters, whatever `sscanf`
// consumed, so the text is read as an unbroken run of digit pairs. Parsing stops at the first pair
// that does not scan or when fewer than two characters remain, which drops an odd trailing digit.
// The caller gets only the bytes parsed so far.
std::vector<unsigned char> fromHex(const char* hex)
{
    std::vector<unsigned char> bytes;
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0'; p += 2) {
        unsigned value = 0;
        if (std::sscanf(p, "%2x", &value) != 1)
            break;
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return bytes;
}

// Prints `key=` followed by two lowercase hex digits per byte on one line; a length of 0 prints
// just `key=` with an empty value.
void printHex(const char* key, const unsigned char* bytes, size_t length)
{
    std::printf("%s=", key);
    for (size_t i = 0; i < length; ++i)
        std::printf("%02x", bytes[i]);
    std::printf("\n");
}

// Uses the monotonic clock, so `elapsed_ms` is not affected by wall-clock changes. For example, 2
// s and 345678901 ns gives 2000 + 345 = 2345.
long long nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Every query runs and is printed with its return code, even after an earlier one fails, so a test
// can see exactly which calls the node answers. If `stat` fails, `st` stays zero-initialised and
// the device number prints as 0:0. `BLKGETSIZE64` reports bytes and `BLKGETSIZE` reports 512-byte
// sectors.
void describeNode(const char* path, int fd)
{
    struct stat st {};
    const int rc = stat(path, &st);
    std::printf("stat_rc=%d blk=%d rdev=%u:%u\n", rc, rc == 0 && S_ISBLK(st.st_mode) ? 1 : 0, major(st.st_rdev),
                minor(st.st_rdev));
    unsigned long long bytes = 0;
    int r = ioctl(fd, BLKGETSIZE64, &bytes);
    std::printf("size64_rc=%d size64=%llu\n", r, bytes);
    unsigned long sectors = 0;
    r = ioctl(fd, BLKGETSIZE, &sectors);
    std::printf("size_rc=%d size=%lu\n", r, sectors);
}

int readAt(int fd, const char* lbaText)
{
    unsigned char sector[512] = {};
    // `strtoull` with base 0 accepts decimal, 0x-prefixed hex or leading-zero octal. For example,
    // `read:0x10` gives an offset of 16 * 512 = 8192.
    const off_t offset = static_cast<off_t>(std::strtoull(lbaText, nullptr, 0)) * 512;
    const ssize_t n = pread(fd, sector, sizeof sector, offset);
    std::printf("read_rc=%zd\n", n);
    if (n > 0)
        printHex("data", sector, static_cast<size_t>(n));
    // A short read still prints the bytes it got, but it exits with 1; only a full 512-byte sector
    // counts as success.
    return n == 512 ? 0 : 1;
}

int sendSgIo(int fd, char** argv, int argc)
{
    // Arguments come by position: 2 is the CDB hex, 3 the direction word, 4 the buffer length, 5
    // the timeout in ms, and 6 the optional outgoing data.
    std::vector<unsigned char> cdb = fromHex(argv[2]);
    const std::string direction = argv[3];
    const size_t length = std::strtoul(argv[4], nullptr, 10);
    std::vector<unsigned char> data(length, 0);
    if (argc > 6) {
        const std::vector<unsigned char> out = fromHex(argv[6]);
        // The buffer is always LENGTH bytes of zeros first; longer DATA_HEX is cut at LENGTH, and
        // shorter DATA_HEX leaves the rest zero.
        std::memcpy(data.data(), out.data(), out.size() < length ? out.size() : length);
    }
    unsigned char sense[64] = {};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmdp = cdb.data();
    io.cmd_len = static_cast<unsigned char>(cdb.size());
    // Any direction word other than exactly `in` or `out` is sent as no-data.
    io.dxfer_direction = direction == "in" ? SG_DXFER_FROM_DEV : direction == "out" ? SG_DXFER_TO_DEV : SG_DXFER_NONE;
    // With LENGTH 0 no buffer pointer is passed, only a zero transfer length.
    io.dxferp = length > 0 ? data.data() : nullptr;
    io.dxfer_len = static_cast<unsigned>(length);
    io.sbp = sense;
    io.mx_sb_len = sizeof sense;
    io.timeout = static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10));
    const long long start = nowMs();
    const int rc = ioctl(fd, SG_IO, &io);
    // `errno` is read immediately after the ioctl, before the `printf` calls below can change it.
    const int error = rc < 0 ? errno : 0;
    std::printf("sgio_rc=%d errno=%d status=0x%02x masked=0x%02x host=0x%02x driver=0x%02x resid=%d sb_len=%u "
                "duration=%u elapsed_ms=%lld\n",
                rc, error, io.status, io.masked_status, io.host_status, io.driver_status, io.resid, io.sb_len_wr,
                io.duration, nowMs() - start);
    // For data-in, the whole LENGTH buffer is printed, including any tail that `resid` says was
    // not transferred.
    if (direction == "in")
        printHex("data", data.data(), data.size());
    // Only the sense bytes the driver reports having written are printed, so a reply without sense
    // gives an empty `sense=` value.
    printHex("sense", sense, io.sb_len_wr);
    return rc == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Read mode needs exactly three arguments; any other count goes through the SG_IO argument
    // check.
    const bool readMode = argc == 3 && std::strncmp(argv[2], "read:", 5) == 0;
    if (!readMode && argc < 6) {
        std::fprintf(stderr,
                     "usage: %s DEVICE CDB_HEX none|in|out LENGTH TIMEOUT_MS [DATA_HEX]\n"
                     "       %s DEVICE read:LBA\n",
                     argv[0], argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_RDWR);
    // The descriptor is reduced to -1 or 0, so the output does not depend on which descriptor
    // number `open` returned.
    std::printf("open_rc=%d\n", fd < 0 ? -1 : 0);
    if (fd < 0)
        return 1;
    describeNode(argv[1], fd);
    const int result = readMode ? readAt(fd, argv[2] + 5) : sendSgIo(fd, argv, argc);
    close(fd);
    std::fflush(stdout);
    return result;
}
