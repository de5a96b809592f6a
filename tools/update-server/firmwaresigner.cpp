/*
 * Loads an Ed25519 private key from a PEM file and signs byte arrays with it. signCatalogue reads
 * each catalogue entry's file, signs it, and stores the result through Catalogue::setSignature,
 * which gives it to every entry naming that file. sign returns only an empty array until a load
 * has succeeded.
 */
#include "firmwaresigner.h"

#include "catalogue.h"
#include "opensslhandles.h"
#include "signaturefile.h"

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

} // namespace

void FirmwareSigner::KeyFree::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

FirmwareSigner::FirmwareSigner() = default;
FirmwareSigner::~FirmwareSigner() = default;

bool FirmwareSigner::load(const QString& pemPath, QString* error)
{
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(pemPath, file.errorString());
        return false;
    }
    // Reading one byte past kLargestKeyFile catches a larger file. That leaves bio, and then key,
    // null, so the load fails with the 'no Ed25519 private key' message.
    const QByteArray pem = file.read(kLargestKeyFile + 1);
    const std::unique_ptr<BIO, BioFree> bio(pem.size() <= kLargestKeyFile ? BIO_new_mem_buf(pem.constData(), pem.size())
                                                                          : nullptr);
    std::unique_ptr<EVP_PKEY, KeyFree> key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr)
                                               : nullptr);
    // Empties OpenSSL's error queue whether or not parsing failed, so its entries do not surface
    // in later OpenSSL calls.
    ERR_clear_error();
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("%1: no Ed25519 private key in PEM form").arg(pemPath);
        return false;
    }
    // m_key changes only on success, so a failed load keeps any key loaded before.
    m_key = std::move(key);
    return true;
}

QByteArray FirmwareSigner::sign(const QByteArray& data) const
{
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // With no key loaded, or no context made, the result is empty, which signCatalogue reads as
    // failure.
    if (!m_key || !context)
        return QByteArray();
    QByteArray signature(int(kSignatureBytes), '\0');
    size_t length = size_t(signature.size());
    // Ed25519 hashes the message itself: no digest is named.
    const bool signed_ = EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) == 1
        && EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
            == 1;
    ERR_clear_error();
    // Any failed step, or a signature whose length is not kSignatureBytes, gives an empty array.
    if (!signed_ || length != kSignatureBytes)
        return QByteArray();
    return signature;
}

bool signCatalogue(Catalogue& catalogue, const FirmwareSigner& signer, QString* error)
{
    for (int i = 0; i < catalogue.entries().size(); ++i) {
        const FirmwareEntry& entry = catalogue.entries().at(i);
        // Checked first, so a name that leaves no room for its signature file stops the run before
        // that file is read.
        if (signatureFileName(entry.file.toStdString()).empty()) {
            *error = QStringLiteral("[%1]: the name %2 leaves no room for its signature file's")
                         .arg(entry.section, entry.file);
            return false;
        }
        QFile file(entry.path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("[%1]: %2: %3").arg(entry.section, entry.path, file.errorString());
            return false;
        }
        // The catalogue checked the size; a file that grew since is no
        // longer the one it offers.
        const QByteArray data = file.read(entry.size + 1);
        // Reading size + 1 bytes shows a file that grew, and a file that shrank reads short. Both
        // give a size mismatch and so an empty signature.
        const QByteArray signature = data.size() == entry.size ? signer.sign(data) : QByteArray();
        if (signature.isEmpty()) {
            *error = QStringLiteral("[%1]: %2 cannot be signed").arg(entry.section, entry.path);
            return false;
        }
        // If a later entry fails, the entries signed so far keep their signatures.
        catalogue.setSignature(i, signature);
    }
    return true;
}
