// Whole-file operations with the hex-parse key. A firmware file keeps its
// first 1024 bytes (64 blocks) in plain; everything after is enciphered.
#include "CmdEncryptionDecryption.h"

#include "aes_ecb_crypt.h"
#include "cipher_keys.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr long PLAIN_PREFIX_LAST_OFFSET = 1023;

// Reads up to 16 bytes of block k into a zeroed block; -1 when the seek fails.
long read_block(FILE* file, long k, unsigned char block[CIPHER_BLOCK])
{
    std::memset(block, 0, CIPHER_BLOCK);
    if (std::fseek(file, k * CIPHER_BLOCK, SEEK_SET) != 0)
        return -1;
    return static_cast<long>(std::fread(block, 1, CIPHER_BLOCK, file));
}

} // namespace

int CmdEncryptionDecryption::EncryptionFile(const std::string& path, std::string& out)
{
    const long size = GetFileSize(path);
    if (size < 0)
        return -1;
    const long count = CalFileOperatorCount(size);
    const bool firmware = IsFirmware(path);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;

    unsigned char key[CIPHER_KEY_BYTES];
    cipher_hex_parse_key(key);
    AesEcbSchedule schedule;
    int rc = schedule.prepare(AES_ECB_ENCRYPT, key, CIPHER_KEY_BITS) == 0 ? 0 : -1;
    for (long k = 0; rc == 0 && k < count; ++k) {
        unsigned char block[CIPHER_BLOCK];
        const long n = read_block(file, k, block);
        if (n < 0) {
            rc = -1;
        } else if (firmware && k * CIPHER_BLOCK <= PLAIN_PREFIX_LAST_OFFSET) {
            out.append(reinterpret_cast<const char*>(block), static_cast<size_t>(n));
        } else {
            unsigned char cipher[CIPHER_BLOCK];
            if (schedule.crypt(block, cipher) != 0)
                rc = -1;
            else
                out.append(reinterpret_cast<const char*>(cipher), CIPHER_BLOCK);
        }
    }
    std::fclose(file);
    return rc;
}

// Places the n bytes of block k at dest as the file's kind requires.
static void place_block(bool firmware, long k, const unsigned char* read, const unsigned char* plain, long n,
                        char* dest)
{
    if (firmware && k * CIPHER_BLOCK <= PLAIN_PREFIX_LAST_OFFSET) {
        std::memcpy(dest, read, static_cast<size_t>(n));
    } else if (firmware) {
        std::memcpy(dest, plain, static_cast<size_t>(n));
    } else {
        // Other files hold text: bytes after the first zero stay zero.
        const size_t text = strnlen(reinterpret_cast<const char*>(plain), static_cast<size_t>(n));
        std::memcpy(dest, plain, text);
    }
}

int CmdEncryptionDecryption::DecryptionFile(const std::string& path, int& outLength, char** out)
{
    outLength = 0;
    const long size = GetFileSize(path);
    // The output length is an int: larger files cannot be reported.
    if (size < 0 || size >= INT_MAX || out == nullptr)
        return -1;
    char* plainText = new (std::nothrow) char[static_cast<size_t>(size) + 1]();
    if (plainText == nullptr)
        return -1;
    *out = plainText;
    const long count = CalFileOperatorCount(size);
    const bool firmware = IsFirmware(path);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;

    unsigned char key[CIPHER_KEY_BYTES];
    cipher_hex_parse_key(key);
    AesEcbSchedule schedule;
    int rc = schedule.prepare(AES_ECB_DECRYPT, key, CIPHER_KEY_BITS) == 0 ? 0 : -1;
    for (long k = 0; rc == 0 && k < count; ++k) {
        unsigned char block[CIPHER_BLOCK];
        unsigned char plain[CIPHER_BLOCK];
        long n = read_block(file, k, block);
        if (n < 0 || schedule.crypt(block, plain) != 0) {
            rc = -1;
            break;
        }
        // A file that grew after its size was taken must not overrun the output.
        n = std::min<long>(n, size - outLength);
        place_block(firmware, k, block, plain, n, plainText + outLength);
        outLength += static_cast<int>(n);
    }
    std::fclose(file);
    return rc;
}
