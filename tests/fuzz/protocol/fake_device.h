#pragma once
// A stand-in for the device layer of the protocol library, linked instead of
// protocol_interface.cpp: every device name opens, and the one protocol
// answers IDENTIFY and the SMART sectors with the bytes the fuzz input gives.
// The code between the bus method and the device (the range checks, the byte
// exchange, the SMART lists) then runs on arbitrary drive answers.
#include "protocol_interface.h"

#include <cstddef>
#include <cstdint>

namespace fakedevice {

// What the drive answers: 512 bytes of data and the status of each operation.
struct Answer {
    unsigned char sector[512] = {};
    PROTOCOL_STATUS identifyStatus = 0;
    PROTOCOL_STATUS enableStatus = 0; // SMART ENABLE OPERATIONS
    PROTOCOL_STATUS readStatus = 0;   // SMART READ DATA / READ THRESHOLDS
};

Answer& answer();
// Bytes of the data the caller gave room for in the last data command.
uint32_t lastBufferLength();
// Handles opened and not yet closed.
int openHandles();

} // namespace fakedevice
