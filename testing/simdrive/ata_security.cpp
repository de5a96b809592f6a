/*
 * Keeps the drive's security state. The constructor loads it from a SecuritySetup, each command
 * method checks the supported, frozen and locked flags before acting on the password sector, and
 * identifyWord128 reports the resulting flags. Wrong passwords in UNLOCK and ERASE UNIT pass
 * through checkAttempt, which counts down from five. Each command method except erasePrepare
 * clears m_erasePrepared, so ERASE UNIT can succeed only as the very next security call after
 * ERASE PREPARE.
 */
#include "ata_security.h"

#include <algorithm>
#include <cstring>

namespace simdrive {

namespace {
constexpr uint16_t kIdentifierMaster = 0x0001; // control word bit 0
constexpr uint16_t kLevelMaximum = 0x0100;     // control word bit 8 (SET PASSWORD)

// The control word is little-endian. For example, bytes 01h 01h give 0101h: master identifier with
// maximum level.
uint16_t controlWord(const uint8_t* block)
{
    return static_cast<uint16_t>(block[0] | block[1] << 8);
}

AtaSecurity::Password fromText(const std::string& text)
{
    AtaSecurity::Password p{};
    // Copies at most 32 bytes. Longer text is cut off, and shorter text is zero-padded.
    std::memcpy(p.data(), text.data(), std::min(text.size(), p.size()));
    return p;
}
} // namespace

AtaSecurity::AtaSecurity(const SecuritySetup& setup)
    : m_supported(setup.supported)
    , m_enabled(setup.enabled)
    , m_locked(setup.locked)
    , m_frozen(setup.frozen)
    , m_maximumLevel(setup.maximumLevel)
    , m_eraseKeepsEnabled(setup.eraseKeepsEnabled)
    , m_user(fromText(setup.userPassword))
    , m_master(fromText(setup.masterPassword))
    , m_hasMaster(!setup.masterPassword.empty())
    , m_masterIdentifier(setup.masterIdentifier)
{
}

AtaSecurity::Password AtaSecurity::passwordFrom(const uint8_t* block)
{
    Password p{};
    std::memcpy(p.data(), block + 2, p.size());
    return p;
}

// Wrong passwords count down to the attempt limit; past it UNLOCK and
// ERASE UNIT are refused until the next power cycle.
bool AtaSecurity::checkAttempt(bool matched)
{
    if (matched)
        return true;
    // The fifth wrong password takes the count from 1 to 0 and sets expired. Nothing shown here
    // resets the count.
    if (--m_attemptsLeft <= 0)
        m_expired = true;
    return false;
}

bool AtaSecurity::setPassword(const uint8_t* block)
{
    m_erasePrepared = false;
    if (!m_supported || m_frozen || m_locked)
        return false;
    const uint16_t control = controlWord(block);
    if (control & kIdentifierMaster) {
        m_master = passwordFrom(block);
        m_hasMaster = true;
        // The master identifier sits in bytes 34-35. The values 0000h and FFFFh keep the previous
        // identifier.
        const uint16_t id = static_cast<uint16_t>(block[34] | block[35] << 8);
        if (id != 0x0000 && id != 0xFFFF)
            m_masterIdentifier = id;
        return true;
    }
    m_user = passwordFrom(block);
    // Setting the user password also sets the level from bit 8 and enables security. Setting the
    // master password leaves the enabled flag untouched.
    m_maximumLevel = (control & kLevelMaximum) != 0;
    m_enabled = true;
    return true;
}

bool AtaSecurity::unlock(const uint8_t* block)
{
    m_erasePrepared = false;
    if (!m_supported || m_frozen || m_expired)
        return false;
    // An unlocked drive accepts UNLOCK without checking the password or using up an attempt.
    if (!m_locked)
        return true;
    const bool useMaster = (controlWord(block) & kIdentifierMaster) != 0;
    if (useMaster && m_maximumLevel)
        return false; // at maximum level the master password only erases
    const Password& expected = useMaster ? m_master : m_user;
    // A master attempt when no master password is set counts as a wrong attempt.
    if (!checkAttempt((!useMaster || m_hasMaster) && passwordFrom(block) == expected))
        return false;
    m_locked = false;
    return true;
}

bool AtaSecurity::erasePrepare()
{
    m_erasePrepared = m_supported && !m_frozen;
    return m_erasePrepared;
}

bool AtaSecurity::eraseUnit(const uint8_t* block)
{
    // The flag is read and then cleared, so every ERASE UNIT call uses up the prepare, whether it
    // fails or succeeds.
    const bool prepared = m_erasePrepared;
    m_erasePrepared = false;
    if (!m_supported || m_frozen || !prepared || m_expired)
        return false;
    const bool useMaster = (controlWord(block) & kIdentifierMaster) != 0;
    // The user password matches only while security is enabled. Unlike UNLOCK, the master password
    // works here even at maximum level.
    const bool matched =
        useMaster ? m_hasMaster && passwordFrom(block) == m_master : m_enabled && passwordFrom(block) == m_user;
    if (!checkAttempt(matched))
        return false;
    m_locked = false;
    // With eraseKeepsEnabled, the drive ends unlocked but keeps its user password and enabled
    // state.
    if (m_eraseKeepsEnabled)
        return true;
    m_enabled = false;
    m_user = Password{};
    return true;
}

bool AtaSecurity::freezeLock()
{
    m_erasePrepared = false;
    // A locked drive cannot be frozen. Freezing an unlocked drive blocks every later command
    // except freezeLock itself.
    if (!m_supported || m_locked)
        return false;
    m_frozen = true;
    return true;
}

bool AtaSecurity::disablePassword(const uint8_t* block)
{
    m_erasePrepared = false;
    if (!m_supported || m_frozen || m_locked || !m_enabled)
        return false;
    const bool useMaster = (controlWord(block) & kIdentifierMaster) != 0;
    if (useMaster && m_maximumLevel)
        return false;
    // A wrong password here aborts the command but does not use up an attempt.
    const bool matched = useMaster ? m_hasMaster && passwordFrom(block) == m_master : passwordFrom(block) == m_user;
    if (!matched)
        return false;
    m_enabled = false;
    m_user = Password{};
    return true;
}

// Word 128: bit 0 supported, 1 enabled, 2 locked, 3 frozen, 4 attempt count
// expired, 8 level maximum.
uint16_t AtaSecurity::identifyWord128() const
{
    if (!m_supported)
        return 0;
    uint16_t word = 0x0001;
    if (m_enabled)
        word |= 0x0002;
    if (m_locked)
        word |= 0x0004;
    if (m_frozen)
        word |= 0x0008;
    if (m_expired)
        word |= 0x0010;
    // The maximum-level bit is reported only while security is enabled.
    if (m_enabled && m_maximumLevel)
        word |= 0x0100;
    return word;
}

} // namespace simdrive
