#pragma once

#include <QByteArray>

// The 512-byte IDENTIFY data of a disk with these strings, laid out the way a
// drive does: ATA strings two characters per word, high byte first, padded
// with blanks; the product marker stored as it is at byte 480.
inline QByteArray identifyBytes(const QByteArray& model, const QByteArray& serial, const QByteArray& firmware,
                                const QByteArray& marker)
{
    QByteArray sector(512, '\0');
    auto put = [&sector](int offset, int length, const QByteArray& text) {
        QByteArray padded = text.left(length);
        padded.append(QByteArray(length - padded.size(), ' '));
        for (int i = 0; i < length; i += 2) {
            sector[offset + i] = padded[i + 1];
            sector[offset + i + 1] = padded[i];
        }
    };
    put(20, 20, serial);
    put(46, 8, firmware);
    put(54, 40, model);
    sector.replace(480, qMin(marker.size(), 14), marker.left(14));
    return sector;
}
