// libFuzzer target: arbitrary bytes as one package received on the
// update-server connection (12-byte header, then the payload), with the
// package functions and payload readers both sides use. The header and
// checksum are read as the receiving side reads them; the payload is
// decoded as a response (client side) and as a request (server side) after
// being placed in its zero-filled payload record the way the connection
// places it. Checked: the checksum agrees with zlib's CRC-32 and can be
// computed in pieces, texts stop inside their fields, and a package written
// from the payload reads back the same.
#include "lmcrc32.h"
#include "netmessages.h"
#include "netpackage.h"

#include "fuzz_check.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void checkChecksum(const unsigned char* payload, size_t length)
{
    const uint32_t crc = lm_CRC32(0, payload, length);
    const uint32_t reference = ~uint32_t(crc32(0xFFFFFFFFUL, payload, uInt(length)));
    FUZZ_CHECK(crc == reference);
    const size_t half = length / 2;
    FUZZ_CHECK(lm_CRC32(lm_CRC32(0, payload, half), payload + half, length - half) == crc);
}

void checkResponse(const unsigned char* payload, size_t length)
{
    std::unique_ptr<serverresponse_s> response(new serverresponse_s);
    memset(response.get(), 0, sizeof(*response));
    memcpy(response->bytes, payload, length < sizeof(response->bytes) ? length : sizeof(response->bytes));

    const std::string name = responseFirmwareName(*response);
    const std::string version = responseVersion(*response);
    FUZZ_CHECK(name.size() <= kFirmwareNameSize && name.find('\0') == std::string::npos);
    FUZZ_CHECK(version.size() <= kVersionTextSize && version.find('\0') == std::string::npos);
    const int32_t status = responseStatus(*response);
    const int32_t firmwareLength = responseFirmwareLength(*response);
    const uint16_t echo = responseEcho(*response);

    // Written back, the fields read the same; texts keep room for their zero.
    std::unique_ptr<serverresponse_s> again(new serverresponse_s);
    memset(again.get(), 0, sizeof(*again));
    setInquiryResponse(*again, status, name, version, firmwareLength, echo);
    FUZZ_CHECK(responseStatus(*again) == status);
    FUZZ_CHECK(responseFirmwareLength(*again) == firmwareLength);
    FUZZ_CHECK(responseEcho(*again) == echo);
    FUZZ_CHECK(responseFirmwareName(*again) == name.substr(0, kFirmwareNameSize - 1));
    FUZZ_CHECK(responseVersion(*again) == version.substr(0, kVersionTextSize - 1));
}

void checkRequest(const unsigned char* payload, size_t length)
{
    cilentrequest_s request;
    memset(&request, 0, sizeof(request));
    memcpy(request.bytes, payload, length < sizeof(request.bytes) ? length : sizeof(request.bytes));

    const std::string name = chunkName(request);
    FUZZ_CHECK(name.size() <= kFirmwareNameSize && name.find('\0') == std::string::npos);
    const uint32_t offset = chunkOffset(request);
    const uint32_t chunk = chunkLength(request);
    const uint16_t echo = chunkEcho(request);
    const uint32_t command = requestCommand(request);

    cilentrequest_s again = request;
    setRequestCommand(again, command);
    setChunkFields(again, offset, chunk, echo);
    FUZZ_CHECK(memcmp(&again, &request, sizeof(request)) == 0);
}

void checkFraming(const unsigned char* payload, size_t length, uint32_t lastRequest)
{
    std::vector<unsigned char> package(kPackageBufferSize);
    const size_t written = writePackage(package.data(), package.size(), payload, length, lastRequest);
    if (length > kMaxPackagePayload) {
        FUZZ_CHECK(written == 0);
        return;
    }
    FUZZ_CHECK(written == length + kPackageHeaderSize);
    const PackageHeader header = readPackageHeader(package.data());
    FUZZ_CHECK(header.totalLength == written);
    FUZZ_CHECK(header.checksum == lm_CRC32(0, payload, length));
    FUZZ_CHECK(header.lastRequest == lastRequest);
    FUZZ_CHECK(length == 0 || memcmp(package.data() + kPackageHeaderSize, payload, length) == 0);
    // Too little room: nothing is written.
    FUZZ_CHECK(writePackage(package.data(), written - 1, payload, length, lastRequest) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kPackageHeaderSize || size > kPackageBufferSize)
        return 0;
    // The header bytes, copied on their own so that no read strays past them.
    std::unique_ptr<unsigned char[]> head(new unsigned char[kPackageHeaderSize]);
    memcpy(head.get(), data, kPackageHeaderSize);
    const PackageHeader header = readPackageHeader(head.get());

    // The payload as far as the input carries it, in a buffer of exactly its size.
    const size_t available = size - kPackageHeaderSize;
    std::unique_ptr<unsigned char[]> payload(new unsigned char[available]);
    memcpy(payload.get(), data + kPackageHeaderSize, available);
    checkChecksum(payload.get(), available);

    // What a receiver accepts: a length it allows, the whole payload there,
    // the checksum right.
    const bool lengthAllowed = header.totalLength >= kPackageHeaderSize && header.totalLength <= kMaxReceivedPackage;
    if (lengthAllowed && header.totalLength - kPackageHeaderSize <= available) {
        const size_t length = header.totalLength - kPackageHeaderSize;
        if (lm_CRC32(0, payload.get(), length) == header.checksum) {
            checkResponse(payload.get(), length);
            checkRequest(payload.get(), length);
        }
    }
    // The payload whatever its header says, as a response and a request.
    checkResponse(payload.get(), available);
    checkRequest(payload.get(), available);
    checkFraming(payload.get(), available, header.lastRequest);
    return 0;
}
