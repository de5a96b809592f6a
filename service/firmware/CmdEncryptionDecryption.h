#pragma once

#include <string>

// The key text all firmware cipher keys are derived from.
extern std::string g_Key;
// The same text as a fixed 32-byte array: 31 characters and a zero byte.
extern const char g_KeyRaw[32];

// AES-256-ECB cipher of firmware files. Three generations of operations
// differ in how the 32 key bytes are formed:
//  - raw key (the Old pair): g_KeyRaw itself;
//  - hex-parse key (string and file operations): String2ByteHex of g_Key;
//  - hex-text key (block operations on buffers): String2ByteHexNew of g_Key.
// Every operation derives its key when it starts. Results: 0 success, -1 failure.
class CmdEncryptionDecryption
{
public:
    static CmdEncryptionDecryption* GetInstance();

    // Number of 16-byte blocks covering length bytes.
    long CalFileOperatorCount(long length);
    // True when the name ends in ".bin" or ".sfb" (case-sensitive).
    bool IsFirmware(const std::string& name);
    // Size from the file's status record, -1 when it cannot be read.
    long GetFileSize(const std::string& path);

    // Two-character pieces of text parsed as hex: writes length / 2 bytes.
    void String2ByteHex(const std::string& text, unsigned char* out);
    // Lowercase hex text of every byte of text: writes 2 * length bytes.
    void String2ByteHexNew(const std::string& text, unsigned char* out);

    // Block operations: ceil(length / 16) whole blocks are read from in and
    // written to out, which may be the same buffer. length must be positive.
    int DecryptionData(char* in, int length, char* out);
    int EncryptionData(char* in, int length, char* out);

    // Enciphers data in place; a final partial block is zero-filled first.
    int EncryptionData(std::string& data);

    // Allocates *out (block count * 16 bytes, freed by the caller with delete[]).
    int EncryptionDataOld(char* in, int length, char** out, int& outLength);
    // Block k of the text goes to out + 16 * k; outLength counts the text bytes.
    int DecryptionDataOld(char* in, int length, char* out, int& outLength);

    // Firmware files (IsFirmware) keep their first 1024 bytes in plain.
    int EncryptionFile(const std::string& path, std::string& out);
    // Allocates *out (file size + 1 bytes, freed by the caller with delete[]).
    int DecryptionFile(const std::string& path, int& outLength, char** out);

    static CmdEncryptionDecryption* pCmdDE;

private:
    CmdEncryptionDecryption() = default;
};
