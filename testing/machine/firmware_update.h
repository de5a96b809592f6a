#pragma once

#include <QString>

namespace testing {

class Machine;

// updateFW as root over the machine's bus, after clearing every drive's
// command log, so the logs then hold only what this call sent; kNoAnswer
// (bus_reply.h) when the call itself got no answer.
int updateFirmware(Machine& machine, const QString& device, const QString& path, int protocolType = 0);

} // namespace testing
