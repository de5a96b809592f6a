#include "identify_builder.h"

#include <algorithm>
#include <cstring>

namespace simdrive {

namespace {

void putWord(Sector* s, unsigned word, uint16_t value)
{
    (*s)[2 * word] = value & 0xFF;
    (*s)[2 * word + 1] = value >> 8;
}

void putQuad(Sector* s, unsigned word, uint64_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        putWord(s, word + i, static_cast<uint16_t>(value >> (16 * i)));
}

// Word 76 lists every signalling speed up to the drive's own, plus NCQ.
uint16_t sataCapabilities(unsigned speed)
{
    uint16_t word = 0x0100;
    for (unsigned gen = 1; gen <= 3 && gen <= speed; ++gen)
        word |= static_cast<uint16_t>(1u << gen);
    return word;
}

// Word 89: time of a normal security erase in 2-minute units, or the word
// the description gives.
uint16_t eraseTimeWord(const SecuritySetup& security)
{
    if (security.eraseTimeWordSet)
        return security.eraseTimeWord;
    return static_cast<uint16_t>(std::min(254u, (security.eraseMinutes + 1) / 2));
}

void putLegacyWords(Sector* s, uint64_t sectors)
{
    putWord(s, 0, 0x0040); // fixed, non-removable ATA device
    putWord(s, 1, 16383);  // legacy geometry
    putWord(s, 3, 16);
    putWord(s, 6, 63);
    putWord(s, 47, 0x8010); // up to 16 sectors per DRQ block
    putWord(s, 49, 0x2F00); // LBA, DMA, IORDY, standby timer
    putWord(s, 50, 0x4000);
    putWord(s, 53, 0x0006); // words 64-70 and 88 valid
    putWord(s, 59, 0x0110);
    const uint64_t lba28 = std::min<uint64_t>(sectors, 0x0FFFFFFF);
    putWord(s, 60, static_cast<uint16_t>(lba28));
    putWord(s, 61, static_cast<uint16_t>(lba28 >> 16));
    putWord(s, 63, 0x0007);
    putWord(s, 64, 0x0003);
    for (unsigned w = 65; w <= 68; ++w)
        putWord(s, w, 120);
    putWord(s, 75, 0x001F); // queue depth 32
    putWord(s, 80, 0x07F0); // major versions ATA/ATAPI-4 to ACS-3
    putWord(s, 88, 0x407F); // UDMA 0-6 supported, 6 selected
}

// Words 82-87 and 119-120: command sets supported and enabled.
void putFeatureWords(Sector* s, const IdentifyState& state, bool securitySupported)
{
    const uint16_t common = 0x7068; // power management, caches, buffers, NOP
    putWord(s, 82, common | 0x0001 | (securitySupported ? 0x0002 : 0));
    putWord(s, 83, 0x7401); // FLUSH CACHE (EXT), 48-bit, DOWNLOAD MICROCODE
    putWord(s, 84, 0x4023); // GPL, SMART self-test and error log
    putWord(s, 85, common | (state.smartEnabled ? 0x0001 : 0) | (state.securityEnabled ? 0x0002 : 0));
    putWord(s, 86, 0xB401);
    putWord(s, 87, 0x4023);
    putWord(s, 119, 0x4010); // DOWNLOAD MICROCODE with offsets
    putWord(s, 120, 0x4010);
}

void setIntegrityWord(Sector* s)
{
    (*s)[510] = 0xA5;
    uint8_t sum = 0;
    for (size_t i = 0; i < 511; ++i)
        sum = static_cast<uint8_t>(sum + (*s)[i]);
    (*s)[511] = static_cast<uint8_t>(0x100 - sum);
}

} // namespace

void putAtaString(Sector* sector, unsigned firstWord, unsigned words, const std::string& text)
{
    for (unsigned i = 0; i < 2 * words; ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        (*sector)[2 * firstWord + (i ^ 1)] = static_cast<uint8_t>(c);
    }
}

Sector buildIdentify(const DriveDescription& d, const IdentifyState& state)
{
    Sector s{};
    putLegacyWords(&s, d.sectors);
    putAtaString(&s, 10, 10, d.serial);
    putAtaString(&s, 23, 4, d.firmware);
    putAtaString(&s, 27, 20, d.model);
    putWord(&s, 76, sataCapabilities(d.sataSpeed));
    putWord(&s, 77, static_cast<uint16_t>((d.sataSpeed & 7) << 1)); // current signalling speed
    putFeatureWords(&s, state, d.security.supported);
    putWord(&s, 89, d.security.supported ? eraseTimeWord(d.security) : 0);
    putWord(&s, 90, d.security.supported ? d.security.enhancedEraseTimeWord : 0);
    putWord(&s, 92, state.masterIdentifier);
    putQuad(&s, 100, d.sectors);
    putWord(&s, 106, 0x4000);
    putWord(&s, 128, state.securityWord128);
    putWord(&s, 129, d.vendorByte);
    putWord(&s, 169, d.trim ? 0x0001 : 0x0000); // DATA SET MANAGEMENT / TRIM
    putWord(&s, 217, 0x0001);                   // non-rotating medium
    putWord(&s, 222, 0x107F);                   // Serial ATA transport
    std::memcpy(&s[480], d.productMarker.data(), std::min<size_t>(d.productMarker.size(), 14));
    setIntegrityWord(&s);
    return s;
}

} // namespace simdrive
