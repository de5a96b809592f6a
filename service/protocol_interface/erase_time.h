#pragma once
/*
 * How long a SECURITY ERASE UNIT may run, from the drive's own estimate in
 * IDENTIFY word 89. The service waits that long for the command; the client
 * waits that long, and more, for the service's answer.
 */
#include <stddef.h>
#include <stdint.h>

/* The shortest wait for ERASE UNIT. */
#define ERASE_UNIT_MIN_TIMEOUT_SECONDS 60u
/* The wait when the drive gives no estimate: real drives take minutes to hours. */
#define ERASE_UNIT_DEFAULT_TIMEOUT_SECONDS (2u * 60u * 60u)
/* The longest wait: SG_IO takes it in milliseconds, the client's reply
 * timeout is a signed 32-bit number of milliseconds. */
#define ERASE_UNIT_MAX_TIMEOUT_SECONDS (uint32_t(INT32_MAX) / 1000u)

/* Minutes of a normal security erase as word 89 of the IDENTIFY sector
 * (identify, length bytes) gives them: 2-minute units in bits 0-7, or in
 * bits 0-14 when bit 15 marks the extended format. 0 when the drive gives no
 * estimate or the sector does not reach word 89. */
uint32_t erase_estimate_minutes(const unsigned char* identify, size_t length);

/* The ERASE UNIT timeout for an estimate: twice it plus a minute, at least
 * ERASE_UNIT_MIN_TIMEOUT_SECONDS and at most ERASE_UNIT_MAX_TIMEOUT_SECONDS;
 * ERASE_UNIT_DEFAULT_TIMEOUT_SECONDS for an estimate of 0. */
uint32_t erase_unit_timeout_seconds(uint32_t estimate_minutes);
