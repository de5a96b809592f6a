#pragma once

// Small pieces both ends of the signed download use with OpenSSL's libcrypto:
// owners that free its objects, and the limits of reading a PEM key file.
// Header only; its users link libcrypto themselves.

#include <QtGlobal>

#include <openssl/bio.h>
#include <openssl/evp.h>

namespace opensslhandles {

// A PEM key of Ed25519 has about a hundred bytes; a file far larger is no key.
const qint64 kLargestKeyFile = 16 * 1024;

// OpenSSL's own callback would ask on the terminal for the passphrase of an
// encrypted key; none is given, so such a key is refused at once.
inline int noPassphrase(char*, int, int, void*)
{
    return 0;
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace opensslhandles
