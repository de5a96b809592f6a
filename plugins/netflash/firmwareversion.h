#pragma once

#include <QByteArray>
#include <QString>

// The firmware revision in IDENTIFY data: the 8 bytes at offset 46 (words 23
// to 26) with the two bytes of each word swapped, cut at the first zero
// byte; trailing blanks stay. False when the data is too short to hold it.
bool firmwareVersionFromIdentify(const QByteArray& identify, QString* version);

// The file name part of a firmware name from the server: everything after
// its last "/" (all of it when it has none). Empty when that part is not a
// usable file name ("", "." or "..").
QString firmwareFileName(const QByteArray& serverName);

// Whether the plug-in applies to a disk with this product marker: it names
// one of the supported product variants.
bool supportedProduct(const QString& productMarker);
