/*
 * Adds a signature check to the firmware download. getSignedUpdateFW downloads the firmware
 * through GetUpdateFW, then fetches its ".sig" file of the same offer with downloadSignature,
 * verifies it against the key folder and lets acceptFirmware decide. The length is held in a
 * local, and *length stays 0 until the firmware is accepted; a failed or refused check zeroes the
 * downloaded bytes in `out`.
 */
#include "signeddownload.h"

#include "firmwaretrust.h"
#include "netmessages.h"
#include "neterrors.h"
#include "signaturecheck.h"
#include "signaturefile.h"
#include "tcpsendrecvdata.h"
#include "trustedkeys.h"

#include <QDebug>

#include <cstring>
#include <string>

int downloadSignature(TcpSendRecvData& net, const QByteArray& firmwareName, short echo, QByteArray* signature)
{
    signature->clear();
    const std::string name = signatureFileName(firmwareName.toStdString());
    // A firmware name too long for a signature file name leaves the signature empty, which
    // checkSignature judges Missing.
    if (name.empty()) {
        qWarning() << "no signature file name for the firmware" << firmwareName;
        return NET_SUCCESS;
    }
    // One byte more than the field keeps a terminating zero after a name that fills the field.
    char field[kFirmwareNameSize + 1] = {};
    std::memcpy(field, name.data(), name.size());
    char bytes[kSignatureBytes] = {};
    // Progress follows the firmware's chunks; its 64-byte signature is no
    // part of it.
    net.setChunkProgress(nullptr);
    const int rc = net.SendDealDownloadFw(field, int(kSignatureBytes), echo, bytes);
    // A refused chunk means no signature; success with an empty signature lets the verdict be
    // Missing.
    if (rc == NET_CHUNK_REFUSED) {
        qWarning() << "the update server has no signature" << name.c_str();
        return NET_SUCCESS;
    }
    if (rc != NET_SUCCESS)
        return rc;
    *signature = QByteArray(bytes, int(kSignatureBytes));
    return NET_SUCCESS;
}

int getSignedUpdateFW(TcpSendRecvData& net, char* devName, char* out, int capacity, char* name, int* length)
{
    return getSignedUpdateFW(net, readFirmwareTrust(), devName, out, capacity, name, length);
}

int getSignedUpdateFW(TcpSendRecvData& net, const FirmwareTrust& trust, char* devName, char* out, int capacity,
                      char* name, int* length)
{
    short echo = 0;
    int rc = net.GetUpdateFW(devName, out, capacity, name, length, &echo);
    // Without downloaded firmware there is no signature to fetch.
    if (rc != NET_SUCCESS || *length < 1)
        return rc;
    const int downloaded = *length;
    *length = 0;
    // The name is bounded by the field size, since it need not end with a zero.
    const QByteArray firmwareName(name, int(strnlen(name, kFirmwareNameSize)));
    QByteArray signature;
    rc = downloadSignature(net, firmwareName, echo, &signature);
    if (rc != NET_SUCCESS) {
        qWarning() << "signature download failed:" << rc;
        std::memset(out, 0, size_t(downloaded));
        return rc;
    }
    TrustedKeys keys;
    // Keys are loaded on each call, so a change to the folder applies to the next download.
    keys.loadFolder(trust.keyFolder);
    // fromRawData wraps `out` without copying, so `out` must stay unchanged until the check is
    // done.
    const SignatureVerdict verdict = checkSignature(keys, QByteArray::fromRawData(out, downloaded), signature);
    // The host compared is the configured address this TcpSendRecvData connects to.
    rc = acceptFirmware(verdict, trust, net.address().host);
    if (rc != NET_SUCCESS) {
        std::memset(out, 0, size_t(downloaded));
        return rc;
    }
    qInfo() << "firmware" << firmwareName << "signature:" << verdictName(verdict) << "with" << keys.size()
            << "trusted keys";
    *length = downloaded;
    return NET_SUCCESS;
}
