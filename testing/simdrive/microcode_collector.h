#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace simdrive {

// DOWNLOAD MICROCODE on the drive side: collects the pieces of a firmware
// download into the received-firmware file. With offsets (subcommands 03h
// and 0Eh) a download starts with a piece at offset 0 and every further piece
// must start where the previous one ended; a last piece shorter than the
// others is normal. Subcommand 07h takes a whole image in one piece, 0Fh
// activates what was received.
class MicrocodeCollector
{
public:
    MicrocodeCollector(std::string path, uint64_t maxBytes);

    // Returns false where the drive answers ABORT; the file is then unchanged.
    bool receive(uint8_t subcommand, uint32_t blockOffset, uint32_t blockCount, const uint8_t* data);

    uint64_t receivedBytes() const { return m_receivedBytes; }
    unsigned pieces() const { return m_pieces; }
    bool activated() const { return m_activated; }
    const std::string& path() const { return m_path; }

private:
    bool receiveWithOffset(uint32_t blockOffset, uint32_t blockCount, const uint8_t* data);
    bool writeAt(uint64_t byteOffset, const uint8_t* data, size_t length, bool restart);

    std::string m_path;
    uint64_t m_maxBytes;
    uint64_t m_receivedBytes = 0;
    uint32_t m_nextBlock = 0;
    unsigned m_pieces = 0;
    bool m_activated = false;
};

} // namespace simdrive
