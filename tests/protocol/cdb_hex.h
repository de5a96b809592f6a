#ifndef TST_PROTOCOL_CDB_HEX_H
#define TST_PROTOCOL_CDB_HEX_H

#include <QByteArray>

// Command-block bytes as upper-case hex pairs separated by blanks
// ("85 08 0E ..."), the form in which the tests write expected blocks.
inline QByteArray cdb_hex(const void* bytes, int len)
{
    return QByteArray(static_cast<const char*>(bytes), len).toHex(' ').toUpper();
}

#endif
