#include "ata_security.h"

#include <algorithm>
#include <cstring>

namespace simdrive {

namespace {
constexpr uint16_t kIdentifierMaster = 0x0001; // control word bit 0
constexpr uint16_t kLevelMaximum = 0x0100;     // control word bit 8 (SET PASSWORD)

uint16_t controlWord(const uint8_t* block)
{
    return static_cast<uint16_t>(block[0] | block[1] << 8);
}

AtaSecurity::Password fromText(const std::string& text)
{
    AtaSecurity::Password p{};
    std::memcpy(p.data(), text.data(), std::min(text.size(), p.size()));
    return p;
}
} // namespace

AtaSecurity::AtaSecurity(const SecuritySetup& setup)
    : supported_(setup.supported)
    , enabled_(setup.enabled)
    , locked_(setup.locked)
    , frozen_(setup.frozen)
    , maximumLevel_(setup.maximumLevel)
    , eraseKeepsEnabled_(setup.eraseKeepsEnabled)
    , user_(fromText(setup.userPassword))
    , master_(fromText(setup.masterPassword))
    , hasMaster_(!setup.masterPassword.empty())
    , masterIdentifier_(setup.masterIdentifier)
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
    if (--attemptsLeft_ <= 0)
        expired_ = true;
    return false;
}

bool AtaSecurity::setPassword(const uint8_t* block)
{
    erasePrepared_ = false;
    if (!supported_ || frozen_ || locked_)
        return false;
    const uint16_t control = controlWord(block);
    if (control & kIdentifierMaster) {
        master_ = passwordFrom(block);
        hasMaster_ = true;
        const uint16_t id = static_cast<uint16_t>(block[34] | block[35] << 8);
        if (id != 0x0000 && id != 0xFFFF)
            masterIdentifier_ = id;
        return true;
    }
    user_ = passwordFrom(block);
    maximumLevel_ = (control & kLevelMaximum) != 0;
    enabled_ = true;
    return true;
}

bool AtaSecurity::unlock(const uint8_t* block)
{
    erasePrepared_ = false;
    if (!supported_ || frozen_ || expired_)
        return false;
    if (!locked_)
        return true;
    const bool useMaster = (controlWord(block) & kIdentifierMaster) != 0;
    if (useMaster && maximumLevel_)
        return false; // at maximum level the master password only erases
    const Password& expected = useMaster ? master_ : user_;
    if (!checkAttempt((!useMaster || hasMaster_) && passwordFrom(block) == expected))
        return false;
    locked_ = false;
    return true;
}

bool AtaSecurity::erasePrepare()
{
    erasePrepared_ = supported_ && !frozen_;
    return erasePrepared_;
}

bool AtaSecurity::eraseUnit(const uint8_t* block)
{
    const bool prepared = erasePrepared_;
    erasePrepared_ = false;
    if (!supported_ || frozen_ || !prepared || expired_)
        return false;
    const bool useMaster = (controlWord(block) & kIdentifierMaster) != 0;
    const bool matched =
        useMaster ? hasMaster_ && passwordFrom(block) == master_ : enabled_ && passwordFrom(block) == user_;
    if (!checkAttempt(matched))
        return false;
    locked_ = false;
    if (eraseKeepsEnabled_)
        return true;
    enabled_ = false;
    user_ = Password{};
    return true;
}

bool AtaSecurity::freezeLock()
{
    erasePrepared_ = false;
    if (!supported_ || locked_)
        return false;
    frozen_ = true;
    return true;
}

bool AtaSecurity::disablePassword(const uint8_t* block)
{
    erasePrepared_ = false;
    if (!supported_ || frozen_ || locked_ || !enabled_)
        return false;
    const bool useMaster = (controlWord(block) & kIdentifierMaster) != 0;
    if (useMaster && maximumLevel_)
        return false;
    const bool matched = useMaster ? hasMaster_ && passwordFrom(block) == master_ : passwordFrom(block) == user_;
    if (!matched)
        return false;
    enabled_ = false;
    user_ = Password{};
    return true;
}

// Word 128: bit 0 supported, 1 enabled, 2 locked, 3 frozen, 4 attempt count
// expired, 8 level maximum.
uint16_t AtaSecurity::identifyWord128() const
{
    if (!supported_)
        return 0;
    uint16_t word = 0x0001;
    if (enabled_)
        word |= 0x0002;
    if (locked_)
        word |= 0x0004;
    if (frozen_)
        word |= 0x0008;
    if (expired_)
        word |= 0x0010;
    if (enabled_ && maximumLevel_)
        word |= 0x0100;
    return word;
}

} // namespace simdrive
