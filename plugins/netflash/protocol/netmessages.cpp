/*
 * Reads and writes fields of the request and response unions. Numbers go byte by byte through the
 * little-endian helpers of netpackage. Text fields are bounded: an unterminated field is read to
 * its full size, and a written field always keeps a terminating zero.
 */
#include "netmessages.h"

#include "netpackage.h"

#include <cstring>

namespace {

// Stops at the first zero or at size, so an unterminated 512-byte name gives 512 characters.
std::string textField(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

void setTextField(char* field, size_t size, const std::string& text)
{
    // Zero-fills first so no old bytes follow the text. At most size - 1 bytes are copied: a
    // 20-character version in the 12-byte field keeps 11 characters and a zero.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), text.size() < size ? text.size() : size - 1);
}

} // namespace

uint32_t requestCommand(const cilentrequest_s& request)
{
    // Both request layouts begin with the same four command bytes, so this reads the command
    // whichever layout was filled.
    return readLe32(request.inquiry.command);
}

void setRequestCommand(cilentrequest_s& request, uint32_t command)
{
    writeLe32(request.inquiry.command, command);
}

uint32_t chunkOffset(const cilentrequest_s& request)
{
    return readLe32(request.chunk.offset);
}

uint32_t chunkLength(const cilentrequest_s& request)
{
    return readLe32(request.chunk.length);
}

uint16_t chunkEcho(const cilentrequest_s& request)
{
    return readLe16(request.chunk.echo);
}

std::string chunkName(const cilentrequest_s& request)
{
    return textField(request.chunk.name, sizeof request.chunk.name);
}

void setChunkFields(cilentrequest_s& request, uint32_t offset, uint32_t length, uint16_t echo)
{
    writeLe32(request.chunk.offset, offset);
    writeLe32(request.chunk.length, length);
    writeLe16(request.chunk.echo, echo);
}

int32_t responseStatus(const serverresponse_s& response)
{
    // The unsigned word is converted to signed, so bytes FF FF FF FF read as -1.
    return static_cast<int32_t>(readLe32(response.inquiry.status));
}

void setResponseStatus(serverresponse_s& response, int32_t status)
{
    writeLe32(response.inquiry.status, static_cast<uint32_t>(status));
}

int32_t responseFirmwareLength(const serverresponse_s& response)
{
    // Read as signed like the status, so a length of 0x80000000 or above comes out negative.
    return static_cast<int32_t>(readLe32(response.inquiry.length));
}

uint16_t responseEcho(const serverresponse_s& response)
{
    return readLe16(response.inquiry.echo);
}

std::string responseFirmwareName(const serverresponse_s& response)
{
    return textField(response.inquiry.name, sizeof response.inquiry.name);
}

std::string responseVersion(const serverresponse_s& response)
{
    return textField(response.inquiry.version, sizeof response.inquiry.version);
}

void setInquiryResponse(serverresponse_s& response, int32_t status, const std::string& name, const std::string& version,
                        int32_t length, uint16_t echo)
{
    // Writes every inquiry field, including both text fields in full, so earlier contents of those
    // fields do not remain.
    setResponseStatus(response, status);
    setTextField(response.inquiry.name, sizeof response.inquiry.name, name);
    setTextField(response.inquiry.version, sizeof response.inquiry.version, version);
    writeLe32(response.inquiry.length, static_cast<uint32_t>(length));
    writeLe16(response.inquiry.echo, echo);
}
