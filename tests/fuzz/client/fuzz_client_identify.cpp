// libFuzzer target: the client's disk identity from IDENTIFY data as the
// service returns it, of any length. Data shorter than a sector is refused
// and leaves the record alone; a sector gives texts no longer than their
// fields, without zero bytes, read with the bytes of each word exchanged.
#include "diskinfo.h"

#include "fuzz_check.h"
#include "quiet_qt.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// An ATA text field as the record should hold it.
std::string ataText(const QByteArray& sector, int offset, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        const char c = sector.at(offset + (i ^ 1));
        if (c == '\0')
            break;
        text.push_back(c);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray identify(reinterpret_cast<const char*>(data), int(size));

    DiskInfo info;
    info.name = "/dev/sdz";
    info.sn = "unchanged";
    const int rc = info.initFromIdentify(identify);
    if (size < 512) {
        FUZZ_CHECK(rc == -1);
        FUZZ_CHECK(info.sn == "unchanged" && info.modelNumber.empty() && info.sectorCount == 0);
        return 0;
    }
    FUZZ_CHECK(rc == 0);
    FUZZ_CHECK(info.name == "/dev/sdz");
    FUZZ_CHECK(info.sn == ataText(identify, 20, 20));
    FUZZ_CHECK(info.fwVersion == ataText(identify, 46, 8));
    FUZZ_CHECK(info.modelNumber == ataText(identify, 54, 40));
    FUZZ_CHECK(info.ssdFlag.size() <= 14);
    FUZZ_CHECK(info.ssdFlag.find('\0') == std::string::npos);
    FUZZ_CHECK(info.ssdFlag == identify.mid(480, 14).constData());
    FUZZ_CHECK(info.speed >= 0 && info.speed <= 7);
    FUZZ_CHECK(!getSpeed(info.speed).empty());
    FUZZ_CHECK(info.vendorType == static_cast<unsigned char>(identify.at(258)));
    uint64_t sectors = 0;
    memcpy(&sectors, identify.constData() + 200, sizeof(sectors));
    FUZZ_CHECK(info.sectorCount == sectors);

    // Exchanging twice gives the text back, also for an odd length.
    const int length = int(size % 64);
    std::string text(identify.constData(), size_t(length));
    std::string twice = text;
    reversal_str(&twice[0], length);
    reversal_str(&twice[0], length);
    FUZZ_CHECK(twice == text);
    return 0;
}
