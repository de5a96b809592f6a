#pragma once

#include <mbedtls/aes.h>

// Modes of aes_ecb_crypt.
enum AES_ECB_MODE {
    AES_ECB_DECRYPT = 0,
    AES_ECB_ENCRYPT = 1,
};

// Result of aes_ecb_crypt for a mode other than the two above.
constexpr int AES_ECB_BAD_MODE = 3;

// Enciphers (mode 1) or deciphers (mode 0) one 16-byte block with the given
// key, preparing the key schedule for this block alone. Returns 0, 3 for an
// unknown mode, or the library's error code when the key is refused.
int aes_ecb_crypt(int mode, const unsigned char* key, unsigned int keybits, const unsigned char input[16],
                  unsigned char output[16]);

// One expanded key schedule for a run of blocks under the same key and mode.
// Block results equal those of aes_ecb_crypt; only the expansion is shared.
class AesEcbSchedule
{
public:
    AesEcbSchedule();
    ~AesEcbSchedule();
    AesEcbSchedule(const AesEcbSchedule&) = delete;
    AesEcbSchedule& operator=(const AesEcbSchedule&) = delete;

    // Same results as aes_ecb_crypt for mode and key; must succeed before crypt.
    int prepare(int mode, const unsigned char* key, unsigned int keybits);
    int crypt(const unsigned char input[16], unsigned char output[16]);

private:
    mbedtls_aes_context m_ctx;
    int m_mode;
};
