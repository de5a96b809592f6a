#pragma once
/*
 * SMART attribute and threshold sectors, and the lists made from them.
 */

#include "protocol_interface.h"

#define SMART_SECTOR_SIZE 512
#define SMART_ITEM_SIZE 12

#pragma pack(push, 1)
typedef struct _smart_d0_data {
    unsigned char id;
    unsigned char reserved0; /* attribute flags, low byte */
    unsigned char reserved1; /* attribute flags, high byte */
    unsigned char current;
    unsigned char worst;
    unsigned char raw[7]; /* 6-byte raw value (LSB first) and a vendor byte */
} SMART_D0_DATA_ITEM;

typedef struct _smart_d1_data {
    unsigned char id;
    unsigned char thresh;
    unsigned char reserved1;
    unsigned char reserved2;
    unsigned char reserved3;
    unsigned char reserved4[7];
} SMART_D1_DATA_ITEM;
#pragma pack(pop)

typedef struct _smart_d0_list {
    SMART_D0_DATA_ITEM d0;
    struct _smart_d0_list* next;
} SMART_D0_LIST;

typedef struct _smart_d1_list {
    SMART_D1_DATA_ITEM d1;
    struct _smart_d1_list* next;
} SMART_D1_LIST;

#define SMART_ENABLE_OPERATIONS 0xD8
#define SMART_READ_DATA 0xD0
#define SMART_READ_THRESHOLDS 0xD1

/* SMART ENABLE OPERATIONS (no data). */
PROTOCOL_STATUS smart_enable_operations(PPROTOCOL_FUNC_S protocol, int handle);
/* One 512-byte SMART sector (READ DATA or READ THRESHOLDS) into sector. */
PROTOCOL_STATUS smart_read_sector(PPROTOCOL_FUNC_S protocol, int handle, uint16_t feature, char* sector);

PROTOCOL_STATUS get_smart_d0(const char* disk, SELECT_PROTOCOL_TYPE ptl, SMART_D0_LIST** smart);
PROTOCOL_STATUS get_smart_d1(const char* disk, SELECT_PROTOCOL_TYPE ptl, SMART_D1_LIST** smart);

/* Lists of the items with a non-zero id, in sector order; null when none. */
SMART_D0_LIST* parse_smart_d0(const char* v_smart_d0, int v_smart_d0_len);
SMART_D1_LIST* parse_smart_d1(const char* v_smart_d1, int v_smart_d1_len);

void free_smart_d0_list(SMART_D0_LIST* list);
void free_smart_d1_list(SMART_D1_LIST* list);
