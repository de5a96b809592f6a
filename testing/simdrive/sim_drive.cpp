/*
 * Models one drive answering SG_IO. handleSgIo takes the drive's mutex and calls answer().
 * answer() honours a Timeout injection, lets execute() dispatch to the ATA pass-through
 * translation or the SCSI handler, logs the command and turns the CommandResult into an SgReply.
 * Holding an answer is a small state machine over m_holdArmed, m_holding and m_released, shared by
 * holdNextAnswer, answer, parkHeldAnswer and releaseHeldAnswer. With it the bridge completes a
 * held reply whether it parks before or after the release. The command hook and the parked
 * completion both run outside the lock.
 */
#include "sim_drive.h"

#include "identify_builder.h"
#include "sat_decoder.h"
#include "translation.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace simdrive {

SimDrive::SimDrive(const DriveDescription& description, const DriveFiles& files)
    : m_files(files)
    , m_parts(new DriveParts(description, files))
{
}

bool SimDrive::init(std::string* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_parts->media.open(m_files.image, m_parts->description.sectors, error)
        || !m_parts->logs.open(m_files.logPages, error))
        return false;
    // An empty command log path means the log stays in memory only.
    if (!m_files.commandLog.empty() && !m_log.setFile(m_files.commandLog)) {
        *error = "cannot append to " + m_files.commandLog;
        return false;
    }
    return true;
}

SgReply SimDrive::handleSgIo(const SgRequest& request)
{
    // The hook and this command's record are copied under the lock and used after it is released.
    // A hook can then call locking methods such as commandLog() or addInjection() without
    // deadlocking on the non-recursive mutex.
    std::function<void(const CommandRecord&)> hook;
    CommandRecord answered;
    SgReply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reply = answer(request);
        hook = m_hook;
        if (hook && !m_log.records().empty())
            answered = m_log.records().back();
    }
    if (hook)
        hook(answered);
    return reply;
}

void SimDrive::setCommandHook(std::function<void(const CommandRecord&)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

// Runs the request under the drive's lock and logs it.
SgReply SimDrive::answer(const SgRequest& request)
{
    // Timeouts are tested before execute(), so a timed-out command never changes drive state and
    // never triggers an armed hold.
    const Injection* injection = m_parts->injections.find(commandKeyOf(request.cdb, request.cdbLength));
    if (injection != nullptr && injection->kind == InjectionKind::Timeout) {
        // SG_IO takes a timeout of 0 as the block layer's default of 60 s
        const uint32_t timeout = request.timeoutMs != 0 ? request.timeoutMs : 60000;
        // The injection's own delay wins; otherwise the request's timeout applies, with 0 becoming
        // 60000.
        return timedOut(request, injection->delayMs != 0 ? injection->delayMs : timeout);
    }

    const CommandResult result = execute(request);
    record(request, result, kDidOk);
    SgReply reply;
    // A hold is one-shot: it is disarmed by the first command the matcher accepts.
    if (m_holdArmed && m_holdMatcher.matches(commandKeyOf(request.cdb, request.cdbLength))) {
        m_holdArmed = false;
        m_holding = true;
        // Clearing m_released makes the bridge park this answer instead of completing it at once.
        m_released = false;
        reply.held = true;
    }
    reply.status = result.status;
    // For example CHECK CONDITION 0x02 gives a masked status of 1.
    reply.maskedStatus = result.status >> 1;
    reply.sense = result.sense;
    if (result.status == kScsiCheckCondition)
        reply.driverStatus = kDriverSense;
    // A 4096-byte buffer with 512 bytes transferred gives a resid of 3584. Capping transferred at
    // dataLength keeps resid from going negative.
    reply.resid = static_cast<int32_t>(request.dataLength - std::min(result.transferred, request.dataLength));
    return reply;
}

// The command never completes on the drive; the host gives up after the
// timeout and reports DID_TIME_OUT with nothing transferred.
SgReply SimDrive::timedOut(const SgRequest& request, uint32_t delayMs)
{
    record(request, CommandResult(), kDidTimeOut);
    SgReply reply;
    reply.hostStatus = kDidTimeOut;
    // Nothing moved, so the whole buffer is residual.
    reply.resid = static_cast<int32_t>(request.dataLength);
    reply.durationMs = delayMs;
    reply.delayMs = delayMs;
    return reply;
}

CommandResult SimDrive::execute(const SgRequest& request)
{
    // A null or empty CDB goes to the SCSI handler, which answers it as unsupported.
    if (request.cdb != nullptr && request.cdbLength > 0 && request.cdb[0] == kOpAtaPassThrough16)
        return translateAtaPassThrough(*m_parts, request);
    return executeScsiCommand(*m_parts, request);
}

void SimDrive::record(const SgRequest& request, const CommandResult& result, uint16_t hostStatus)
{
    CommandRecord r;
    if (request.cdb != nullptr)
        r.cdb.assign(request.cdb, request.cdb + request.cdbLength);
    r.direction = request.direction;
    r.length = request.dataLength;
    r.timeoutMs = request.timeoutMs;
    // For writes the whole host buffer counts as sent. For reads only the bytes actually
    // transferred count.
    const size_t crossed = request.direction == SgDirection::ToDevice
        ? request.dataLength
        : std::min(result.transferred, request.dataLength);
    if (request.data != nullptr) {
        // The digest covers every byte that crossed; the stored copy keeps only the first 512.
        r.digest = dataDigest(request.data, crossed);
        r.data.assign(request.data, request.data + std::min<size_t>(crossed, 512));
    }
    r.transferred = result.transferred;
    r.scsiStatus = result.status;
    r.hostStatus = hostStatus;
    r.ataStatus = result.ataStatus;
    r.ataError = result.ataError;
    m_log.append(std::move(r));
}

uint64_t SimDrive::sectorCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parts->description.sectors;
}

