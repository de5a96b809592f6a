#pragma once

#include <QByteArray>

// How long to wait for the service's answer to securityErase on a drive
// whose IDENTIFY sector is identify (empty when it could not be read): the
// administrator's authorization (adminWaitMs), the service's IDENTIFY and
// ERASE PREPARE before the erase and its IDENTIFY after it, and the ERASE
// UNIT timeout that the service takes from the same sector. At most the
// longest reply timeout a call can have.
int securityEraseReplyTimeoutMs(const QByteArray& identify, int adminWaitMs);
