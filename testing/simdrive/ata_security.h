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
    void noteOtherCommand() { erasePrepared_ = false; }

    bool locked() const { return locked_; }
    bool enabled() const { return enabled_; }
    bool frozen() const { return frozen_; }
    bool supported() const { return supported_; }
    uint16_t identifyWord128() const;
    uint16_t masterIdentifier() const { return masterIdentifier_; }

private:
    static Password passwordFrom(const uint8_t* block);
    bool checkAttempt(bool matched);

    bool supported_;
    bool enabled_;
    bool locked_;
    bool frozen_;
    bool maximumLevel_;
    bool eraseKeepsEnabled_;
    bool expired_ = false;
    bool erasePrepared_ = false;
    int attemptsLeft_ = 5;
    Password user_{};
    Password master_{};
    bool hasMaster_;
    uint16_t masterIdentifier_;
};

} // namespace simdrive
