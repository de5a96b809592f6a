/*
 * Converts bytes between QByteArray, std::vector and spaced lowercase hex text, and hashes data
 * with SHA-256. It also makes test firmware patterns and writes files. All hexText overloads
 * funnel into the vector form.
 */
#include "bytes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

namespace testing {

QString hexText(const std::vector<uint8_t>& bytes)
{
    QStringList parts;
    for (uint8_t b : bytes)
        parts << QString::asprintf("%02x", b);
    return parts.join(QLatin1Char(' '));
}

QString hexText(const QByteArray& bytes)
{
    return hexText(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

QString hexText(const unsigned char* bytes, int length)
{
    return hexText(std::vector<uint8_t>(bytes, bytes + length));
}

std::vector<uint8_t> hexBytes(const QString& text)
{
    // Only plain spaces are removed. An odd digit count, or any pair that is not hex, gives an
    // empty vector rather than a partial one.
    const QString digits = QString(text).remove(QLatin1Char(' '));
    std::vector<uint8_t> bytes;
    if (digits.size() % 2 != 0)
        return bytes;
    for (int i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const uint value = digits.midRef(i, 2).toUInt(&ok, 16);
        if (!ok)
            return std::vector<uint8_t>();
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return bytes;
}

QByteArray toByteArray(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::vector<uint8_t> toByteVector(const QByteArray& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QString sha256Of(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray firmwarePattern(int size, quint8 seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i / 512 * 7 + i * 13 + seed) & 0xFF);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate replaces any old content. A short write counts as failure, but the partly written
    // file stays on disk.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace testing
