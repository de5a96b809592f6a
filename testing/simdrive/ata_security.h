#pragma once

#include "drive_description.h"

#include <array>
#include <cstdint>

namespace simdrive {

// The ATA Security feature set of one drive (states SEC1..SEC6 of the ATA
// command set). Every command returns false where the drive aborts it; the
// 512-byte data sectors of SET PASSWORD, UNLOCK, ERASE UNIT and DISABLE
// PASSWORD carry the control word in bytes 0-1 and the password in bytes 2-33.
class AtaSecurity
{
public:
    using Password = std::array<uint8_t, 32>;

    explicit AtaSecurity(const SecuritySetup& setup);

    bool setPassword(const uint8_t* block);
    bool unlock(const uint8_t* block);
    bool erasePrepare();
    // True when the drive is to erase its media; security then ends disabled.
    bool eraseUnit(const uint8_t* block);
    bool freezeLock();
    bool disablePassword(const uint8_t* block);

    // Any command other than ERASE UNIT cancels a pending ERASE PREPARE.
    void noteOtherCommand() { m_erasePrepared = false; }

    bool locked() const { return m_locked; }
    bool enabled() const { return m_enabled; }
    bool frozen() const { return m_frozen; }
    bool supported() const { return m_supported; }
    uint16_t identifyWord128() const;
    uint16_t masterIdentifier() const { return m_masterIdentifier; }

private:
    static Password passwordFrom(const uint8_t* block);
    bool checkAttempt(bool matched);

    bool m_supported;
    bool m_enabled;
    bool m_locked;
    bool m_frozen;
    bool m_maximumLevel;
    bool m_eraseKeepsEnabled;
    bool m_expired = false;
    bool m_erasePrepared = false;
    int m_attemptsLeft = 5;
    Password m_user{};
    Password m_master{};
    bool m_hasMaster;
    uint16_t m_masterIdentifier;
};

} // namespace simdrive
