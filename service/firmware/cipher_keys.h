#pragma once

// Key bytes of the three key forms of CmdEncryptionDecryption, each a zeroed
// 32-byte buffer filled as its form prescribes.
constexpr unsigned int CIPHER_KEY_BYTES = 32;
constexpr unsigned int CIPHER_KEY_BITS = 256;
constexpr int CIPHER_BLOCK = 16;

void cipher_raw_key(unsigned char key[CIPHER_KEY_BYTES]);
void cipher_hex_parse_key(unsigned char key[CIPHER_KEY_BYTES]);
void cipher_hex_text_key(unsigned char key[CIPHER_KEY_BYTES]);
