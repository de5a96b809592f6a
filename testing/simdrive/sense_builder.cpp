/*
 * Builds SCSI sense data. It makes fixed-format sense for SCSI-level failures and
 * descriptor-format sense that carries the ATA registers of a pass-through command. It also maps
 * ATA error bits to a sense key and code. invalidFieldSense starts from fixedSense and adds a
 * sense-key-specific field pointer.
 */
#include "sense_builder.h"

namespace simdrive {

SenseCode senseForAtaError(uint8_t error)
{
    // UNC is tested first, so it wins when IDNF is also set. Any other error value, zero included,
    // gives ABORTED COMMAND.
    if (error & kAtaErrorUncorrectable)
        return {kSenseMediumError, 0x11, 0x04};
    if (error & kAtaErrorIdNotFound)
        return {kSenseIllegalRequest, 0x21, 0x00};
    return {kSenseAbortedCommand, 0x00, 0x00};
}

std::vector<uint8_t> ataStatusSense(SenseCode code, const AtaOutcome& outcome, bool extended)
{
    const AtaTaskfile& r = outcome.registers;
    // The 8-byte descriptor-format header plus one 14-byte descriptor gives 22 bytes.
    std::vector<uint8_t> sense(8 + 14, 0);
    sense[0] = 0x72;
    sense[1] = code.key;
    sense[2] = code.asc;
    sense[3] = code.ascq;
    sense[7] = 14; // additional sense length: one 14-byte descriptor
    uint8_t* d = &sense[8];
    d[0] = 0x09; // ATA Status Return
    // The descriptor's own additional length: 14 - 2 = 12.
    d[1] = 0x0C;
    d[2] = extended ? 0x01 : 0x00;
    d[3] = outcome.error;
    d[5] = r.count;
    d[7] = r.lbaLow;
    d[9] = r.lbaMid;
    d[11] = r.lbaHigh;
    d[12] = r.device;
    d[13] = outcome.status;
    // The upper register halves are written only for 48-bit commands; otherwise they stay zero.
    if (extended) {
        d[4] = r.countHob;
        d[6] = r.lbaLowHob;
        d[8] = r.lbaMidHob;
        d[10] = r.lbaHighHob;
    }
    return sense;
}

std::vector<uint8_t> fixedSense(SenseCode code, bool informationValid, uint32_t information)
{
    std::vector<uint8_t> sense(18, 0);
    // Bit 7 of the response code is VALID, so 0x70 | 0x80 = 0xF0 marks INFORMATION as meaningful.
    sense[0] = informationValid ? 0xF0 : 0x70;
    sense[2] = code.key;
    // INFORMATION is big-endian; 0x00012345 becomes 00 01 23 45.
    sense[3] = static_cast<uint8_t>(information >> 24);
    sense[4] = static_cast<uint8_t>(information >> 16);
    sense[5] = static_cast<uint8_t>(information >> 8);
    sense[6] = static_cast<uint8_t>(information);
    sense[7] = 10; // additional sense length
    sense[12] = code.asc;
    sense[13] = code.ascq;
    return sense;
}

std::vector<uint8_t> invalidFieldSense(uint16_t fieldByte)
{
    std::vector<uint8_t> sense = fixedSense({kSenseIllegalRequest, 0x24, 0x00});
    // 0xC0 sets SKSV (bit 7) and C/D (bit 6). Bytes 16-17 then hold the field pointer, big-endian.
    sense[15] = 0xC0; // SKSV, error in the CDB
    sense[16] = static_cast<uint8_t>(fieldByte >> 8);
    sense[17] = static_cast<uint8_t>(fieldByte);
    return sense;
}

} // namespace simdrive
