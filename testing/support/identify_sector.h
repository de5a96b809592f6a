#pragma once

#include <QByteArray>

#include <cstdint>

namespace testing {

// Builds IDENTIFY DEVICE sectors byte by byte, the way a drive lays them out.
class IdentifySector
{
public:
    IdentifySector()
        : m_bytes(512, '\0')
    {
    }

    // An ATA string: two characters per word, the first in the high byte,
    // padded with pad.
    IdentifySector& text(int firstWord, int words, const QByteArray& value, char pad = ' ')
    {
        QByteArray padded = value.left(2 * words);
        padded.append(QByteArray(2 * words - padded.size(), pad));
        for (int i = 0; i < 2 * words; i += 2) {
            m_bytes[2 * firstWord + i] = padded[i + 1];
            m_bytes[2 * firstWord + i + 1] = padded[i];
        }
        return *this;
    }
    IdentifySector& byte(int offset, uint8_t value)
    {
        m_bytes[offset] = char(value);
        return *this;
    }
    IdentifySector& raw(int offset, const QByteArray& value)
    {
        m_bytes.replace(offset, value.size(), value);
        return *this;
    }
    IdentifySector& sectors(uint64_t count)
    {
        for (int i = 0; i < 8; ++i)
            m_bytes[200 + i] = char(count >> (8 * i));
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace testing
