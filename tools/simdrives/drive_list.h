#pragma once

#include <QList>
#include <QString>

// One line of a drive list: "sda = healthy.drive".
struct DriveEntry {
    QString name;        // sda .. sdp
    QString description; // path of the drive description, absolute
};

// Reads "name = path" lines; blank lines and lines starting with '#' are
// skipped, relative paths are taken from the list file's folder. On failure
// *error names the line and the fault, and *out is left alone.
bool readDriveList(const QString& path, QList<DriveEntry>* out, QString* error);
