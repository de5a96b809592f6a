/*
 * Reads a drive's SMART attribute (0xD0) or threshold (0xD1) sector and turns it into a linked
 * list of 12-byte items. get_smart_list looks up the protocol and opens the disk. It sends SMART
 * ENABLE OPERATIONS, reads the sector only after that succeeds, and parses it only when both
 * succeed. parse_items copies each item with a non-zero id into a calloc'd node, so lists are
 * released with the matching free function.
 */
#include "smart_list.h"

#include "command_record.h"
#include "disk_handle.h"

#include <stdlib.h>
#include <string.h>

namespace {

const uint32_t kSmartTimeout = 10;
const unsigned char kSmartDevice = 0x40;
const int kSmartItemsEnd = 362; /* 2 revision bytes + 30 items of 12 bytes */

/* A SMART subcommand; its lba stays 0, where the operation puts the SMART
 * signature. */
CommandRecord smart_request(int handle, uint16_t feature)
{
    return CommandRecord(handle).features(feature).device(kSmartDevice).timeoutSeconds(kSmartTimeout);
}

/* A list of copies of the 12-byte items whose id is non-zero, in order. */
template <typename Node>
Node* parse_items(const char* bytes, int length)
{
    // Lengths 0 and 1 give null; a negative length means the whole table.
    if (bytes == nullptr || (length >= 0 && length < 2))
        return nullptr;
    // Example: 512 is clamped to 362, giving 30 items; 100 gives (100 - 2) / 12 = 8 items, and the
    // last 2 bytes are ignored.
    if (length < 0 || length >= kSmartItemsEnd)
        length = kSmartItemsEnd;
    const int items = (length - 2) / SMART_ITEM_SIZE;
    Node* head = nullptr;
    Node** tail = &head;
    for (int k = 0; k < items; ++k) {
        const char* item = bytes + 2 + SMART_ITEM_SIZE * k;
        if (item[0] == 0)
            continue;
        // Zeroed so next starts null; if allocation fails, the list built so far is returned.
        Node* node = static_cast<Node*>(calloc(1, sizeof(Node)));
        if (!node)
            break;
        // The item lands in the node's first member; the static_asserts keep that member exactly
        // 12 bytes.
        memcpy(node, item, SMART_ITEM_SIZE);
        *tail = node;
        // tail always points at the last next field, keeping sector order without walking the
        // list.
        tail = &node->next;
    }
    return head;
}

template <typename Node>
void free_items(Node* list)
{
    while (list) {
        Node* next = list->next;
        free(list);
        list = next;
    }
}

template <typename Node>
PROTOCOL_STATUS get_smart_list(const char* disk, SELECT_PROTOCOL_TYPE ptl, uint16_t feature,
                               Node* (*parse)(const char*, int), Node** smart)
{
    PPROTOCOL_FUNC_S protocol = get_protocol_func(ptl);
    if (!protocol)
        return PROTOCOL_ERR_NOT_SUPPORTED;
    const DiskHandle handle(disk);
    if (!handle.isOpen())
        return PROTOCOL_ERR_HANDLE;
    char sector[SMART_SECTOR_SIZE];
    memset(sector, 0, sizeof(sector));
    // Enable comes before the read; if it fails, the read is skipped and its status returned.
    PROTOCOL_STATUS status = smart_enable_operations(protocol, handle.fd());
    if (status == PROTOCOL_OK)
        status = smart_read_sector(protocol, handle.fd(), feature, sector);
    // On failure or with a null smart, *smart keeps whatever value the caller put there.
    if (status == PROTOCOL_OK && smart)
        *smart = parse(sector, SMART_SECTOR_SIZE);
    return status;
}

} // namespace

static_assert(sizeof(SMART_D0_DATA_ITEM) == SMART_ITEM_SIZE, "SMART attribute items are 12 bytes");
static_assert(sizeof(SMART_D1_DATA_ITEM) == SMART_ITEM_SIZE, "SMART threshold items are 12 bytes");

PROTOCOL_STATUS smart_enable_operations(PPROTOCOL_FUNC_S protocol, int handle)
{
    PROTOCOL_CMD_S cmd = smart_request(handle, SMART_ENABLE_OPERATIONS).smart();
    return protocol->smart(&cmd);
}

PROTOCOL_STATUS smart_read_sector(PPROTOCOL_FUNC_S protocol, int handle, uint16_t feature, char* sector)
{
    // Count 1: one 512-byte sector is read into the caller's buffer.
    PROTOCOL_CMD_S cmd = smart_request(handle, feature).count(1).dataIn(sector, SMART_SECTOR_SIZE).smart();
    return protocol->smart(&cmd);
}

SMART_D0_LIST* parse_smart_d0(const char* v_smart_d0, int v_smart_d0_len)
{
    return parse_items<SMART_D0_LIST>(v_smart_d0, v_smart_d0_len);
}

SMART_D1_LIST* parse_smart_d1(const char* v_smart_d1, int v_smart_d1_len)
{
    return parse_items<SMART_D1_LIST>(v_smart_d1, v_smart_d1_len);
}

void free_smart_d0_list(SMART_D0_LIST* list)
{
    free_items(list);
}

void free_smart_d1_list(SMART_D1_LIST* list)
{
    free_items(list);
}

PROTOCOL_STATUS get_smart_d0(const char* disk, SELECT_PROTOCOL_TYPE ptl, SMART_D0_LIST** smart)
{
    return get_smart_list(disk, ptl, SMART_READ_DATA, parse_smart_d0, smart);
}

PROTOCOL_STATUS get_smart_d1(const char* disk, SELECT_PROTOCOL_TYPE ptl, SMART_D1_LIST** smart)
{
    return get_smart_list(disk, ptl, SMART_READ_THRESHOLDS, parse_smart_d1, smart);
}
