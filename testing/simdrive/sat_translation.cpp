/*
 * Carries out ATA PASS-THROUGH(16) requests against the drive model. translateAtaPassThrough
 * decodes the block and checks PROTOCOL, T_LENGTH and T_DIR against the SG_IO direction;
 * runOnDevice then applies Reject injections and the command table before executeAtaCommand. The
 * outcome returns as ATA status and error plus SCSI sense. commandKeyOf builds the key injections
 * match, for pass-through and plain SCSI commands alike.
 */
#include "translation.h"

#include "ata_commands.h"
#include "sat_decoder.h"
#include "sense_builder.h"

namespace simdrive {

namespace {

CommandResult invalidField(uint16_t byte)
{
    CommandResult r;
    r.status = kScsiCheckCondition;
    r.sense = invalidFieldSense(byte);
    return r;
}

bool directionAllows(PhaseDirection phase, const AtaPassThrough& pt, SgDirection direction)
{
    const bool fromDevice = direction == SgDirection::FromDevice || direction == SgDirection::ToFromDevice;
    switch (phase) {
    case PhaseDirection::None:
        // Non-data needs T_LENGTH 0 and no SG_IO buffer; data-in accepts FromDevice or
        // ToFromDevice, data-out only ToDevice.
        return pt.transferLength == 0 && direction == SgDirection::None;
    case PhaseDirection::In:
        return pt.transferLength != 0 && pt.directionIn && fromDevice;
    case PhaseDirection::Out:
        return pt.transferLength != 0 && !pt.directionIn && direction == SgDirection::ToDevice;
    case PhaseDirection::Unsupported:
        break;
    }
    return false;
}

AtaOutcome runOnDevice(DriveParts& drive, const AtaPassThrough& pt, const SgRequest& request)
{
    const AtaTaskfile& tf = pt.taskfile;
    const Injection* injection = drive.injections.find(commandKeyOf(request.cdb, request.cdbLength));
    AtaCommandInfo info;
    // Only a Reject injection stops the command here; a Timeout injection lets it run.
    if ((injection != nullptr && injection->kind == InjectionKind::Reject)
        || !lookupAtaCommand(tf.command, tf.feature, &info)
        || !protocolCarries(pt.protocol, pt.directionIn, info.dataClass)) {
        // Every abort here, injected, unknown command or wrong protocol, calls noteOtherCommand
        // before the ABORT error is built.
        drive.security.noteOtherCommand();
        return ataError(tf, kAtaErrorAbort);
    }
    return executeAtaCommand(drive, tf, info, DataBuffer{request.data, request.dataLength});
}

} // namespace

CommandKey commandKeyOf(const uint8_t* cdb, size_t length)
{
    CommandKey key;
    AtaPassThrough pt;
    if (decodeAtaPassThrough16(cdb, length, &pt)) {
        AtaCommandInfo info;
        // The LBA width follows the command table, else EXTEND: a READ DMA (C8h) with LBA 0x4C37
        // keys as "ata:C8@4C37".
        const bool lba48 = lookupAtaCommand(pt.taskfile.command, pt.taskfile.feature, &info) ? info.lba48 : pt.extend;
        key.code = pt.taskfile.command;
        key.feature = pt.taskfile.feature;
        key.lba = lba48 ? pt.taskfile.lba48() : pt.taskfile.lba28();
        return key;
    }
    key.ata = false;
    // Other commands key by opcode; only READ/WRITE(10)/(16) add an LBA, the rest keep 0.
    key.code = length > 0 && cdb != nullptr ? cdb[0] : 0;
    ScsiReadWrite rw;
    if (decodeScsiReadWrite(cdb, length, &rw))
        key.lba = rw.lba;
    return key;
}

CommandResult translateAtaPassThrough(DriveParts& drive, const SgRequest& request)
{
    AtaPassThrough pt;
    if (!decodeAtaPassThrough16(request.cdb, request.cdbLength, &pt))
        return invalidField(0);
    const PhaseDirection phase = protocolDirection(pt);
    if (phase == PhaseDirection::Unsupported)
        return invalidField(1);
    if (!directionAllows(phase, pt, request.direction))
        return invalidField(2);

    const AtaOutcome outcome = runOnDevice(drive, pt, request);
    CommandResult result;
    result.ataStatus = outcome.status;
    result.ataError = outcome.error;
    if (outcome.failed()) {
        result.status = kScsiCheckCondition;
        result.sense = ataStatusSense(senseForAtaError(outcome.error), outcome, pt.extend);
        return result;
    }
    // transferred is set only on success.
    result.transferred = outcome.transferred;
    if (pt.checkCondition) {
        // CK_COND: the registers come back even though the command succeeded
        result.status = kScsiCheckCondition;
        // RECOVERED ERROR with ASC 00h, ASCQ 1Dh carries the registers back without marking the
        // command as failed.
        result.sense = ataStatusSense({kSenseRecoveredError, 0x00, 0x1D}, outcome, pt.extend);
    }
    return result;
}

} // namespace simdrive
