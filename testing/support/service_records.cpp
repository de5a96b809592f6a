/*
 * Decodes getDiskinfo replies by fixed offsets. The header holds a 64-byte name, little-endian
 * 64-bit totals at 64 and 72, a count at 80 and a reserved word at 84. Each 80-byte record after
 * it repeats the name and the two totals.
 */
#include "service_records.h"

#include <QtEndian>

namespace testing {

namespace {

const int kHeaderSize = 88;
const int kRecordSize = 80;
const int kNameSize = 64;

} // namespace

QByteArray fieldText(const QByteArray& record, int offset, int width)
{
    const QByteArray field = record.mid(offset, width);
    const int end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

bool fieldIsZero(const QByteArray& record, int offset, int width)
{
    return record.mid(offset, width) == QByteArray(width, '\0');
}

DriveRecord decodeDriveRecord(const QByteArray& reply)
{
    DriveRecord drive;
    // A size of 88 + 80 × n is required: 248 bytes gives two records, while 250 gives valid false
    // with every field at its default.
    if (reply.size() < kHeaderSize || (reply.size() - kHeaderSize) % kRecordSize != 0)
        return drive;
    const uchar* bytes = reinterpret_cast<const uchar*>(reply.constData());
    drive.valid = true;
    drive.devname = fieldText(reply, 0, kNameSize);
    // Each name field counts as terminated only when its last byte is zero; the same check runs
    // for every record.
    drive.nameFieldsTerminated = reply.at(kNameSize - 1) == '\0';
    drive.total = qFromLittleEndian<quint64>(bytes + 64);
    drive.available = qFromLittleEndian<quint64>(bytes + 72);
    drive.count = qFromLittleEndian<qint32>(bytes + 80);
    drive.reserved = qFromLittleEndian<quint32>(bytes + 84);
    for (int at = kHeaderSize; at < reply.size(); at += kRecordSize) {
        PartitionRecord record;
        record.name = fieldText(reply, at, kNameSize);
        record.total = qFromLittleEndian<quint64>(bytes + at + 64);
        record.available = qFromLittleEndian<quint64>(bytes + at + 72);
        // records keeps every 80-byte slot, filled or not, and count is stored as read without
        // being compared with records.size().
        record.allZero = fieldIsZero(reply, at, kRecordSize);
        drive.nameFieldsTerminated = drive.nameFieldsTerminated && reply.at(at + kNameSize - 1) == '\0';
        drive.records << record;
    }
    return drive;
}

} // namespace testing
