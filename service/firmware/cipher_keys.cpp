#include "cipher_keys.h"

#include "CmdEncryptionDecryption.h"

#include <algorithm>
#include <cstring>
#include <vector>

std::string g_Key = "pkravotenmulqirsedbanotcvwx4097";
const char g_KeyRaw[32] = "pkravotenmulqirsedbanotcvwx4097";

void cipher_raw_key(unsigned char key[CIPHER_KEY_BYTES])
{
    std::memcpy(key, g_KeyRaw, CIPHER_KEY_BYTES);
}

// The key text may have any length: only what fits in the key is kept, the
// rest of the key stays zero.
void cipher_hex_parse_key(unsigned char key[CIPHER_KEY_BYTES])
{
    std::memset(key, 0, CIPHER_KEY_BYTES);
    const std::string text = g_Key;
    std::vector<unsigned char> bytes(text.size() / 2 + 1);
    CmdEncryptionDecryption::GetInstance()->String2ByteHex(text, bytes.data());
    std::memcpy(key, bytes.data(), std::min<size_t>(text.size() / 2, CIPHER_KEY_BYTES));
}

void cipher_hex_text_key(unsigned char key[CIPHER_KEY_BYTES])
{
    std::memset(key, 0, CIPHER_KEY_BYTES);
    const std::string text = g_Key;
    std::vector<unsigned char> hex(text.size() * 2 + 1);
    CmdEncryptionDecryption::GetInstance()->String2ByteHexNew(text, hex.data());
    std::memcpy(key, hex.data(), std::min<size_t>(text.size() * 2, CIPHER_KEY_BYTES));
}
