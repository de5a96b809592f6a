#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct evp_pkey_st;

// An Ed25519 key pair made afresh for a test, its PEM texts, and signatures
// made with it through libcrypto (independently of the update server).
class SigningKey
{
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool isValid() const { return m_key != nullptr; }
    QByteArray privatePem() const;
    QByteArray publicPem() const;
    // The 64-byte signature over `data`, empty when signing failed.
    QByteArray sign(const QByteArray& data) const;

private:
    struct KeyFree {
        void operator()(evp_pkey_st* key) const;
    };
    std::unique_ptr<evp_pkey_st, KeyFree> m_key;
};

// Writes `bytes` to `path`, creating its folder.
bool writeFile(const QString& path, const QByteArray& bytes);
