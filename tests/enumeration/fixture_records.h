#ifndef ENUMERATION_FIXTURE_RECORDS_H
#define ENUMERATION_FIXTURE_RECORDS_H

#include <QByteArray>
#include <QString>
#include <QVector>

// The getDiskinfo reply taken apart, read byte by byte from its layout.
struct PartitionRecord {
    QByteArray name;     // up to the first zero of the 64-byte field
    quint64 total = 0;
    quint64 available = 0;
    bool allZero = false;
};

struct DriveRecord {
    bool valid = false;  // 88 + 80 * n bytes
    QByteArray devname;
    quint64 total = 0;
    quint64 available = 0;
    qint32 count = 0;
    quint32 reserved = 0;
    bool nameFieldsTerminated = true; // every text field ends in a zero
    QVector<PartitionRecord> records;
};

DriveRecord decode_drive_record(const QByteArray &reply);

// Text of a zero-padded field: its bytes up to the first zero.
QByteArray field_text(const QByteArray &record, int offset, int width);
bool field_is_zero(const QByteArray &record, int offset, int width);

#endif
