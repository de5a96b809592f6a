/*
 * Turns a firmware and its signature into a verdict, names verdicts for the log, and decides from
 * the verdict, the trust and the server host whether the firmware may be kept.
 */
#include "signaturecheck.h"

#include "firmwaretrust.h"
#include "result_codes.h"
#include "signaturefile.h"
#include "trustedkeys.h"

#include <QDebug>

SignatureVerdict checkSignature(const TrustedKeys& keys, const QByteArray& firmware, const QByteArray& signature)
{
    // An absent signature is judged before the keys, so it stays Missing even with no key
    // installed, the one verdict acceptFirmware can forgive.
    if (signature.isEmpty())
        return SignatureVerdict::Missing;
    if (keys.size() == 0)
        return SignatureVerdict::NoTrustedKey;
    // A signature of the wrong length, or an empty firmware, is a Mismatch without asking the
    // keys.
    if (signature.size() != int(kSignatureBytes) || firmware.isEmpty())
        return SignatureVerdict::Mismatch;
    return keys.verifies(firmware, signature) ? SignatureVerdict::Valid : SignatureVerdict::Mismatch;
}

const char* verdictName(SignatureVerdict verdict)
{
    switch (verdict) {
    case SignatureVerdict::Valid:
        return "valid";
    case SignatureVerdict::Missing:
        return "missing";
    case SignatureVerdict::Mismatch:
        return "not made by a trusted key";
    case SignatureVerdict::NoTrustedKey:
        return "no trusted key installed";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

int acceptFirmware(SignatureVerdict verdict, const FirmwareTrust& trust, const QString& serverHost)
{
    if (verdict == SignatureVerdict::Valid)
        return 0;
    // Only Missing is forgiven, and only when the configured name equals the host, ignoring case:
    // "Updates.local" matches "updates.local", but NoTrustedKey is refused even then.
    if (verdict == SignatureVerdict::Missing && !trust.unsignedServer.isEmpty()
        && trust.unsignedServer.compare(serverHost, Qt::CaseInsensitive) == 0) {
        qWarning() << "accepting UNSIGNED firmware from" << serverHost
                   << "as [NetFlash] AllowUnsignedFrom of the configuration allows";
        return 0;
    }
    qWarning() << "firmware refused, its signature:" << verdictName(verdict) << "server:" << serverHost;
    return NETFLASH_SIGNATURE_INVALID;
}
