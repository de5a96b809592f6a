/*
 * AES-256-ECB helpers for firmware files, reached through a single lazily created instance that
 * holds no data. CalFileOperatorCount, IsFirmware and GetFileSize support the file and buffer
 * operations. crypt_blocks serves both buffer block operations with the hex-text key, while the
 * string EncryptionData uses the hex-parse key and zero-pads its last block. Every operation
 * builds a fresh key schedule, so calls share no cipher state.
 */
#include "CmdEncryptionDecryption.h"

#include "aes_ecb_crypt.h"
#include "cipher_keys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

// Stays null until the first GetInstance call sets it.
CmdEncryptionDecryption* CmdEncryptionDecryption::pCmdDE = nullptr;

CmdEncryptionDecryption* CmdEncryptionDecryption::GetInstance()
{
    // A function-local static makes the first creation safe from any thread.
    static CmdEncryptionDecryption* const created = (pCmdDE = new CmdEncryptionDecryption);
    return created;
}

long CmdEncryptionDecryption::CalFileOperatorCount(long length)
{
    // Rounds up: 32 bytes give 2 blocks, 33 give 3, and 0 gives 0.
    return length % CIPHER_BLOCK == 0 ? length / CIPHER_BLOCK : length / CIPHER_BLOCK + 1;
}

bool CmdEncryptionDecryption::IsFirmware(const std::string& name)
{
    if (name.size() < 4)
        return false;
    // Compares the last four characters exactly, so "x.BIN" is not firmware.
    const std::string suffix = name.substr(name.size() - 4);
    return suffix == ".bin" || suffix == ".sfb";
}

long CmdEncryptionDecryption::GetFileSize(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

void CmdEncryptionDecryption::String2ByteHex(const std::string& text, unsigned char* out)
{
    // An odd final character is ignored. Each pair goes through strtoul, so "0aF" writes one byte,
    // 0x0a.
    for (size_t k = 0; k < text.size() / 2; ++k) {
        const char piece[3] = {text[2 * k], text[2 * k + 1], '\0'};
        out[k] = static_cast<unsigned char>(std::strtoul(piece, nullptr, 16) & 0xFF);
    }
}

void CmdEncryptionDecryption::String2ByteHexNew(const std::string& text, unsigned char* out)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // High nibble first: byte 0x3A becomes '3' then 'a'.
        out[2 * i] = static_cast<unsigned char>(digits[byte >> 4]);
        out[2 * i + 1] = static_cast<unsigned char>(digits[byte & 0x0F]);
    }
}

// Runs whole blocks through one key schedule. Each input block is copied
// before its result is written, so in and out may be the same buffer.
static int crypt_blocks(int mode, const char* in, int length, char* out)
{
    // A negative length is refused like 0: nothing would be done, and
    // reporting success for it would hide the caller's error.
    if (length <= 0 || in == nullptr || out == nullptr)
        return -1;
    unsigned char key[CIPHER_KEY_BYTES];
    cipher_hex_text_key(key);
    AesEcbSchedule schedule;
    if (schedule.prepare(mode, key, CIPHER_KEY_BITS) != 0)
        return -1;

    // length is known positive here, so at least one block is processed.
    const long count = CmdEncryptionDecryption::GetInstance()->CalFileOperatorCount(length);
    unsigned char block[CIPHER_BLOCK];
    unsigned char result[CIPHER_BLOCK];
    for (long k = 0; k < count; ++k) {
        std::memcpy(block, in + CIPHER_BLOCK * k, CIPHER_BLOCK);
        if (schedule.crypt(block, result) != 0)
            return -1;
        std::memcpy(out + CIPHER_BLOCK * k, result, CIPHER_BLOCK);
    }
    return 0;
}

int CmdEncryptionDecryption::DecryptionData(char* in, int length, char* out)
{
    return crypt_blocks(AES_ECB_DECRYPT, in, length, out);
}

int CmdEncryptionDecryption::EncryptionData(char* in, int length, char* out)
{
    return crypt_blocks(AES_ECB_ENCRYPT, in, length, out);
}

int CmdEncryptionDecryption::EncryptionData(std::string& data)
{
    unsigned char key[CIPHER_KEY_BYTES];
    cipher_hex_parse_key(key);
    AesEcbSchedule schedule;
    if (schedule.prepare(AES_ECB_ENCRYPT, key, CIPHER_KEY_BITS) != 0)
        return -1;

    const long count = CalFileOperatorCount(static_cast<long>(data.size()));
    // Output covers whole blocks, so 20 input bytes give 32 output bytes.
    std::string result(static_cast<size_t>(count) * CIPHER_BLOCK, '\0');
    for (long k = 0; k < count; ++k) {
        unsigned char block[CIPHER_BLOCK] = {0};
        const size_t offset = static_cast<size_t>(k) * CIPHER_BLOCK;
        // The last block takes only the remaining bytes; the rest stays zero from the initializer.
        std::memcpy(block, data.data() + offset, std::min<size_t>(CIPHER_BLOCK, data.size() - offset));
        if (schedule.crypt(block, reinterpret_cast<unsigned char*>(&result[offset])) != 0)
            return -1;
    }
    // data is replaced only after every block succeeded, so a failure leaves it unchanged.
    data.swap(result);
    return 0;
}
