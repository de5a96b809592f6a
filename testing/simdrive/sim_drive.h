#pragma once

#include "command_log.h"
#include "drive_description.h"
#include "drive_parts.h"
#include "sg_types.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simdrive {

// A SATA drive behind the Linux SCSI/ATA translation, answering SG_IO
// requests: ATA PASS-THROUGH(16) and SCSI READ/WRITE(10/16). It decodes the
// command blocks by the SAT and ATA standards on its own. All methods are
// thread-safe: requests arrive on umockdev's worker thread while tests read
// the state and the command log.
class SimDrive
{
public:
    SimDrive(const DriveDescription& description, const DriveFiles& files);
    SimDrive(const SimDrive&) = delete;
    SimDrive& operator=(const SimDrive&) = delete;

    // Opens the drive's files; false (with *error) when one cannot be used.
    bool init(std::string* error);

    // Answers one request. A reply with delayMs set must be handed back only
    // after that delay (the command ran into its timeout).
    SgReply handleSgIo(const SgRequest& request);

    uint64_t sectorCount() const;
    DriveDescription description() const;
    std::vector<CommandRecord> commandLog() const;
    void clearCommandLog();

    // Called with each command's record once the drive has answered it and
    // before the reply goes back to the caller, on the thread that handles
    // the request, outside the drive's lock: a test can change the world at
    // an exact point of a command sequence. An empty function removes it.
    void setCommandHook(std::function<void(const CommandRecord&)> hook);

    // Holds back the answer to the next command that matcher accepts (named
    // as the injections name commands, "ata:F4"): the drive carries the
    // command out at once, but its caller gets the answer only after
    // releaseHeldAnswer(), so that a test can act while the command is in
    // flight. The drive's other requests are answered meanwhile.
    void holdNextAnswer(const CommandMatcher& matcher);
    // True from the arrival of the held command until its release.
    bool holdingAnswer() const;
    void releaseHeldAnswer();
    // For the SG_IO bridge: complete() hands the held answer to its caller;
    // it runs once the answer is released, at once when it already was.
    void parkHeldAnswer(std::function<void()> complete);

    void addInjection(const Injection& injection);
    void addBadSectors(const SectorRange& range);
    void clearInjections();

    // The drive's state as its own commands would report it.
    Sector identifyData() const;
    uint16_t securityWord() const;
    bool smartEnabled() const;
    std::string firmwarePath() const;
    std::vector<uint8_t> receivedFirmware() const;
    unsigned firmwarePieces() const;

private:
    SgReply answer(const SgRequest& request);
    SgReply timedOut(const SgRequest& request, uint32_t delayMs);
    CommandResult execute(const SgRequest& request);
    void record(const SgRequest& request, const CommandResult& result, uint16_t hostStatus);

    mutable std::mutex m_mutex;
    DriveFiles m_files;
    std::unique_ptr<DriveParts> m_parts;
    CommandLog m_log;
    std::function<void(const CommandRecord&)> m_hook;
    bool m_holdArmed = false;
    CommandMatcher m_holdMatcher;
    bool m_holding = false;
    bool m_released = false;
    std::function<void()> m_parked;
};

} // namespace simdrive