DriveDescription SimDrive::description() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parts->description;
}

std::vector<CommandRecord> SimDrive::commandLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log.records();
}

void SimDrive::clearCommandLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

void SimDrive::holdNextAnswer(const CommandMatcher& matcher)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdMatcher = matcher;
    m_holdArmed = true;
}

bool SimDrive::holdingAnswer() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holding;
}

void SimDrive::releaseHeldAnswer()
{
    std::function<void()> complete;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_holding)
            return;
        m_holding = false;
        m_released = true;
        // The completion is taken out under the lock and run after it is released, so it can call
        // back into the drive.
        complete = std::move(m_parked);
        m_parked = nullptr;
    }
    if (complete)
        complete();
}

void SimDrive::parkHeldAnswer(std::function<void()> complete)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // If the release came first, the answer is completed at once. Otherwise it waits in
        // m_parked until releaseHeldAnswer runs it.
        if (!m_released) {
            m_parked = std::move(complete);
            return;
        }
    }
    complete();
}

void SimDrive::addInjection(const Injection& injection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parts->injections.add(injection);
}

void SimDrive::addBadSectors(const SectorRange& range)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parts->injections.addBadSectors(range);
}

void SimDrive::clearInjections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parts->injections.clear();
}

Sector SimDrive::identifyData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return buildIdentify(m_parts->description, m_parts->identifyState());
}

uint16_t SimDrive::securityWord() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parts->security.identifyWord128();
}

bool SimDrive::smartEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parts->smartEnabled;
}

std::string SimDrive::firmwarePath() const
{
    // No lock is taken because m_files is set only in the constructor.
    return m_files.firmware;
}

std::vector<uint8_t> SimDrive::receivedFirmware() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The file is read under the lock, so a command cannot write it at the same time; a missing
    // file gives an empty vector.
    std::ifstream file(m_files.firmware, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

unsigned SimDrive::firmwarePieces() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parts->microcode.pieces();
}

} // namespace simdrive
