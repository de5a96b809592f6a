#pragma once

// Helpers shared by the firmware tests: images from the image builder,
// little-endian patching at literal offsets, files in a temporary folder,
// and OpenSSL's command line as an independent AES implementation.

#include "FwImageBuilder.h"
#include "bytes.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fwtest {

inline QByteArray pattern(int size, quint32 seed = 1)
{
    QByteArray bytes(size, '\0');
    quint32 x = seed * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = char(x >> 23);
    }
    return bytes;
}

inline QByteArray buildImage(const QByteArray& payload, const FwImageOptions& options = FwImageOptions())
{
    std::vector<unsigned char> in(payload.begin(), payload.end());
    std::vector<unsigned char> image;
    std::string error;
    if (build_fw_image(in, options, image, error) != 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size()));
}

inline quint32 le32(const QByteArray& b, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + offset);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

inline quint16 le16(const QByteArray& b, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + offset);
    return quint16(p[0] | p[1] << 8);
}

inline void putLe32(QByteArray& b, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char(value >> (8 * i));
}

// Sum of the little-endian words from start to the end, as the image's
// checksum is defined; computed here without the project's helpers.
inline quint32 wordSum(const QByteArray& image, int start)
{
    quint32 sum = 0;
    for (int i = start; i + 4 <= image.size(); i += 4)
        sum += le32(image, i);
    return sum;
}

// The path of the new file, or empty when it could not be written whole.
inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    return testing::writeFile(path, bytes) ? path : QString();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `openssl enc -aes-256-ecb -nopad` over data with the given 32 key
// bytes; decipher selects -d. Returns an empty array when openssl fails.
inline QByteArray opensslEcb(const QByteArray& key, const QByteArray& data, bool decipher)
{
    QProcess openssl;
    QStringList args{"enc", decipher ? "-d" : "-e", "-aes-256-ecb", "-nopad", "-K", QString::fromLatin1(key.toHex())};
    openssl.start("openssl", args);
    if (!openssl.waitForStarted())
        return QByteArray();
    openssl.write(data);
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return QByteArray();
    return openssl.readAllStandardOutput();
}

// The 32 key bytes of each key form, written out for the key text
// "pkravotenmulqirsedbanotcvwx4097".
inline QByteArray hexTextKey()
{
    return QByteArray("706b7261766f74656e6d756c71697273");
}

inline QByteArray rawKey()
{
    return QByteArray("pkravotenmulqirsedbanotcvwx4097", 32);
}

inline QByteArray hexParseKey()
{
    QByteArray key(32, '\0');
    key[8] = char(0xed);
    key[9] = char(0xba);
    key[14] = char(0x09);
    return key;
}

} // namespace fwtest
