// libFuzzer target: the service's IDENTIFY path on arbitrary drive answers.
// Input: up to 512 bytes of IDENTIFY data (zero-padded), then optionally the
// caller's slice as bus callers and the probe give it: offset (2 bytes, LE),
// length (2 bytes, LE), the byte-exchange flag and the drive's status byte.
// Without them it is the bus method's own call: the whole sector as sent.
// The delivered bytes must be exactly the slice, word bytes exchanged when
// asked, written into a buffer of exactly the slice's length; a refused
// range or a failing drive leaves the buffer untouched. The security bit of
// word 128 is read from the same data.
#include "ata_security.h"
#include "fake_device.h"
#include "identify.h"

#include "fuzz_check.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const uint32_t kSector = IDENTIFY_SECTOR_SIZE;

struct Slice {
    uint32_t offset = 0;
    uint32_t length = kSector;
    uint32_t reversal = 0;
    PROTOCOL_STATUS status = 0;
};

Slice sliceOf(const uint8_t* data, size_t size)
{
    Slice slice;
    if (size < kSector + 6)
        return slice;
    const uint8_t* p = data + kSector;
    slice.offset = uint32_t(p[0] | p[1] << 8);
    slice.length = uint32_t(p[2] | p[3] << 8);
    slice.reversal = p[4];
    slice.status = p[5] < 0xF0 ? 0 : PROTOCOL_STATUS(p[5]);
    return slice;
}

// What the caller should receive: the slice, and with the flag set the
// bytes of each pair from the offset on exchanged, an odd length counting as
// one more byte while that stays inside the sector.
std::vector<unsigned char> expected(const unsigned char* sector, const Slice& slice)
{
    std::vector<unsigned char> copy(sector, sector + kSector);
    if (slice.reversal) {
        uint32_t length = slice.length;
        if (length % 2 != 0 && slice.offset + length < kSector)
            ++length;
        for (uint32_t i = slice.offset; i + 1 < slice.offset + length; i += 2)
            std::swap(copy[i], copy[i + 1]);
    }
    return std::vector<unsigned char>(copy.begin() + slice.offset, copy.begin() + slice.offset + slice.length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fakedevice::Answer& answer = fakedevice::answer();
    answer = fakedevice::Answer();
    memcpy(answer.sector, data, size < kSector ? size : kSector);
    const Slice slice = sliceOf(data, size);
    answer.identifyStatus = slice.status;

    // Exactly the bytes the caller has room for, filled with a pattern.
    const size_t room = slice.length;
    std::unique_ptr<char[]> out(new char[room]);
    memset(out.get(), 0x5A, room);

    IDENTIFY_PARAMETER arg;
    memset(&arg, 0, sizeof(arg));
    arg.ptl = SELECT_SCSI_ATA_TYPE;
    arg.name = "/dev/sdz";
    arg.data = out.get();
    arg.data_len = slice.length;
    arg.offset = slice.offset;
    arg.reversal = slice.reversal;
    const PROTOCOL_STATUS status = get_identify(&arg);
    FUZZ_CHECK(fakedevice::openHandles() == 0);

    const bool fits = slice.offset <= kSector && slice.length <= kSector - slice.offset;
    if (!fits) {
        FUZZ_CHECK(status == 2);
    } else {
        FUZZ_CHECK(status == slice.status);
    }
    if (status != 0) {
        for (size_t i = 0; i < room; ++i)
            FUZZ_CHECK(out[i] == 0x5A);
    } else {
        FUZZ_CHECK(fakedevice::lastBufferLength() == kSector);
        const std::vector<unsigned char> want = expected(answer.sector, slice);
        FUZZ_CHECK(want.size() == room);
        FUZZ_CHECK(room == 0 || memcmp(out.get(), want.data(), room) == 0);
    }

    // A protocol that is not registered is refused before the drive is asked.
    arg.ptl = SELECT_NVME_TYEP;
    FUZZ_CHECK(get_identify(&arg) == 3);

    // The security bit, from the data as the bus returns it.
    const QByteArray identify(reinterpret_cast<const char*>(data), int(size < kSector ? size : kSector));
    const bool enabled = ata_security_enabled(identify);
    FUZZ_CHECK(!enabled || (identify.size() > 256 && (identify.at(256) & 0x02) != 0));
    return 0;
}
