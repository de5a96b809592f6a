#pragma once

#include <QByteArray>
#include <QString>

class TrustedKeys;
struct FirmwareTrust;

// What a firmware's signature says about it.
enum class SignatureVerdict {
    Valid,        // one of the trusted keys verifies it
    Missing,      // the server has no signature for the firmware
    Mismatch,     // a signature that no trusted key verifies, or not 64 bytes long
    NoTrustedKey, // there is no trusted key to verify it with
};

SignatureVerdict checkSignature(const TrustedKeys& keys, const QByteArray& firmware, const QByteArray& signature);

const char* verdictName(SignatureVerdict verdict);

// 0 when a firmware with this verdict may be handed on, from the server at
// `serverHost`; otherwise NETFLASH_SIGNATURE_INVALID (result_codes.h). Only
// a missing signature is forgiven, and only from the server the trust names;
// each time it is, a warning says so in the log.
int acceptFirmware(SignatureVerdict verdict, const FirmwareTrust& trust, const QString& serverHost);
