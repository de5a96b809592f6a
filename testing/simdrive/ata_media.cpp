/*
 * Implements READ/WRITE DMA and READ/WRITE SECTORS. rangeOf takes the 28- or 48-bit address and
 * count from the taskfile, and refuseMediaAccess applies the checks that reads and writes share.
 * The drive's injections and media then decide the result. A failure at the media stage reports
 * its LBA in the returned registers through errorAt.
 */
#include "ata_commands.h"

namespace simdrive {

namespace {

constexpr uint8_t kDeviceLbaMode = 0x40;

struct MediaRange {
    uint64_t lba = 0;
    uint32_t sectors = 0;
};

MediaRange rangeOf(const AtaTaskfile& tf, bool lba48)
{
    MediaRange r;
    r.lba = lba48 ? tf.lba48() : tf.lba28();
    r.sectors = lba48 ? tf.sectors48() : tf.sectors28();
    return r;
}

// The error registers point at the failing sector, as the ATA command set asks.
AtaOutcome errorAt(const AtaTaskfile& tf, uint8_t error, uint64_t lba, bool lba48)
{
    AtaOutcome out = ataError(tf, error);
    AtaTaskfile& r = out.registers;
    r.lbaLow = static_cast<uint8_t>(lba);
    r.lbaMid = static_cast<uint8_t>(lba >> 8);
    r.lbaHigh = static_cast<uint8_t>(lba >> 16);
    if (lba48) {
        r.lbaLowHob = static_cast<uint8_t>(lba >> 24);
        r.lbaMidHob = static_cast<uint8_t>(lba >> 32);
        r.lbaHighHob = static_cast<uint8_t>(lba >> 40);
    } else {
        // In 28-bit mode, LBA bits 27:24 go into the device low nibble and its upper nibble is
        // kept. For example, LBA 0ABCDEF0h with device E0h gives low F0h, mid DEh, high BCh and
        // device EAh.
        r.device = static_cast<uint8_t>((r.device & 0xF0) | ((lba >> 24) & 0x0F));
    }
    return out;
}

// Checks shared by reads and writes; returns true with *failure set when the
// command cannot run.
bool refuseMediaAccess(const DriveParts& drive, const AtaTaskfile& tf, const MediaRange& r, DataBuffer data,
                       AtaOutcome* failure)
{
    // Device bit 6 must select LBA addressing. A command without it, or any media access while the
    // drive is locked, aborts.
    if ((tf.device & kDeviceLbaMode) == 0 || drive.security.locked()) {
        *failure = ataError(tf, kAtaErrorAbort);
        return true;
    }
    const uint64_t sectors = drive.media.blocks();
    // The lba < total test comes first, so the subtraction cannot wrap. For example, with 1000
    // blocks, LBA 998 and 3 sectors, 3 > 2 gives ID NOT FOUND. Zero sectors at a valid LBA passes.
    if (r.lba >= sectors || r.sectors > sectors - r.lba) {
        *failure = ataError(tf, kAtaErrorIdNotFound);
        return true;
    }
    if (data.length < uint64_t(r.sectors) * 512) {
        *failure = ataError(tf, kAtaErrorAbort);
        return true;
    }
    return false;
}

} // namespace

AtaOutcome ataReadMedia(DriveParts& drive, const AtaTaskfile& tf, bool lba48, DataBuffer data)
{
    const MediaRange r = rangeOf(tf, lba48);
    AtaOutcome failure;
    if (refuseMediaAccess(drive, tf, r, data, &failure))
        return failure;
    uint64_t bad = 0;
    // Injected bad sectors are checked before the media is read. The error then names the first
    // injected LBA in the range, not the start LBA.
    if (drive.injections.firstBadSector(r.lba, r.sectors, &bad))
        return errorAt(tf, kAtaErrorUncorrectable, bad, lba48);
    if (!drive.media.read(r.lba, r.sectors, data.bytes))
        return errorAt(tf, kAtaErrorUncorrectable, r.lba, lba48);
    return ataSuccess(tf, uint64_t(r.sectors) * 512);
}

AtaOutcome ataWriteMedia(DriveParts& drive, const AtaTaskfile& tf, bool lba48, DataBuffer data)
{
    const MediaRange r = rangeOf(tf, lba48);
    AtaOutcome failure;
    if (refuseMediaAccess(drive, tf, r, data, &failure))
        return failure;
    // A failed write aborts and reports the start LBA of the range.
    if (!drive.media.write(r.lba, r.sectors, data.bytes))
        return errorAt(tf, kAtaErrorAbort, r.lba, lba48);
    return ataSuccess(tf, uint64_t(r.sectors) * 512);
}

} // namespace simdrive
