#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace testing {

// "85 08 0e ..." for comparing command blocks and sectors as readable text.
QString hexText(const std::vector<uint8_t>& bytes);
QString hexText(const QByteArray& bytes);
QString hexText(const unsigned char* bytes, int length);
// The bytes of "85 08 0e" (blanks optional); empty for text that is not hex.
std::vector<uint8_t> hexBytes(const QString& text);

QByteArray toByteArray(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> toByteVector(const QByteArray& bytes);
template <size_t N>
QByteArray toByteArray(const std::array<uint8_t, N>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(N));
}
QString sha256Of(const QByteArray& data);

// Firmware bytes that differ from block to block, so a misplaced or
// repeated piece shows.
QByteArray firmwarePattern(int size, quint8 seed);

bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace testing
