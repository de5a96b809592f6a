// Deciphers the same image body with DecryptionData and with OpenSSL's
// AES-256-ECB (EVP, no padding) under the same key, checks that both give
// the same bytes, and prints the time of each and the ratio
// openssl_time / decryption_data_time (1.0 would mean equal speed).
#include "CmdEncryptionDecryption.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The block operations' key: the first 32 characters of the key text's hex.
std::vector<unsigned char> hex_text_key()
{
    // The buffer is sized for two hex characters per key character; resize keeps the first 32
    // bytes, the AES-256 key length, or pads a shorter result with zeros.
    std::vector<unsigned char> hex(g_Key.size() * 2);
    CmdEncryptionDecryption::GetInstance()->String2ByteHexNew(g_Key, hex.data());
    hex.resize(32, 0);
    return hex;
}

bool openssl_decipher(const std::vector<unsigned char>& key, const unsigned char* in, int length, unsigned char* out)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    int tail = 0;
    // The chain stops at the first failing step. Padding is off, so the length must be a multiple
    // of the 16-byte block, and n + tail == length confirms every byte was written.
    const bool ok = ctx != nullptr && EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && EVP_DecryptUpdate(ctx, out, &n, in, length) == 1
        && EVP_DecryptFinal_ex(ctx, out + n, &tail) == 1 && n + tail == length;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

double best_of(int rounds, const std::function<bool()>& run)
{
    // Keeps the fastest round, which suffers least from other load. A failing round returns -1 at
    // once, so any negative result means failure.
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        if (!run())
            return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const long mib = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 64;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (mib <= 0 || mib > 1024 || rounds <= 0) {
        std::fprintf(stderr, "usage: morvik-bench-cipher [MiB (1-1024, default 64)] [rounds (default 3)]\n");
        return 1;
    }
    // The cap of 1024 keeps mib << 20 within int, because 1024 MiB is 2^30 bytes.
    const int length = int(mib << 20);
    std::vector<unsigned char> body(length);
    // A fixed seed gives the same body in every run, so results from different runs can be
    // compared.
    std::mt19937 random(20240611);
    for (auto& byte : body)
        byte = static_cast<unsigned char>(random());

    std::vector<unsigned char> ours(length);
    std::vector<unsigned char> theirs(length);
    const auto key = hex_text_key();
    auto* cipher = CmdEncryptionDecryption::GetInstance();
    const double tOurs = best_of(rounds, [&] {
        return cipher->DecryptionData(reinterpret_cast<char*>(body.data()), length,
                                      reinterpret_cast<char*>(ours.data()))
            == 0;
    });
    const double tTheirs = best_of(rounds, [&] { return openssl_decipher(key, body.data(), length, theirs.data()); });
    if (tOurs < 0 || tTheirs < 0) {
        std::fprintf(stderr, "deciphering failed\n");
        return 2;
    }
    if (ours != theirs) {
        std::fprintf(stderr, "DecryptionData and OpenSSL disagree\n");
        return 3;
    }
    std::printf("body:            %ld MiB, best of %d rounds\n", mib, rounds);
    std::printf("DecryptionData:  %.3f s  (%.1f MiB/s)\n", tOurs, mib / tOurs);
    std::printf("OpenSSL EVP:     %.3f s  (%.1f MiB/s)\n", tTheirs, mib / tTheirs);
    // Above 1.0 DecryptionData is the faster one: 0.60 s for OpenSSL over 0.30 s for
    // DecryptionData gives 2.000.
    std::printf("ratio:           %.3f\n", tTheirs / tOurs);
    return 0;
}
