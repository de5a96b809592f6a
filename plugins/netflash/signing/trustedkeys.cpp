/*
 * Holds a list of Ed25519 public keys, read from PEM text or from a folder of PEM files, and
 * accepts a signature when any one of them verifies it over the data. addPem parses one key and
 * keeps it only when it is Ed25519. loadFolder passes each readable "*.pem" file, in name order,
 * through addPem. verifies tries the keys in the order they were added and stops at the first that
 * succeeds; unique_ptrs own the keys and free them with EVP_PKEY_free.
 */
#include "trustedkeys.h"

#include "opensslhandles.h"
#include "signaturefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

using opensslhandles::BioFree;
using opensslhandles::ContextFree;
using opensslhandles::kLargestKeyFile;
using opensslhandles::noPassphrase;

bool verifiesWith(EVP_PKEY* key, const QByteArray& data, const QByteArray& signature)
{
    // Each call gets a fresh context, freed on every return path, so keys can be tried one after
    // another with nothing left over from an earlier try.
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context)
        return false;
    // Ed25519 hashes the message itself: no digest is named.
    const bool good = EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            size_t(data.size()))
            == 1;
    // Empties OpenSSL's per-thread error queue so a failed check leaves no errors behind for later
    // OpenSSL calls on this thread.
    ERR_clear_error();
    return good;
}

} // namespace

void TrustedKeys::KeyFree::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

TrustedKeys::TrustedKeys() = default;
TrustedKeys::~TrustedKeys() = default;

bool TrustedKeys::addPem(const QByteArray& pem)
{
    // Empty or oversized text is refused before OpenSSL sees it.
    if (pem.isEmpty() || pem.size() > kLargestKeyFile)
        return false;
    const std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), pem.size()));
    if (!bio)
        return false;
    // PEM_read_bio_PUBKEY reads only a public-key block; text without one yields null.
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr));
    ERR_clear_error();
    // An RSA or EC key parses but is dropped here, so only Ed25519 keys reach m_keys.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    m_keys.push_back(std::move(key));
    return true;
}

int TrustedKeys::loadFolder(const QString& folder)
{
    int added = 0;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.pem")}, QDir::Files | QDir::Readable, QDir::Name)) {
        QFile file(info.filePath());
        if (info.size() > kLargestKeyFile || !file.open(QIODevice::ReadOnly)) {
            qWarning() << "firmware key file skipped, unreadable or too large:" << info.filePath();
            continue;
        }
        // Reads one byte beyond the limit, so a file that grew past the limit after the size check
        // fails the size test in addPem instead of being cut short.
        if (!addPem(file.read(kLargestKeyFile + 1))) {
            qWarning() << "firmware key file skipped, no Ed25519 public key:" << info.filePath();
            continue;
        }
        ++added;
    }
    return added;
}

bool TrustedKeys::verifies(const QByteArray& data, const QByteArray& signature) const
{
    // A signature of the wrong length is refused without trying any key; with no keys loaded,
    // every signature is refused.
    if (signature.size() != int(kSignatureBytes))
        return false;
    for (const auto& key : m_keys) {
        if (verifiesWith(key.get(), data, signature))
            return true;
    }
    return false;
}
