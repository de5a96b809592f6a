#pragma once

#include "protocol_interface.h"

#include <QByteArray>

#define ATA_SECURITY_SET_PASSWORD 0xF1
#define ATA_SECURITY_ERASE_PREPARE 0xF3
#define ATA_SECURITY_ERASE_UNIT 0xF4
#define ATA_SECURITY_PASSWORD_BYTES 32

// The 512-byte data block of SET PASSWORD and ERASE UNIT: control word 0
// (user password, high level, normal erase) and the password's UTF-8 bytes,
// zero-padded to 32. Empty when the password does not fit the field.
QByteArray ata_security_block(const QByteArray& password_utf8);

// Sends one ATA security command in the 48-bit pass-through form. A null
// block means a command without data.
int ata_security_command(PPROTOCOL_FUNC_S protocol, int handle, unsigned char command, QByteArray* block,
                         uint32_t count, uint32_t timeout);

// Bit 1 of IDENTIFY word 128: security enabled.
bool ata_security_enabled(const QByteArray& identify);
