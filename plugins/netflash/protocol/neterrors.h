#pragma once

// Result codes of the update-server client (0 is success). They travel
// unchanged to the caller of TcpSendRecvData::GetUpdateFW.
enum NetErrorCode {
    NET_SUCCESS = 0,
    NET_MALLOC_FAILED = 3,     // package buffers cannot be allocated
    NET_DATA_TOO_LONG = 4,     // payload longer than 65,536 bytes
    NET_CONNECT_FAILED = 5,    // connection not established in time
    NET_SEND_FAILED = 7,       // socket did not accept the whole package
    NET_SEND_TIMEOUT = 8,      // package not written in time
    NET_RECEIVE_TIMEOUT = 10,  // no data in time, or the peer closed the connection
    NET_CRC_ERROR = 11,        // payload checksum mismatch
    NET_HEADER_INVALID = 12,   // received total length above 65,536 (or below the header)
    NET_BUFFER_TOO_SMALL = 13, // reply payload longer than the room offered
    NET_FD_FAILED = 16,        // the disk's FD page cannot be read (the inquiry goes ahead)
    NET_IDENTIFY_FAILED = 17,  // the disk's IDENTIFY data cannot be read (the inquiry goes ahead)
    NET_FW_LENGTH_ERROR = 24,  // firmware length below 1, above the limit or above the room offered
    NET_CHUNK_REFUSED = 25,    // a chunk response with a non-zero status
    NET_CHUNK_SHORT = 26,      // a chunk response with fewer bytes than asked
};

// Largest firmware the client accepts from a server; a length above it is
// refused before any buffer is allocated.
const int kMaxFirmwareLength = 32 * 1024 * 1024;
