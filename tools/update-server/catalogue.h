#pragma once

#include "diskidentity.h"

#include <QList>
#include <QString>
#include <QStringList>

// One firmware file the server offers, with the disks it is meant for.
struct FirmwareEntry {
    QString section;              // the entry's name in the catalogue
    QString file;                 // file name inside the catalogue directory
    QString path;                 // absolute path of that file
    QString version;              // version text sent to the client
    QString productMarker;        // text the disk's product marker must contain
    QString modelPattern;         // wildcard pattern of the model number
    QStringList firmwarePatterns; // wildcard patterns of the revisions it replaces
    qint64 size = 0;
    quint16 echo = 0;     // echo word of this file, never 0
    QByteArray signature; // of the file, when the server signs; served as "<file>.sig"
};

// The firmware catalogue of a directory, read from its file "catalogue.conf":
//
//   [R420E VT1.3.0]
//   file = R420E_VT130.sfb
//   version = VT1.3.0
//   product_marker = R420E
//   model = VELTA SSD *
//   firmware = VT1.2.* VT1.1.*
//
// "file" and "version" are required; the other keys are conditions on the
// disk's IDENTIFY data, and an entry applies to a disk when every condition
// it has holds: the product marker contains the text (case-sensitive), the
// model number matches the pattern, the firmware revision matches one of the
// patterns. A disk is offered the newest applying version that is newer than
// its own firmware revision (the first entry in the file on a tie).
class Catalogue
{
public:
    static const char* fileName();

    bool load(const QString& directory, QString* error);
    const QList<FirmwareEntry>& entries() const { return m_entries; }
    // The firmware to offer to the disk, or null when it has nothing newer.
    const FirmwareEntry* select(const DiskIdentity& disk) const;
    // The entry whose file has this name, or null.
    const FirmwareEntry* byName(const QString& file) const;
    // The signed entry whose signature file has this name, or null.
    const FirmwareEntry* bySignatureName(const QString& name) const;
    void setSignature(int index, const QByteArray& signature);

private:
    bool parse(const QString& directory, const QByteArray& text, QString* error);
    bool finishEntry(const QString& directory, FirmwareEntry* entry, QString* error);

    QList<FirmwareEntry> m_entries;
};

bool entryApplies(const FirmwareEntry& entry, const DiskIdentity& disk);
