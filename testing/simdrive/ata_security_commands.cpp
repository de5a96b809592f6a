/*
 * Runs the six ATA security commands by opcode against the drive's AtaSecurity state and turns its
 * accept or refuse answer into an outcome; every command except F3 and F5 must bring one 512-byte
 * block, and only that block is reported as moved.
 */
#include "ata_commands.h"

namespace simdrive {

namespace {
constexpr size_t kBlockBytes = 512;
}

AtaOutcome ataSecurityCommand(DriveParts& drive, const AtaTaskfile& tf, DataBuffer data)
{
    AtaSecurity& security = drive.security;
    const bool hasData = tf.command != 0xF3 && tf.command != 0xF5;
    // A buffer shorter than one block aborts before any security call, though noteOtherCommand
    // still tells the security state a command went by.
    if (hasData && data.length < kBlockBytes) {
        security.noteOtherCommand();
        return ataError(tf, kAtaErrorAbort);
    }
    bool accepted = false;
    switch (tf.command) {
    case 0xF1:
        accepted = security.setPassword(data.bytes);
        break;
    case 0xF2:
        accepted = security.unlock(data.bytes);
        break;
    case 0xF3:
        accepted = security.erasePrepare();
        break;
    case 0xF4:
        accepted = security.eraseUnit(data.bytes);
        // The media is zeroed only after security has accepted the erase; if zeroing fails the
        // command aborts even though that acceptance already happened.
        if (accepted && !drive.media.zeroAll())
            return ataError(tf, kAtaErrorAbort);
        break;
    case 0xF5:
        accepted = security.freezeLock();
        break;
    case 0xF6:
        accepted = security.disablePassword(data.bytes);
        break;
    default:
        break;
    }
    if (!accepted)
        return ataError(tf, kAtaErrorAbort);
    return ataSuccess(tf, hasData ? kBlockBytes : 0);
}

} // namespace simdrive
