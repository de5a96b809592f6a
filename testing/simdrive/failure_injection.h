#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simdrive {

// What identifies a command for injection: an ATA command (with its feature
// and LBA as the drive reads them) or a SCSI operation code (with its LBA).
struct CommandKey {
    bool ata = true;
    uint8_t code = 0;
    uint8_t feature = 0;
    uint64_t lba = 0;
};

// Written "ata:CMD[/FEATURE][@LBA]" or "scsi:OPCODE[@LBA]", all hexadecimal:
// "ata:B0/D8" is SMART ENABLE OPERATIONS, "ata:C8@4C37" a READ DMA of block 0x4C37.
struct CommandMatcher {
    bool ata = true;
    uint8_t code = 0;
    bool anyFeature = true;
    uint8_t feature = 0;
    bool anyLba = true;
    uint64_t lba = 0;

    bool matches(const CommandKey& key) const;
};

enum class InjectionKind {
    Reject, // the drive aborts the command
    Timeout // the command is answered only after its timeout, with DID_TIME_OUT
};

struct Injection {
    InjectionKind kind = InjectionKind::Reject;
    CommandMatcher matcher;
    uint32_t delayMs = 0; // Timeout only: 0 waits the command's own timeout
};

// Inclusive range of LBAs that read back with an uncorrectable error.
struct SectorRange {
    uint64_t first = 0;
    uint64_t last = 0;
};

bool parseCommandMatcher(const std::string& text, CommandMatcher* out);
// "ata:EC" or, for a timeout, "ata:EC 1500" (answer after 1500 ms).
bool parseInjection(InjectionKind kind, const std::string& text, Injection* out);
// "FIRST-LAST" or a single LBA, decimal or 0x hexadecimal.
bool parseSectorRange(const std::string& text, SectorRange* out);

class FailureInjections
{
public:
    void add(const Injection& injection);
    void addBadSectors(const SectorRange& range);
    void clear();

    // The first injection whose matcher accepts the command, or null.
    const Injection* find(const CommandKey& key) const;
    // True when a sector of [lba, lba + count) is bad; *firstBad is the lowest one.
    bool firstBadSector(uint64_t lba, uint64_t count, uint64_t* firstBad) const;

private:
    std::vector<Injection> m_injections;
    std::vector<SectorRange> m_badSectors;
};

} // namespace simdrive
