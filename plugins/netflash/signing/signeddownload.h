#pragma once

#include <QByteArray>

class TcpSendRecvData;
struct FirmwareTrust;

// The firmware download of TcpSendRecvData::GetUpdateFW followed by that of
// the firmware's signature file of the same offer; the firmware is kept
// only when acceptFirmware (signaturecheck.h) accepts its signature, checked
// against the keys of the trust's folder as they are at that moment. Results
// as GetUpdateFW's, and NETFLASH_SIGNATURE_INVALID (result_codes.h) for a
// firmware refused; on any failure *length is 0 and `out` holds no firmware.
// The first form reads the trust from the program's configuration.
int getSignedUpdateFW(TcpSendRecvData& net, char* devName, char* out, int capacity, char* name, int* length);
int getSignedUpdateFW(TcpSendRecvData& net, const FirmwareTrust& trust, char* devName, char* out, int capacity,
                      char* name, int* length);

// Downloads the signature file of the firmware `firmwareName` with the
// offer's echo word into *signature: 0 with its 64 bytes, 0 with nothing when
// the server has no signature for it (it refuses the chunk), or the code of
// neterrors.h of a failed exchange.
int downloadSignature(TcpSendRecvData& net, const QByteArray& firmwareName, short echo, QByteArray* signature);
