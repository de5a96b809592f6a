#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

struct evp_pkey_st;

// The public keys whose signatures make a firmware acceptable: Ed25519 keys,
// one PEM file ("*.pem") each, read from one folder. A file without an
// Ed25519 public key is logged and skipped; it never hides the other keys.
class TrustedKeys
{
public:
    TrustedKeys();
    ~TrustedKeys();
    TrustedKeys(const TrustedKeys&) = delete;
    TrustedKeys& operator=(const TrustedKeys&) = delete;

    // Adds the key of one PEM text; false when it holds no Ed25519 public key.
    bool addPem(const QByteArray& pem);
    // Adds the keys of the folder's PEM files; answers how many were added.
    int loadFolder(const QString& folder);
    int size() const { return int(m_keys.size()); }

    // True when one of the keys verifies `signature` over `data`.
    bool verifies(const QByteArray& data, const QByteArray& signature) const;

private:
    struct KeyFree {
        void operator()(evp_pkey_st* key) const;
    };
    std::vector<std::unique_ptr<evp_pkey_st, KeyFree>> m_keys;
};
