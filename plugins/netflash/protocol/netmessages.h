#pragma once

#include <cstdint>
#include <string>

// Payloads of the update-server conversation. Every number is little-endian
// and is read and written through the functions below, never as a host
// integer, so the layouts hold on any processor.

const uint32_t kCommandChunk = 0;
const uint32_t kCommandInquiry = 1;

// Inquiry statuses: newer firmware is available, or none is.
const int32_t kStatusAvailable = 0;
const int32_t kStatusNoNewer = 19;

const unsigned int kSectorBytes = 512;
const unsigned int kFirmwareNameSize = 512;
const unsigned int kVersionTextSize = 12;
// Largest chunk a request asks for.
const unsigned int kChunkSize = 32768;

#pragma pack(push, 1)
struct InquiryRequestLayout {
    unsigned char command[4];
    unsigned char identify[kSectorBytes]; // the disk's IDENTIFY data
    unsigned char fd[kSectorBytes];       // the disk's vendor FD page, zero when unreadable
};

struct ChunkRequestLayout {
    unsigned char command[4];
    unsigned char offset[4];      // of the chunk in the firmware
    unsigned char length[4];      // of the chunk
    char name[kFirmwareNameSize]; // firmware name from the inquiry response
    unsigned char echo[2];        // echo word from the inquiry response
    unsigned char reserved[502];
};

// The request payload, 1028 bytes, zero-filled before use.
typedef union cilentrequest_s {
    InquiryRequestLayout inquiry;
    ChunkRequestLayout chunk;
    unsigned char bytes[1028];
} cilentrequest_s;

struct InquiryResponseLayout {
    unsigned char status[4];
    char name[kFirmwareNameSize];   // zero-terminated path or file name
    char version[kVersionTextSize]; // zero-terminated version text
    unsigned char length[4];        // firmware length in bytes, signed
    unsigned char echo[2];          // returned in every chunk request
};

struct ChunkResponseLayout {
    unsigned char status[4];
    unsigned char data[kChunkSize];
};

// The response payload, 32,772 bytes.
typedef union serverresponse_s {
    InquiryResponseLayout inquiry;
    ChunkResponseLayout chunk;
    unsigned char bytes[4 + kChunkSize];
} serverresponse_s;
#pragma pack(pop)

static_assert(sizeof(cilentrequest_s) == 1028, "request payload is 1028 bytes");
static_assert(sizeof(serverresponse_s) == 32772, "response payload is 32,772 bytes");
static_assert(sizeof(InquiryResponseLayout) == 534, "inquiry response fields end at byte 534");

// Bytes of an inquiry response that carry its fields.
const unsigned int kInquiryResponseLength = sizeof(InquiryResponseLayout);
// Bytes of a chunk response before its data.
const unsigned int kChunkResponseHeader = 4;

// Requests.
uint32_t requestCommand(const cilentrequest_s& request);
void setRequestCommand(cilentrequest_s& request, uint32_t command);
uint32_t chunkOffset(const cilentrequest_s& request);
uint32_t chunkLength(const cilentrequest_s& request);
uint16_t chunkEcho(const cilentrequest_s& request);
// The name field up to its first zero byte (all 512 bytes when it has none).
std::string chunkName(const cilentrequest_s& request);
void setChunkFields(cilentrequest_s& request, uint32_t offset, uint32_t length, uint16_t echo);

// Responses.
int32_t responseStatus(const serverresponse_s& response);
void setResponseStatus(serverresponse_s& response, int32_t status);
int32_t responseFirmwareLength(const serverresponse_s& response);
uint16_t responseEcho(const serverresponse_s& response);
std::string responseFirmwareName(const serverresponse_s& response);
std::string responseVersion(const serverresponse_s& response);
// Fills the fields of an inquiry response; name and version are cut to
// leave room for their terminating zero.
void setInquiryResponse(serverresponse_s& response, int32_t status, const std::string& name, const std::string& version,
                        int32_t length, uint16_t echo);
