/*
 * Shared base of the firmware images: it owns a path and a zero-filled buffer that only grows, and
 * it copies both on copy construction or assignment.
 */
#include "Firmware.h"

#include <cstring>
#include <new>

std::mutex Firmware::fw_mutex;

Firmware::Firmware()
    : m_length(0)
{
}

Firmware::Firmware(const Firmware& other)
    : m_length(0)
{
    *this = other;
}

Firmware& Firmware::operator=(const Firmware& other)
{
    if (this == &other)
        return *this;
    m_path = other.m_path;
    m_buffer.reset();
    m_length = 0;
    if (other.m_length > 0) {
        // When this allocation fails, the copy keeps the path but has no buffer and a length of 0.
        m_buffer.reset(new (std::nothrow) unsigned char[other.m_length]);
        if (m_buffer) {
            std::memcpy(m_buffer.get(), other.m_buffer.get(), other.m_length);
            m_length = other.m_length;
        }
    }
    return *this;
}

Firmware::~Firmware() = default;

std::string Firmware::fw_dir_path() const
{
    return m_path;
}

uint32_t Firmware::fw_length() const
{
    return m_length;
}

void Firmware::copy_fw(char* out) const
{
    if (m_length > 0 && out != nullptr)
        std::memcpy(out, m_buffer.get(), m_length);
}

int Firmware::prepare_buffer(uint32_t size)
{
    // m_length is the buffer's capacity, not the file size: a 1,000-byte load after a 40,000-byte
    // load reuses the 40,000-byte buffer, zeroed.
    if (size > m_length) {
        m_buffer.reset();
        m_length = 0;
        m_buffer.reset(new (std::nothrow) unsigned char[size]);
        if (!m_buffer)
            return -1;
        m_length = size;
    }
    if (m_buffer)
        std::memset(m_buffer.get(), 0, m_length);
    // Size 0 with no buffer yet gives -1.
    return m_buffer ? 0 : -1;
}
