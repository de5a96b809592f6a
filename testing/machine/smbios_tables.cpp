#include "smbios_tables.h"

#include <QList>

namespace testing {

namespace {

void append16(QByteArray& out, quint16 value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void append32(QByteArray& out, quint32 value)
{
    append16(out, static_cast<quint16>(value & 0xFFFF));
    append16(out, static_cast<quint16>(value >> 16));
}

// A structure's string set: each string zero-terminated, then one more zero.
QByteArray stringSet(const QList<QByteArray>& strings)
{
    QByteArray out;
    for (const QByteArray& text : strings)
        out += text + '\0';
    return out + '\0';
}

QByteArray biosInformation(const SmbiosStrings& s)
{
    QByteArray out;
    out.append('\x00').append('\x12');               // type 0, formatted length 18
    append16(out, 0x0000);                           // handle
    out.append('\x01').append('\x02');               // vendor, version: strings 1, 2
    append16(out, 0xE800);                           // starting address segment
    out.append('\x03').append('\x00');               // release date: string 3; ROM size
    out.append(QByteArray("\x08\0\0\0\0\0\0\0", 8)); // characteristics: not supported
    return out + stringSet({s.biosVendor, s.biosVersion, s.biosDate});
}

QByteArray baseboardInformation(const SmbiosStrings& s)
{
    QByteArray out;
    out.append('\x02').append('\x08'); // type 2, formatted length 8
    append16(out, 0x0001);
    out.append('\x01').append('\x02').append('\x03').append('\x04');
    return out + stringSet({s.boardMaker, s.boardProduct, s.boardVersion, QByteArray("SN-0001")});
}

QByteArray endOfTable()
{
    QByteArray out;
    out.append('\x7F').append('\x04');
    append16(out, 0x0002);
    return out + QByteArray(2, '\0');
}

} // namespace

SmbiosTables buildSmbiosTables(const SmbiosStrings& strings)
{
    SmbiosTables tables;
    tables.table = biosInformation(strings) + baseboardInformation(strings) + endOfTable();
    QByteArray& ep = tables.entryPoint;
    ep = QByteArray("_SM3_", 5);
    ep.append('\0');                                 // checksum, set below
    ep.append('\x18');                               // entry point length 24
    ep.append('\x03').append('\x00').append('\x00'); // SMBIOS 3.0.0
    ep.append('\x01').append('\x00');                // entry point revision, reserved
    append32(ep, static_cast<quint32>(tables.table.size()));
    append32(ep, 0); // table address: unused with sysfs
    append32(ep, 0);
    unsigned char sum = 0;
    for (char c : ep)
        sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(c));
    ep[5] = static_cast<char>(-sum);
    return tables;
}

} // namespace testing
