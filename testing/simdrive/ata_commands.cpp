/*
 * Runs one ATA command against the simulated drive: executeAtaCommand switches on the opcode and
 * hands SMART, the vendor FDh page, the log commands and DOWNLOAD MICROCODE to local helpers,
 * media reads and writes to ataReadMedia/ataWriteMedia, and every other opcode to
 * ataSecurityCommand. Helpers that answer with one sector go through returnSector. Each path ends
 * in ataSuccess with the number of bytes moved, or in ataError, mostly with the abort bit.
 */
#include "ata_commands.h"

#include "smart_pages.h"

#include <algorithm>
#include <cstring>

namespace simdrive {

namespace {

constexpr size_t kBlockBytes = 512;
constexpr uint8_t kSmartLbaMid = 0x4F;
constexpr uint8_t kSmartLbaHigh = 0xC2;
constexpr uint8_t kFdFeature = 0xD2;
constexpr uint32_t kFdLba = 0x55B6;

// Always moves exactly one 512-byte block. A shorter buffer aborts the command rather than
// receiving part of the sector.
AtaOutcome returnSector(const AtaTaskfile& tf, const Sector& sector, DataBuffer data)
{
    if (data.length < kBlockBytes)
        return ataError(tf, kAtaErrorAbort);
    std::memcpy(data.bytes, sector.data(), kBlockBytes);
    return ataSuccess(tf, kBlockBytes);
}

// When any attribute has crossed its threshold, LBA mid/high are overwritten with F4h/2Ch.
// Otherwise they stay as ataSuccess left them.
AtaOutcome smartReturnStatus(const DriveParts& drive, const AtaTaskfile& tf)
{
    AtaOutcome out = ataSuccess(tf);
    if (smartThresholdExceeded(drive.description.attributes, drive.description.thresholds)) {
        out.registers.lbaMid = 0xF4;
        out.registers.lbaHigh = 0x2C;
    }
    return out;
}

// SMART commands only run with the signature 4Fh/C2h in LBA mid/high.
AtaOutcome smartCommand(DriveParts& drive, const AtaTaskfile& tf, DataBuffer data)
{
    if (tf.lbaMid != kSmartLbaMid || tf.lbaHigh != kSmartLbaHigh)
        return ataError(tf, kAtaErrorAbort);
    // ENABLE and DISABLE are handled before the smartEnabled check, so SMART can be switched back
    // on while it is off.
    switch (tf.feature) {
    case 0xD8:
        drive.smartEnabled = true;
        return ataSuccess(tf);
    case 0xD9:
        drive.smartEnabled = false;
        return ataSuccess(tf);
    default:
        break;
    }
    if (!drive.smartEnabled)
        return ataError(tf, kAtaErrorAbort);
    if (tf.feature == 0xD0)
        return returnSector(tf, buildSmartDataPage(drive.description.attributes), data);
    if (tf.feature == 0xD1)
        return returnSector(tf, buildSmartThresholdPage(drive.description.thresholds), data);
    // lookupAtaCommand admits only D0h, D1h, D8h, D9h and DAh, so the only feature that reaches
    // this line is DAh (RETURN STATUS).
    return smartReturnStatus(drive, tf);
}

AtaOutcome vendorFdPage(const DriveParts& drive, const AtaTaskfile& tf, DataBuffer data)
{
    // The command aborts unless both the feature and the 28-bit LBA equal these exact constants.
    if (tf.feature != kFdFeature || tf.lba28() != kFdLba)
        return ataError(tf, kAtaErrorAbort);
    Sector page;
    page.fill(drive.description.fdFill);
    const std::vector<uint8_t>& start = drive.description.fdPage;
    // fdPage overwrites the start of the fdFill background and is cut off at 512 bytes. For
    // example, a 10-byte fdPage leaves bytes 10-511 as fdFill.
    std::copy(start.begin(), start.begin() + std::min(start.size(), page.size()), page.begin());
    return returnSector(tf, page, data);
}

// READ/WRITE LOG EXT: LBA 7:0 log address, LBA 15:8 and 39:32 page number,
// Count the number of pages.
AtaOutcome logCommand(DriveParts& drive, const AtaTaskfile& tf, DataBuffer data)
{
    const uint8_t address = tf.lbaLow;
    // The page number comes from lbaMid plus lbaMidHob. For example, lbaMid 02h and lbaMidHob 01h
    // give page 0102h.
    const uint32_t page = uint32_t(tf.lbaMid) | uint32_t(tf.lbaMidHob) << 8;
    const uint32_t pages = uint32_t(tf.countHob) << 8 | tf.count;
    // A zero page count aborts. The product is taken in 64 bits, so the largest count, FFFFh pages
    // (33,553,920 bytes), cannot overflow.
    if (pages == 0 || data.length < uint64_t(pages) * kBlockBytes)
        return ataError(tf, kAtaErrorAbort);
    const bool done = tf.command == 0x2F ? drive.logs.read(address, page, pages, data.bytes)
                                         : drive.logs.write(address, page, pages, data.bytes);
    if (!done)
        return ataError(tf, kAtaErrorAbort);
    return ataSuccess(tf, size_t(pages) * kBlockBytes);
}

// DOWNLOAD MICROCODE: Feature the subcommand, Count and LBA 7:0 the block
// count (low, high byte), LBA 23:8 the block offset.
AtaOutcome downloadMicrocode(DriveParts& drive, const AtaTaskfile& tf, DataBuffer data)
{
    // For example, count 10h and lbaLow 02h give 0210h, which is 528 blocks or 270,336 bytes of
    // data.
    const uint32_t blocks = uint32_t(tf.count) | uint32_t(tf.lbaLow) << 8;
    const uint32_t offset = uint32_t(tf.lbaMid) | uint32_t(tf.lbaHigh) << 8;
    // Activation (0Fh) moves no data, so bytes is 0 and any buffer length passes. receive still
    // gets the block count and the buffer pointer.
    const bool carriesData = tf.feature != 0x0F;
    const size_t bytes = carriesData ? size_t(blocks) * kBlockBytes : 0;
    if (data.length < bytes || !drive.microcode.receive(tf.feature, offset, blocks, data.bytes))
        return ataError(tf, kAtaErrorAbort);
    return ataSuccess(tf, bytes);
}

} // namespace

AtaOutcome executeAtaCommand(DriveParts& drive, const AtaTaskfile& tf, const AtaCommandInfo& info, DataBuffer data)
{
    // Every opcode outside F1h-F6h cancels a pending ERASE PREPARE before dispatch, so even a
    // command that then fails clears it.
    if (tf.command < 0xF1 || tf.command > 0xF6)
        drive.security.noteOtherCommand();
    switch (tf.command) {
    case 0xEC:
        return returnSector(tf, buildIdentify(drive.description, drive.identifyState()), data);
    case 0xB0:
        return smartCommand(drive, tf, data);
    case 0xFD:
        return vendorFdPage(drive, tf, data);
    case 0xC8:
    case 0x25:
    case 0x20:
    case 0x24:
        return ataReadMedia(drive, tf, info.lba48, data);
    case 0xCA:
    case 0x35:
    case 0x30:
    case 0x34:
        return ataWriteMedia(drive, tf, info.lba48, data);
    case 0x2F:
    case 0x3F:
        return logCommand(drive, tf, data);
    case 0x92:
        return downloadMicrocode(drive, tf, data);
    case 0xE7:
    case 0xEA:
        // Both FLUSH CACHE forms succeed at once, because the media holds no cache that would need
        // writing back.
        return ataSuccess(tf);
    default:
        return ataSecurityCommand(drive, tf, data);
    }
}

} // namespace simdrive
