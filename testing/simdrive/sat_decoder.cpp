/*
 * Decodes SCSI command blocks into field structures without judging their meaning: ATA
 * PASS-THROUGH(16) splits into SAT flags and taskfile registers, PROTOCOL maps to a data-phase
 * direction, and READ/WRITE(10)/(16) give LBA and block count. Each decoder leaves *out untouched
 * when it returns false.
 */
#include "sat_decoder.h"

namespace simdrive {

namespace {

uint64_t bigEndian(const uint8_t* bytes, size_t count)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

} // namespace

bool decodeAtaPassThrough16(const uint8_t* cdb, size_t length, AtaPassThrough* out)
{
    if (cdb == nullptr || length < 16 || cdb[0] != kOpAtaPassThrough16)
        return false;
    AtaPassThrough pt;
    // Byte 1 of 0x0D gives multiple count 0, protocol 6 (DMA) and EXTEND set.
    pt.multipleCount = cdb[1] >> 5;
    pt.protocol = (cdb[1] >> 1) & 0x0F;
    pt.extend = (cdb[1] & 0x01) != 0;
    pt.offline = cdb[2] >> 6;
    pt.checkCondition = (cdb[2] & 0x20) != 0;
    pt.transferType = (cdb[2] & 0x10) != 0;
    pt.directionIn = (cdb[2] & 0x08) != 0;
    pt.byteBlock = (cdb[2] & 0x04) != 0;
    pt.transferLength = cdb[2] & 0x03;
    AtaTaskfile& tf = pt.taskfile;
    tf.feature = cdb[4];
    tf.count = cdb[6];
    tf.lbaLow = cdb[8];
    tf.lbaMid = cdb[10];
    tf.lbaHigh = cdb[12];
    // Without EXTEND the upper registers keep AtaTaskfile's defaults.
    if (pt.extend) {
        tf.featureHob = cdb[3];
        tf.countHob = cdb[5];
        tf.lbaLowHob = cdb[7];
        tf.lbaMidHob = cdb[9];
        tf.lbaHighHob = cdb[11];
    }
    tf.device = cdb[13];
    tf.command = cdb[14];
    pt.control = cdb[15];
    *out = pt;
    return true;
}

PhaseDirection protocolDirection(const AtaPassThrough& pt)
{
    switch (pt.protocol) {
    case kSatNonData:
        return PhaseDirection::None;
    case kSatPioDataIn:
    case kSatUdmaDataIn:
        return PhaseDirection::In;
    case kSatPioDataOut:
    case kSatUdmaDataOut:
        return PhaseDirection::Out;
    case kSatDma:
        // DMA has no direction of its own, so T_DIR decides.
        return pt.directionIn ? PhaseDirection::In : PhaseDirection::Out;
    default:
        return PhaseDirection::Unsupported;
    }
}

bool decodeScsiReadWrite(const uint8_t* cdb, size_t length, ScsiReadWrite* out)
{
    if (cdb == nullptr || length < 10)
        return false;
    ScsiReadWrite rw;
    switch (cdb[0]) {
    case 0x28: // READ(10)
    case 0x2A: // WRITE(10)
        // The (10) forms carry a 32-bit LBA at bytes 2-5 and a 16-bit length at bytes 7-8; the
        // (16) forms a 64-bit LBA at 2-9 and a 32-bit length at 10-13.
        rw.lba = bigEndian(cdb + 2, 4);
        rw.blocks = static_cast<uint32_t>(bigEndian(cdb + 7, 2));
        break;
    case 0x88: // READ(16)
    case 0x8A: // WRITE(16)
        // The shared check above only ensures 10 bytes.
        if (length < 16)
            return false;
        rw.lba = bigEndian(cdb + 2, 8);
        rw.blocks = static_cast<uint32_t>(bigEndian(cdb + 10, 4));
        break;
    default:
        return false;
    }
    rw.write = cdb[0] == 0x2A || cdb[0] == 0x8A;
    *out = rw;
    return true;
}

} // namespace simdrive
