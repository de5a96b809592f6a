/*
 * Takes the getDiskinfo reply apart: an 88-byte header (64-byte name, two little-endian 64-bit
 * sizes, a 32-bit count and a 32-bit reserved word) followed by 80-byte partition records (64-byte
 * name and two 64-bit sizes).
 */
#include "fixture_records.h"

#include <QtEndian>

QByteArray field_text(const QByteArray &record, int offset, int width)
{
    const QByteArray field = record.mid(offset, width);
    const int end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

bool field_is_zero(const QByteArray &record, int offset, int width)
{
    return record.mid(offset, width) == QByteArray(width, '\0');
}

DriveRecord decode_drive_record(const QByteArray &reply)
{
    DriveRecord drive;
    // Other lengths leave valid false: 328 bytes (88 + 3 * 80) gives three records, 300 is
    // refused.
    if (reply.size() < 88 || (reply.size() - 88) % 80 != 0)
        return drive;
    const uchar *bytes = reinterpret_cast<const uchar *>(reply.constData());
    drive.valid = true;
    drive.devname = field_text(reply, 0, 64);
    // Byte 63 is the name field's last; zero there means the text ended inside the field.
    drive.nameFieldsTerminated = reply.at(63) == '\0';
    drive.total = qFromLittleEndian<quint64>(bytes + 64);
    drive.available = qFromLittleEndian<quint64>(bytes + 72);
    drive.count = qFromLittleEndian<qint32>(bytes + 80);
    drive.reserved = qFromLittleEndian<quint32>(bytes + 84);
    for (int at = 88; at < reply.size(); at += 80) {
        PartitionRecord record;
        record.name = field_text(reply, at, 64);
        record.total = qFromLittleEndian<quint64>(bytes + at + 64);
        record.available = qFromLittleEndian<quint64>(bytes + at + 72);
        // Marks unused slots, whose 80 bytes are all zero.
        record.allZero = field_is_zero(reply, at, 80);
        drive.nameFieldsTerminated = drive.nameFieldsTerminated && reply.at(at + 63) == '\0';
        drive.records << record;
    }
    return drive;
}
