// libFuzzer target: the service's SMART lists on arbitrary sectors. The
// input is a SMART READ DATA or READ THRESHOLDS sector as a drive sends it
// (zero-padded to 512 bytes on the device path). Both pages are read through
// the device path, which gives the parser the whole sector, and parsed
// directly from a buffer of exactly the input's length. Every list must hold
// exact copies of the non-empty 12-byte items, in sector order.
#include "fake_device.h"
#include "smart_list.h"

#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const int kItemsEnd = 362; // revision word and 30 items

const void* itemOf(const SMART_D0_LIST* node)
{
    return &node->d0;
}

const void* itemOf(const SMART_D1_LIST* node)
{
    return &node->d1;
}

// The list against the items of the first `length` bytes of bytes.
template <typename Node>
void checkList(const Node* list, const unsigned char* bytes, int length)
{
    if (length < 0 || length > kItemsEnd)
        length = kItemsEnd;
    const Node* node = list;
    for (int offset = 2; offset + SMART_ITEM_SIZE <= length; offset += SMART_ITEM_SIZE) {
        if (bytes[offset] == 0)
            continue;
        FUZZ_CHECK(node != nullptr);
        FUZZ_CHECK(memcmp(itemOf(node), bytes + offset, SMART_ITEM_SIZE) == 0);
        node = node->next;
    }
    FUZZ_CHECK(node == nullptr);
}

void throughDevice(const uint8_t* data, size_t size)
{
    fakedevice::Answer& answer = fakedevice::answer();
    answer = fakedevice::Answer();
    memcpy(answer.sector, data, size < 512 ? size : 512);

    SMART_D0_LIST* d0 = nullptr;
    FUZZ_CHECK(get_smart_d0("/dev/sdz", SELECT_SCSI_ATA_TYPE, &d0) == 0);
    checkList(d0, answer.sector, 512);
    free_smart_d0_list(d0);

    SMART_D1_LIST* d1 = nullptr;
    FUZZ_CHECK(get_smart_d1("/dev/sdz", SELECT_SCSI_ATA_TYPE, &d1) == 0);
    checkList(d1, answer.sector, 512);
    free_smart_d1_list(d1);
    FUZZ_CHECK(fakedevice::openHandles() == 0);

    // A failing step leaves the caller's list alone.
    answer.readStatus = 0x0102;
    SMART_D0_LIST* untouched = reinterpret_cast<SMART_D0_LIST*>(&answer);
    FUZZ_CHECK(get_smart_d0("/dev/sdz", SELECT_SCSI_ATA_TYPE, &untouched) == 0x0102);
    FUZZ_CHECK(untouched == reinterpret_cast<SMART_D0_LIST*>(&answer));
    FUZZ_CHECK(fakedevice::openHandles() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    throughDevice(data, size);

    // Directly, from a buffer of exactly the input's length.
    std::unique_ptr<char[]> exact(new char[size]);
    if (size > 0)
        memcpy(exact.get(), data, size);
    const int length = int(size);
    SMART_D0_LIST* d0 = parse_smart_d0(exact.get(), length);
    checkList(d0, data, length);
    free_smart_d0_list(d0);
    SMART_D1_LIST* d1 = parse_smart_d1(exact.get(), length);
    checkList(d1, data, length);
    free_smart_d1_list(d1);
    // A negative length stands for the whole item area.
    if (size >= size_t(kItemsEnd)) {
        d0 = parse_smart_d0(exact.get(), -1);
        checkList(d0, data, -1);
        free_smart_d0_list(d0);
    }
    return 0;
}
