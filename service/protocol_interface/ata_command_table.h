#pragma once
/*
 * The ATA commands that ATA PASS-THROUGH(16) blocks are built for from the
 * table: each entry gives a command's width (28- or 48-bit) and its data
 * protocol, and G_ATA_COMMAND_NAMES gives its name at the same index.
 */
#include "protocol_interface.h"

/* Key: ATA command code, or (command << 8) | feature for subcommands. */
typedef struct ata_command_s {
    uint32_t command;
    ATA_COMMAND_BIT_LEN bit;
    ATA_PROTOCOL_TYPE type;
} ATA_COMMAND_S;

extern const ATA_COMMAND_S G_ATA_COMMAND_ARY[];
extern const unsigned int G_ATA_COMMAND_ARY_COUNT;
/* The command's name for each entry of G_ATA_COMMAND_ARY, in its order. */
extern const char* const G_ATA_COMMAND_NAMES[];

/* First table entry with this key, or null. */
const ATA_COMMAND_S* find_ata_command(uint32_t v_key);
