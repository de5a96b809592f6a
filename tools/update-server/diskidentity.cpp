#include "diskidentity.h"

#include <QByteArray>

#include <utility>

namespace {

// `length` bytes from `offset`, cut at the first zero byte, blanks removed at
// both ends; swapped holds ATA strings (two characters per word, high first).
QString ataText(const unsigned char* identify, int offset, int length, bool swapped)
{
    QByteArray text(reinterpret_cast<const char*>(identify) + offset, length);
    if (swapped) {
        char* bytes = text.data();
        for (int i = 0; i + 1 < length; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    return QString::fromLatin1(text).trimmed();
}

} // namespace

DiskIdentity decodeIdentify(const unsigned char* identify)
{
    DiskIdentity disk;
    disk.serial = ataText(identify, 20, 20, true);
    disk.firmware = ataText(identify, 46, 8, true);
    disk.model = ataText(identify, 54, 40, true);
    disk.productMarker = ataText(identify, 480, 14, false);
    return disk;
}
