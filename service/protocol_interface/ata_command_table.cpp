/*
 * Maps ATA command keys to their addressing width and transfer protocol, and keeps a parallel
 * table of printable names. A key is the command byte alone or, for commands whose subcommand is
 * chosen by the feature byte, the command byte shifted up eight bits with the feature byte below
 * it. Callers look a key up with find_ata_command, which returns the first matching entry; an
 * entry's position in G_ATA_COMMAND_ARY is also its position in G_ATA_COMMAND_NAMES, so both
 * tables must keep the same order.
 */
#include "ata_command_table.h"

// Each entry holds the key, whether the command uses 28-bit or 48-bit addressing, and the protocol
// class of its transfer (non-data, PIO in or out, UDMA in or out, queued DMA, plain DMA or device
// reset). The order matters twice: it fixes the index shared with the names, and it decides which
// entry the lookup returns when two share a key. Appending keeps every existing index; inserting
// in the middle shifts all later indexes, so the name must go into the same slot. For example
// 0xF904, built as 0xF9 << 8 | 0x04, sits at 49 and its name at 49.
const ATA_COMMAND_S G_ATA_COMMAND_ARY[] = {
    {0xC0, ATA_COMMAND_28_BIT, NON_DATA},        /* 0 */
    {0x03, ATA_COMMAND_28_BIT, NON_DATA},        /* 1 */
    {0x87, ATA_COMMAND_28_BIT, PIO_DATA_IN},     /* 2 */
    {0xCD, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 3 */
    {0x38, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 4 */
    {0xD1, ATA_COMMAND_28_BIT, NON_DATA},        /* 5 */
    {0xE5, ATA_COMMAND_28_BIT, NON_DATA},        /* 6 */
    {0x51, ATA_COMMAND_48_BIT, NON_DATA},        /* 7 */
    {0x06, ATA_COMMAND_48_BIT, PROTOCOL_DMA},    /* 8 */
    {0x08, ATA_COMMAND_28_BIT, DEVICE_RESET},    /* 9 */
    {0x92, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 10 */
    {0x93, ATA_COMMAND_28_BIT, UDMA_DATA_OUT},   /* 11 */
    {0x90, ATA_COMMAND_28_BIT, DEVICE_RESET},    /* 12 */
    {0xE7, ATA_COMMAND_28_BIT, NON_DATA},        /* 13 */
    {0xEA, ATA_COMMAND_48_BIT, NON_DATA},        /* 14 */
    {0xEC, ATA_COMMAND_28_BIT, PIO_DATA_IN},     /* 15 */
    {0xA1, ATA_COMMAND_28_BIT, PIO_DATA_IN},     /* 16 */
    {0xE3, ATA_COMMAND_28_BIT, NON_DATA},        /* 17 */
    {0xE1, ATA_COMMAND_28_BIT, NON_DATA},        /* 18 */
    {0x00, ATA_COMMAND_28_BIT, NON_DATA},        /* 19 */
    {0xE4, ATA_COMMAND_28_BIT, PIO_DATA_IN},     /* 20 */
    {0xE9, ATA_COMMAND_28_BIT, UDMA_DATA_IN},    /* 21 */
    {0xC8, ATA_COMMAND_28_BIT, UDMA_DATA_IN},    /* 22 */
    {0x25, ATA_COMMAND_48_BIT, UDMA_DATA_IN},    /* 23 */
    {0xC7, ATA_COMMAND_28_BIT, DMA_QUEUED},      /* 24 */
    {0x26, ATA_COMMAND_48_BIT, DMA_QUEUED},      /* 25 */
    {0x60, ATA_COMMAND_48_BIT, DMA_QUEUED},      /* 26 */
    {0x27, ATA_COMMAND_48_BIT, PIO_DATA_IN},     /* 27 */
    {0x47, ATA_COMMAND_48_BIT, UDMA_DATA_IN},    /* 28 */
    {0xC4, ATA_COMMAND_28_BIT, PIO_DATA_IN},     /* 29 */
    {0x29, ATA_COMMAND_48_BIT, PIO_DATA_IN},     /* 30 */
    {0xF8, ATA_COMMAND_28_BIT, NON_DATA},        /* 31 */
    {0x27, ATA_COMMAND_48_BIT, NON_DATA},        /* 32 */
    {0x20, ATA_COMMAND_28_BIT, PIO_DATA_IN},     /* 33 */
    {0x24, ATA_COMMAND_48_BIT, PIO_DATA_IN},     /* 34 */
    {0x2A, ATA_COMMAND_48_BIT, UDMA_DATA_IN},    /* 35 */
    {0x2B, ATA_COMMAND_48_BIT, PIO_DATA_IN},     /* 36 */
    {0x40, ATA_COMMAND_28_BIT, NON_DATA},        /* 37 */
    {0x42, ATA_COMMAND_48_BIT, NON_DATA},        /* 38 */
    {0x0B, ATA_COMMAND_48_BIT, NON_DATA},        /* 39 */
    {0xF6, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 40 */
    {0xF3, ATA_COMMAND_28_BIT, NON_DATA},        /* 41 */
    {0xF4, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 42 */
    {0xF5, ATA_COMMAND_28_BIT, NON_DATA},        /* 43 */
    {0xF1, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 44 */
    {0xF2, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 45 */
    {0xA2, ATA_COMMAND_28_BIT, DMA_QUEUED},      /* 46 */
    {0xEF, ATA_COMMAND_28_BIT, NON_DATA},        /* 47 */
    {0xF9, ATA_COMMAND_28_BIT, NON_DATA},        /* 48 */
    {0xF904, ATA_COMMAND_28_BIT, NON_DATA},      /* 49 */
    {0xF902, ATA_COMMAND_28_BIT, NON_DATA},      /* 50 */
    {0xF901, ATA_COMMAND_28_BIT, PIO_DATA_OUT},  /* 51 */
    {0xF905, ATA_COMMAND_28_BIT, PIO_DATA_OUT},  /* 52 */
    {0xF903, ATA_COMMAND_28_BIT, PIO_DATA_OUT},  /* 53 */
    {0xF906, ATA_COMMAND_28_BIT, UDMA_DATA_OUT}, /* 54 */
    {0x37, ATA_COMMAND_48_BIT, NON_DATA},        /* 55 */
    {0xC6, ATA_COMMAND_28_BIT, NON_DATA},        /* 56 */
    {0xE6, ATA_COMMAND_28_BIT, NON_DATA},        /* 57 */
    {0xB0D9, ATA_COMMAND_28_BIT, NON_DATA},      /* 58 */
    {0xB0D2, ATA_COMMAND_28_BIT, NON_DATA},      /* 59 */
    {0xB0D8, ATA_COMMAND_28_BIT, NON_DATA},      /* 60 */
    {0xB0D4, ATA_COMMAND_28_BIT, NON_DATA},      /* 61 */
    {0xB0D0, ATA_COMMAND_28_BIT, PIO_DATA_IN},   /* 62 */
    {0xB0D1, ATA_COMMAND_28_BIT, PIO_DATA_IN},   /* 63 */
    {0xB0D5, ATA_COMMAND_28_BIT, PIO_DATA_IN},   /* 64 */
    {0xB0DA, ATA_COMMAND_28_BIT, NON_DATA},      /* 65 */
    {0xB0D6, ATA_COMMAND_28_BIT, PIO_DATA_OUT},  /* 66 */
    {0xE2, ATA_COMMAND_28_BIT, NON_DATA},        /* 67 */
    {0xE0, ATA_COMMAND_28_BIT, NON_DATA},        /* 68 */
    {0x5B, ATA_COMMAND_28_BIT, NON_DATA},        /* 69 */
    {0x5C, ATA_COMMAND_28_BIT, PIO_DATA_IN},     /* 70 */
    {0x5D, ATA_COMMAND_28_BIT, UDMA_DATA_IN},    /* 71 */
    {0x5E, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 72 */
    {0x5F, ATA_COMMAND_28_BIT, UDMA_DATA_OUT},   /* 73 */
    {0xE8, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 74 */
    {0xEB, ATA_COMMAND_28_BIT, UDMA_DATA_OUT},   /* 75 */
    {0xCA, ATA_COMMAND_28_BIT, UDMA_DATA_OUT},   /* 76 */
    {0x35, ATA_COMMAND_48_BIT, UDMA_DATA_OUT},   /* 77 */
    {0x3D, ATA_COMMAND_48_BIT, UDMA_DATA_OUT},   /* 78 */
    {0xCC, ATA_COMMAND_28_BIT, DMA_QUEUED},      /* 79 */
    {0x36, ATA_COMMAND_48_BIT, DMA_QUEUED},      /* 80 */
    {0x3E, ATA_COMMAND_48_BIT, DMA_QUEUED},      /* 81 */
    {0x61, ATA_COMMAND_48_BIT, DMA_QUEUED},      /* 82 */
    {0x3F, ATA_COMMAND_48_BIT, PIO_DATA_OUT},    /* 83 */
    {0x57, ATA_COMMAND_48_BIT, UDMA_DATA_OUT},   /* 84 */
    {0xC5, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 85 */
    {0x39, ATA_COMMAND_48_BIT, PIO_DATA_OUT},    /* 86 */
    {0xCE, ATA_COMMAND_48_BIT, PIO_DATA_OUT},    /* 87 */
    {0x30, ATA_COMMAND_28_BIT, PIO_DATA_OUT},    /* 88 */
    {0x34, ATA_COMMAND_48_BIT, PIO_DATA_OUT},    /* 89 */
    {0x3A, ATA_COMMAND_48_BIT, UDMA_DATA_OUT},   /* 90 */
    {0x3B, ATA_COMMAND_48_BIT, PIO_DATA_OUT},    /* 91 */
    {0x45, ATA_COMMAND_48_BIT, NON_DATA},        /* 92 */
};

// Derived from the array's size at compile time, so it follows every added or removed entry
// without an edit; with the entries at indexes 0 to 92 it is 93, and it bounds the lookup loop
// below.
const unsigned int G_ATA_COMMAND_ARY_COUNT = sizeof(G_ATA_COMMAND_ARY) / sizeof(G_ATA_COMMAND_ARY[0]);

/* Index and key of the entry in each comment; a key with a feature byte
 * names the subcommand. */
const char* const G_ATA_COMMAND_NAMES[] = {
    "CFA ERASE SECTORS",                       /* 0: 0xC0 */
    "CFA REQUEST EXTENDED ERROR CODE",         /* 1: 0x03 */
    "CFA TRANSLATE SECTOR",                    /* 2: 0x87 */
    "CFA WRITE MULTIPLE WITHOUT ERASE",        /* 3: 0xCD */
    "CFA WRITE SECTORS WITHOUT ERASE",         /* 4: 0x38 */
    "CHECK MEDIA CARD TYPE",                   /* 5: 0xD1 */
    "CHECK POWER MODE",                        /* 6: 0xE5 */
    "CONFIGURE STREAM",                        /* 7: 0x51 */
    "DATA SET MANAGEMENT",                     /* 8: 0x06 */
    "DEVICE RESET",                            /* 9: 0x08 */
    "DOWNLOAD MICROCODE",                      /* 10: 0x92 */
    "DOWNLOAD MICROCODE DMA",                  /* 11: 0x93 */
    "EXECUTE DEVICE DIAGNOSTIC",               /* 12: 0x90 */
    "FLUSH CACHE",                             /* 13: 0xE7 */
    "FLUSH CACHE EXT",                         /* 14: 0xEA */
    "IDENTIFY DEVICE",                         /* 15: 0xEC */
    "IDENTIFY PACKET DEVICE",                  /* 16: 0xA1 */
    "IDLE",                                    /* 17: 0xE3 */
    "IDLE IMMEDIATE",                          /* 18: 0xE1 */
    "NOP",                                     /* 19: 0x00 */
    "READ BUFFER",                             /* 20: 0xE4 */
    "READ BUFFER DMA",                         /* 21: 0xE9 */
    "READ DMA",                                /* 22: 0xC8 */
    "READ DMA EXT",                            /* 23: 0x25 */
    "READ DMA QUEUED",                         /* 24: 0xC7 */
    "READ DMA QUEUED EXT",                     /* 25: 0x26 */
    "READ FPDMA QUEUED",                       /* 26: 0x60 */
    "READ NATIVE MAX ADDRESS EXT",             /* 27: 0x27; listed again at 32 as non-data, the lookup finds this one */
    "READ LOG DMA EXT",                        /* 28: 0x47 */
    "READ MULTIPLE",                           /* 29: 0xC4 */
    "READ MULTIPLE EXT",                       /* 30: 0x29 */
    "READ NATIVE MAX ADDRESS",                 /* 31: 0xF8 */
    "READ NATIVE MAX ADDRESS EXT",             /* 32: 0x27 */
    "READ SECTORS",                            /* 33: 0x20 */
    "READ SECTORS EXT",                        /* 34: 0x24 */
    "READ STREAM DMA EXT",                     /* 35: 0x2A */
    "READ STREAM EXT",                         /* 36: 0x2B */
    "READ VERIFY SECTORS",                     /* 37: 0x40 */
    "READ VERIFY SECTORS EXT",                 /* 38: 0x42 */
    "REQUEST SENSE DATA EXT",                  /* 39: 0x0B */
    "SECURITY DISABLE PASSWORD",               /* 40: 0xF6 */
    "SECURITY ERASE PREPARE",                  /* 41: 0xF3 */
    "SECURITY ERASE UNIT",                     /* 42: 0xF4 */
    "SECURITY FREEZE LOCK",                    /* 43: 0xF5 */
    "SECURITY SET PASSWORD",                   /* 44: 0xF1 */
    "SECURITY UNLOCK",                         /* 45: 0xF2 */
    "SERVICE",                                 /* 46: 0xA2 */
    "SET FEATURES",                            /* 47: 0xEF */
    "SET MAX ADDRESS",                         /* 48: 0xF9 */
    "SET MAX FREEZE LOCK",                     /* 49: 0xF9/0x04 */
    "SET MAX LOCK",                            /* 50: 0xF9/0x02 */
    "SET MAX SET PASSWORD",                    /* 51: 0xF9/0x01 */
    "SET MAX SET PASSWORD DMA",                /* 52: 0xF9/0x05 */
    "SET MAX UNLOCK",                          /* 53: 0xF9/0x03 */
    "SET MAX UNLOCK DMA",                      /* 54: 0xF9/0x06 */
    "SET MAX ADDRESS EXT",                     /* 55: 0x37 */
    "SET MULTIPLE MODE",                       /* 56: 0xC6 */
    "SLEEP",                                   /* 57: 0xE6 */
    "SMART DISABLE OPERATIONS",                /* 58: 0xB0/0xD9 */
    "SMART ENABLE/DISABLE ATTRIBUTE AUTOSAVE", /* 59: 0xB0/0xD2 */
    "SMART ENABLE OPERATIONS",                 /* 60: 0xB0/0xD8 */
    "SMART EXECUTE OFF-LINE IMMEDIATE",        /* 61: 0xB0/0xD4 */
    "SMART READ DATA",                         /* 62: 0xB0/0xD0 */
    "SMART READ ATTRIBUTE THRESHOLDS",         /* 63: 0xB0/0xD1 */
    "SMART READ LOG",                          /* 64: 0xB0/0xD5 */
    "SMART RETURN STATUS",                     /* 65: 0xB0/0xDA */
    "SMART WRITE LOG",                         /* 66: 0xB0/0xD6 */
    "STANDBY",                                 /* 67: 0xE2 */
    "STANDBY IMMEDIATE",                       /* 68: 0xE0 */
    "TRUSTED NON-DATA",                        /* 69: 0x5B */
    "TRUSTED RECEIVE",                         /* 70: 0x5C */
    "TRUSTED RECEIVE DMA",                     /* 71: 0x5D */
    "TRUSTED SEND",                            /* 72: 0x5E */
    "TRUSTED SEND DMA",                        /* 73: 0x5F */
    "WRITE BUFFER",                            /* 74: 0xE8 */
    "WRITE BUFFER DMA",                        /* 75: 0xEB */
    "WRITE DMA",                               /* 76: 0xCA */
    "WRITE DMA EXT",                           /* 77: 0x35 */
    "WRITE DMA FUA EXT",                       /* 78: 0x3D */
    "WRITE DMA QUEUED",                        /* 79: 0xCC */
    "WRITE DMA QUEUED EXT",                    /* 80: 0x36 */
    "WRITE DMA QUEUED FUA EXT",                /* 81: 0x3E */
    "WRITE FPDMA QUEUED",                      /* 82: 0x61 */
    "WRITE LOG EXT",                           /* 83: 0x3F */
    "WRITE LOG DMA EXT",                       /* 84: 0x57 */
    "WRITE MULTIPLE",                          /* 85: 0xC5 */
    "WRITE MULTIPLE EXT",                      /* 86: 0x39 */
    "WRITE MULTIPLE FUA EXT",                  /* 87: 0xCE */
    "WRITE SECTORS",                           /* 88: 0x30 */
    "WRITE SECTORS EXT",                       /* 89: 0x34 */
    "WRITE STREAM DMA EXT",                    /* 90: 0x3A */
    "WRITE STREAM EXT",                        /* 91: 0x3B */
    "WRITE UNCORRECTABLE EXT",                 /* 92: 0x45 */
};

// Checks counts only: it stops the build when one array gains or loses an entry and the other does
// not, for example 94 names for 93 commands, but two names swapped in place still compile, so the
// index comments beside each name are what shows the order.
static_assert(sizeof(G_ATA_COMMAND_NAMES) / sizeof(G_ATA_COMMAND_NAMES[0])
                  == sizeof(G_ATA_COMMAND_ARY) / sizeof(G_ATA_COMMAND_ARY[0]),
              "one name for each entry of the ATA command table");

// Returns a pointer into the static table, valid for the whole program and not to be freed, or
// null when no entry has v_key; the name of a found entry is G_ATA_COMMAND_NAMES[entry -
// G_ATA_COMMAND_ARY]. Traced: find_ata_command(0xEC) stops at index 15 and gives the 28-bit PIO
// data-in entry named IDENTIFY DEVICE. A feature-selected command must be asked for with its
// combined key: 0xB0 alone matches nothing and returns null, while 0xB0D0 stops at 62, SMART READ
// DATA.
const ATA_COMMAND_S* find_ata_command(uint32_t v_key)
{
    // A plain linear scan from index 0, at most 93 comparisons; no sorting is assumed, so entries
    // may stand in any order as long as the names follow them.
    for (unsigned int i = 0; i < G_ATA_COMMAND_ARY_COUNT; ++i) {
        // Keys compare whole: 0xF9 and 0xF904 are different keys, so asking for 0xF9 stops at 48,
        // SET MAX ADDRESS, and never at one of its subcommands.
        if (G_ATA_COMMAND_ARY[i].command == v_key) {
            // The first match wins; a later entry with the same key is never returned by this
            // lookup.
            return &G_ATA_COMMAND_ARY[i];
        }
    }
    // Also reached for any key above 0xFFFF, since every key in the table fits in 16 bits; callers
    // must check for null before reading the entry.
    return nullptr;
}
