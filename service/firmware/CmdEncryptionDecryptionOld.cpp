// The first generation of buffer operations: raw key, output padded on
// enciphering and read as text on deciphering.
#include "CmdEncryptionDecryption.h"

#include "aes_ecb_crypt.h"
#include "cipher_keys.h"

#include <algorithm>
#include <cstring>
#include <new>

// Copies the next min(16, remaining) bytes of block k, zero-filled to 16.
static void take_block(const char* in, int length, long k, unsigned char block[CIPHER_BLOCK])
{
    std::memset(block, 0, CIPHER_BLOCK);
    const long offset = k * CIPHER_BLOCK;
    // For length 20 and k = 1 this copies 4 bytes, leaving 12 zeros.
    const long n = std::min<long>(CIPHER_BLOCK, length - offset);
    std::memcpy(block, in + offset, static_cast<size_t>(n));
}

int CmdEncryptionDecryption::EncryptionDataOld(char* in, int length, char** out, int& outLength)
{
    if (length <= 0 || out == nullptr || in == nullptr)
        return -1;
    unsigned char key[CIPHER_KEY_BYTES];
    cipher_raw_key(key);
    AesEcbSchedule schedule;
    if (schedule.prepare(AES_ECB_ENCRYPT, key, CIPHER_KEY_BITS) != 0)
        return -1;

    const long count = CalFileOperatorCount(length);
    // Sized in whole blocks: length 20 gives 32 bytes, and outLength is 32.
    char* cipher = new (std::nothrow) char[static_cast<size_t>(count) * CIPHER_BLOCK];
    if (cipher == nullptr)
        return -1;
    *out = cipher;
    outLength = static_cast<int>(count * CIPHER_BLOCK);
    for (long k = 0; k < count; ++k) {
        unsigned char block[CIPHER_BLOCK];
        take_block(in, length, k, block);
        if (schedule.crypt(block, reinterpret_cast<unsigned char*>(cipher + k * CIPHER_BLOCK)) != 0)
            return -1;
    }
    return 0;
}

int CmdEncryptionDecryption::DecryptionDataOld(char* in, int length, char* out, int& outLength)
{
    if (length <= 0 || out == nullptr || in == nullptr)
        return -1;
    unsigned char key[CIPHER_KEY_BYTES];
    cipher_raw_key(key);
    AesEcbSchedule schedule;
    if (schedule.prepare(AES_ECB_DECRYPT, key, CIPHER_KEY_BITS) != 0)
        return -1;

    // Reset only after the arguments and key schedule are accepted; an earlier failure leaves
    // outLength as it was.
    outLength = 0;
    const long count = CalFileOperatorCount(length);
    for (long k = 0; k < count; ++k) {
        unsigned char block[CIPHER_BLOCK];
        unsigned char plain[CIPHER_BLOCK];
        take_block(in, length, k, block);
        if (schedule.crypt(block, plain) != 0)
            return -1;
        // The plaintext is text: only the bytes before its first zero count.
        const size_t textLength = strnlen(reinterpret_cast<const char*>(plain), CIPHER_BLOCK);
        // Each block's text goes into its own 16-byte slot of out, so out must hold count * 16
        // bytes. Bytes after a zero within a slot are not written, and outLength counts only the
        // text bytes.
        std::memcpy(out + k * CIPHER_BLOCK, plain, textLength);
        outLength += static_cast<int>(textLength);
    }
    return 0;
}
