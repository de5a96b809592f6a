/*
 * Wraps an mbedtls AES context for single-block ECB. AesEcbSchedule expands a key once for many
 * blocks, while aes_ecb_crypt builds a new schedule on each call.
 */
#include "aes_ecb_crypt.h"

AesEcbSchedule::AesEcbSchedule()
    : m_mode(-1)
{
    mbedtls_aes_init(&m_ctx);
}

AesEcbSchedule::~AesEcbSchedule()
{
    mbedtls_aes_free(&m_ctx);
}

int AesEcbSchedule::prepare(int mode, const unsigned char* key, unsigned int keybits)
{
    // Cleared first, so that after a refused key or a bad mode crypt returns AES_ECB_BAD_MODE.
    m_mode = -1;
    int rc;
    if (mode == AES_ECB_ENCRYPT)
        rc = mbedtls_aes_setkey_enc(&m_ctx, key, keybits);
    else if (mode == AES_ECB_DECRYPT)
        rc = mbedtls_aes_setkey_dec(&m_ctx, key, keybits);
    else
        return AES_ECB_BAD_MODE;
    if (rc == 0)
        m_mode = mode;
    return rc;
}

int AesEcbSchedule::crypt(const unsigned char input[16], unsigned char output[16])
{
    if (m_mode < 0)
        return AES_ECB_BAD_MODE;
    const int dir = m_mode == AES_ECB_ENCRYPT ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT;
    return mbedtls_aes_crypt_ecb(&m_ctx, dir, input, output);
}

int aes_ecb_crypt(int mode, const unsigned char* key, unsigned int keybits, const unsigned char input[16],
                  unsigned char output[16])
{
    // The schedule's destructor frees the context on every return path.
    AesEcbSchedule schedule;
    const int rc = schedule.prepare(mode, key, keybits);
    if (rc != 0)
        return rc;
    return schedule.crypt(input, output);
}
