#pragma once
// The result numbers of the service and its client by name: what the bus
// methods answer, what the hot-plug and scan signals carry, what the protocol
// layer's operations return and what the service's parts hand each other. The numbers travel
// over the bus and into the logs, so a name never changes its number. A new
// meaning gets a new name here, with a number that no method answers yet.

// Integer answers of the service's bus methods. One numbering for all
// methods; each method answers only the codes its work can give.
enum ServiceResult : int {
    SERVICE_OK = 0,
    SERVICE_FSTRIM_NOT_STARTED = 1,          // "fstrim -a" could not be started
    SERVICE_DEVICE_NOT_OPENED = 2,           // the disk could not be opened
    SERVICE_IDENTIFY_AFTER_ERASE_FAILED = 3, // IDENTIFY failed after a secure erase
    SERVICE_SET_PASSWORD_FAILED = 5,         // SECURITY SET PASSWORD failed
    SERVICE_NOT_AUTHORIZED = 6,              // polkit refused the caller
    SERVICE_ERASE_PREPARE_FAILED = 7,        // SECURITY ERASE PREPARE failed
    SERVICE_ERASE_UNIT_FAILED = 8,           // SECURITY ERASE UNIT failed
    SERVICE_PASSWORD_INVALID = 9,            // password empty or longer than 32 bytes
    SERVICE_SECURITY_STILL_ENABLED = 10,     // the erase left security enabled
    SERVICE_FIRMWARE_UPGRADE_FAILED = 14,
    SERVICE_SCAN_REJECTED = 17,       // scan parameters rejected, or a scan runs
    SERVICE_SCAN_STOP_REQUESTED = 21, // the normal answer of diskScanStop
    SERVICE_DISK_BUSY = 22,           // another call is changing the disk; nothing was sent
};

// Integer result of a client call that got no answer from the service (no
// service, refused by the bus, no reply in time). No method answers it.
enum ClientResult : int {
    CLIENT_CALL_FAILED = -1,
};

// Status of the hot-plug signal hotplus_signal.
enum HotplugStatus : int {
    HOTPLUG_DISK_REMOVED = 0,
    HOTPLUG_DISK_ADDED = 1,
};

// Status of each block in the scan signals result_ready and result_write.
enum ScanBlockStatus : int {
    SCAN_BLOCK_GOOD = 1, // read back (and, in the write check, verified)
    SCAN_BLOCK_BAD = 2,
};

// Status of the scan signal work_done.
enum ScanEndStatus : int {
    SCAN_END_OK = 0,
    SCAN_END_FAILED = 1,
    SCAN_END_STOPPED = -1,
};

// Results of the read and write checks inside a scan; besides these, a check
// ends with the errno of a failed open or seek.
enum ScanCheckResult : int {
    DISK_SCAN_OK = 0,
    DISK_SCAN_STOPPED = 21,             // a stop request ended the check
    DISK_SCAN_SEEK_FAILED = 0xFFFF07,   // the scratch file cannot be positioned
    DISK_SCAN_NO_MEMORY = 0xFFFF0A,     // no buffer of the block size
    DISK_SCAN_CREATE_FAILED = 0xFFFF0B, // the scratch file cannot be made, at the start or anew after 1 GiB
};

// Results of a firmware download to a drive inside the service; updateFW
// answers SERVICE_FIRMWARE_UPGRADE_FAILED for every one but FIRMWARE_OK.
enum FirmwareResult : int {
    FIRMWARE_OK = 0,
    FIRMWARE_DOWNLOAD_FAILED = -1, // unknown suffix, no path, bad image, refused piece
    FIRMWARE_FILE_UNREADABLE = -2, // the raw file cannot be read or does not fit
    FIRMWARE_PIECE_FAILED = -3,    // the drive refused a piece of a raw file
};

// Results of an online firmware upgrade in the NetFlash plug-in beyond the
// update-server client's own codes (plugins/netflash/protocol/neterrors.h,
// 3 to 26), with which they share one numbering: the upgrade's result is 0,
// one of those or one of these, and names what the user is told.
enum NetFlashResult : int {
    NETFLASH_NOTHING_OFFERED = 27,   // the inquiry's status offers no firmware
    NETFLASH_FILE_NOT_WRITTEN = 28,  // the firmware file could not be written
    NETFLASH_NOT_AUTHORIZED = 29,    // updateFW answered SERVICE_NOT_AUTHORIZED
    NETFLASH_SERVICE_NO_ANSWER = 30, // updateFW got no answer (CLIENT_CALL_FAILED)
    NETFLASH_DRIVE_REFUSED = 31,     // updateFW answered any other failure
    NETFLASH_STOPPED = 32,           // the plug-in ended before the firmware was handed on
    NETFLASH_SIGNATURE_INVALID = 33, // the firmware's signature is missing or no trusted key made it
};

// The protocol layer's status (PROTOCOL_STATUS) is (value << 8) | number; its
// low byte is one of these numbers, the upper bits an errno or the transport
// status named with it.
enum ProtocolError : int {
    PROTOCOL_OK = 0,
    PROTOCOL_ERR_BUFFER_SIZE = 2,   // buffer too small, or range outside the sector
    PROTOCOL_ERR_NOT_SUPPORTED = 3, // operation or protocol type not available
    PROTOCOL_ERR_HANDLE = 4,        // invalid handle, or the device cannot be opened
    PROTOCOL_ERR_RW = 5,            // read or write failed; upper bits errno
    PROTOCOL_ERR_COMMAND = 6,       // command failed; upper bits errno
    PROTOCOL_ERR_SG_IO = 11,        // the SG_IO request failed; upper bits errno
    PROTOCOL_ERR_STATUS = 20,       // SCSI status; upper bits the status
    PROTOCOL_ERR_MASKED_STATUS = 21,
    PROTOCOL_ERR_MSG_STATUS = 22,
    PROTOCOL_ERR_HOST_STATUS = 23,
    PROTOCOL_ERR_DRIVER_STATUS = 24,
    PROTOCOL_ERR_CDB_LEN = 25,           // a protocol-form SCSI command not 16 bytes long
    PROTOCOL_ERR_SENSE = 44,             // sense category; upper bits the category
    PROTOCOL_ERR_NO_ATA_COMMAND = 46,    // command/feature pair not in the ATA table
    PROTOCOL_ERR_VENDOR_KNOCK = 49,      // a knock read of the vendor sequence failed
    PROTOCOL_ERR_VENDOR_ARGS_WRITE = 50, // the vendor argument write failed
    PROTOCOL_ERR_VENDOR_DATA_READ = 51,
    PROTOCOL_ERR_VENDOR_DATA_WRITE = 52,
};
