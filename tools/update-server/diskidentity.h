#pragma once

#include <QString>

// What the server reads from the 512-byte IDENTIFY data of an inquiry: the
// ATA strings with their bytes put in order and trailing blanks removed.
struct DiskIdentity {
    QString model;         // words 27-46
    QString serial;        // words 10-19
    QString firmware;      // words 23-26
    QString productMarker; // bytes 480-493, as stored
};

DiskIdentity decodeIdentify(const unsigned char* identify);
