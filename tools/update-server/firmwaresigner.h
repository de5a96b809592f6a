#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class Catalogue;
struct evp_pkey_st;

// Signs firmware files with the server's Ed25519 private key (a PEM file),
// so that the plug-in can tell them from files someone else put on the way.
class FirmwareSigner
{
public:
    FirmwareSigner();
    ~FirmwareSigner();
    FirmwareSigner(const FirmwareSigner&) = delete;
    FirmwareSigner& operator=(const FirmwareSigner&) = delete;

    // Reads the private key; false with the reason when the file holds no
    // Ed25519 private key.
    bool load(const QString& pemPath, QString* error);
    // The 64-byte signature over `data`, empty when signing failed.
    QByteArray sign(const QByteArray& data) const;

private:
    struct KeyFree {
        void operator()(evp_pkey_st* key) const;
    };
    std::unique_ptr<evp_pkey_st, KeyFree> m_key;
};

// Signs every file of the catalogue, whose entries then offer their
// signature files; false with the reason when a file cannot be read or
// signed, or its name leaves no room for the signature file's.
bool signCatalogue(Catalogue& catalogue, const FirmwareSigner& signer, QString* error);
