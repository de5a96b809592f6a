#pragma once

#include "protocol_interface.h"

// The protocol registered for a caller-supplied type number, or null. Numbers
// outside the defined types are refused before they become an enum value.
PPROTOCOL_FUNC_S lookup_protocol(int protocol_type);
