#pragma once

#include <QByteArray>
#include <QVector>

namespace testing {

// One partition record of a getDiskinfo reply (80 bytes).
struct PartitionRecord {
    QByteArray name; // up to the first zero of the 64-byte field
    quint64 total = 0;
    quint64 available = 0;
    bool allZero = false;
};

// The getDiskinfo reply taken apart, read byte by byte from its layout: an
// 88-byte header (device name, total and available bytes, the count of
// filled records, a reserved word), then one record per partition.
struct DriveRecord {
    bool valid = false; // 88 + 80 * n bytes
    QByteArray devname;
    quint64 total = 0;
    quint64 available = 0;
    qint32 count = 0;
    quint32 reserved = 0;
    bool nameFieldsTerminated = true; // every text field ends in a zero
    QVector<PartitionRecord> records;
};

DriveRecord decodeDriveRecord(const QByteArray& reply);

// Text of a zero-padded field of a record (getDiskinfo's, getSysteminfo's):
// its bytes up to the first zero.
QByteArray fieldText(const QByteArray& record, int offset, int width);
bool fieldIsZero(const QByteArray& record, int offset, int width);

} // namespace testing
