/*
 * Generates a fresh Ed25519 key pair through OpenSSL's libcrypto when constructed, exports it as
 * PEM text through memory BIOs, and signs data with it in one shot. Each OpenSSL object is held by
 * a unique_ptr with a matching free functor, so every early return releases it. If key generation
 * fails, m_key stays null, isValid() is false, and every later call returns an empty QByteArray
 * rather than partial output. writeFile stores such texts, creating the target folder first.
 */
#include "signingkey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

struct KeyContextFree {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// BIO_get_mem_data only points into the BIO's own buffer, so the bytes must be copied out before
// the BIO is freed; an empty or failed BIO gives an empty array.
QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? QByteArray(data, int(length)) : QByteArray();
}

} // namespace

void SigningKey::KeyFree::operator()(evp_pkey_st* key) const
{
    EVP_PKEY_free(key);
}

SigningKey::SigningKey()
{
    // Ed25519 needs no parameter setup, so init followed by keygen is enough. If any step fails,
    // key is never adopted and m_key stays null.
    const std::unique_ptr<EVP_PKEY_CTX, KeyContextFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* key = nullptr;
    if (context && EVP_PKEY_keygen_init(context.get()) == 1 && EVP_PKEY_keygen(context.get(), &key) == 1)
        m_key.reset(key);
}

SigningKey::~SigningKey() = default;

QByteArray SigningKey::privatePem() const
{
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!m_key || !bio || PEM_write_bio_PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return QByteArray();
    return bioText(bio.get());
}

QByteArray SigningKey::publicPem() const
{
    const std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    if (!m_key || !bio || PEM_write_bio_PUBKEY(bio.get(), m_key.get()) != 1)
        return QByteArray();
    return bioText(bio.get());
}

QByteArray SigningKey::sign(const QByteArray& data) const
{
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signatures are always 64 bytes, so the buffer is sized up front; the length check
    // below rejects any other result.
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // Ed25519 signs in one shot with no separate digest, hence the null digest argument and a
    // single EVP_DigestSign instead of update and final calls.
    if (!m_key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
            != 1
        || length != 64)
        return QByteArray();
    return signature;
}

// Succeeds only when the folder exists or was made, the file opened, and every byte was written; a
// short write counts as failure. Truncate replaces any older content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}
