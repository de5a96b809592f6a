#pragma once
/*
 * Builds the PROTOCOL_CMD_S record of one request from named fields, for
 * example an ATA command in the protocol form of send_cmd:
 *
 *     PROTOCOL_CMD_S cmd = CommandRecord(handle).command(0x2F).lba(lba).count(1).extended()
 *                              .protocol(PIO_DATA_IN).dataIn(buffer, 512).timeoutSeconds(10).passThrough();
 *
 * A field that is not named stays zero, as the layer expects of a fresh
 * record; without dataIn or dataOut the request has no data phase. The
 * finishing call puts the ATA fields where the operation that is to send the
 * record reads them.
 */
#include "protocol_interface.h"

#include <string.h>

class CommandRecord
{
public:
    explicit CommandRecord(int handle)
        : m_handle(handle)
    {
    }

    /* The ATA command code. */
    CommandRecord& command(unsigned char code)
    {
        m_command = code;
        return *this;
    }
    /* The features field: a subcommand, such as the SMART one. */
    CommandRecord& features(uint16_t value)
    {
        m_features = value;
        return *this;
    }
    CommandRecord& lba(uint64_t value)
    {
        m_lba = value;
        return *this;
    }
    /* The sector count field. */
    CommandRecord& count(uint32_t sectors)
    {
        m_count = sectors;
        return *this;
    }
    CommandRecord& device(unsigned char value)
    {
        m_device = value;
        return *this;
    }
    /* How the ATA command moves its data (ATA PASS-THROUGH's PROTOCOL field). */
    CommandRecord& protocol(ATA_PROTOCOL_TYPE value)
    {
        m_protocol = value;
        return *this;
    }
    /* The 48-bit form of the command (the EXT commands); 28-bit otherwise. */
    CommandRecord& extended()
    {
        m_width = ATA_COMMAND_48_BIT;
        return *this;
    }
    /* Data from the drive into length bytes at buffer. */
    CommandRecord& dataIn(char* buffer, uint32_t length) { return data(DATA_FROM_DEV, buffer, length); }
    /* Data from length bytes at buffer to the drive. */
    CommandRecord& dataOut(char* buffer, uint32_t length) { return data(DATA_TO_DEV, buffer, length); }
    CommandRecord& timeoutSeconds(uint32_t seconds)
    {
        m_timeout = seconds;
        return *this;
    }

    /* The ATA command wrapped in ATA PASS-THROUGH(16) by send_cmd. */
    PROTOCOL_CMD_S passThrough() const
    {
        PROTOCOL_CMD_S cmd = dataPhase();
        cmd.u.send_cmd.type = SEND_CMD_PROTOCOL;
        SCSI_ATA_PROTOCOL_S& ata = cmd.u.send_cmd.sc.scsi_ata;
        ata.lba = m_lba;
        ata.protocol = m_protocol;
        ata.bit = m_width;
        ata.t_length = T_LENGTH_NO_DATA; /* the count field holds the length */
        ata.sectors = m_count;
        ata.features = m_features;
        ata.device = m_device;
        ata.ata_command = m_command;
        return cmd;
    }
    /* A SMART subcommand (features) for the smart operation, which takes an
     * lba of 0 and a device of 0 as the SMART signature and 0x40. The
     * record's count field is one byte. */
    PROTOCOL_CMD_S smart() const
    {
        PROTOCOL_CMD_S cmd = dataPhase();
        cmd.u.ata_smart.lba = m_lba;
        cmd.u.ata_smart.feature = m_features;
        cmd.u.ata_smart.count = (unsigned char)m_count;
        cmd.u.ata_smart.device = m_device;
        return cmd;
    }
    /* count blocks at lba for the read and write operations. */
    PROTOCOL_CMD_S readWrite() const
    {
        PROTOCOL_CMD_S cmd = dataPhase();
        cmd.u.rw.lba = m_lba;
        cmd.u.rw.sectors = m_count;
        cmd.u.rw.feature = m_features;
        cmd.u.rw.device = m_device;
        cmd.u.rw.ata_len = m_width;
        return cmd;
    }
    /* The handle, data phase and timeout alone, for an operation that
     * builds its whole command itself (identify). */
    PROTOCOL_CMD_S dataPhase() const
    {
        PROTOCOL_CMD_S cmd;
        memset(&cmd, 0, sizeof(cmd));
        cmd.handle = m_handle;
        cmd.data_to = (unsigned char)m_direction;
        cmd.buffer = m_buffer;
        cmd.buffer_len = m_length;
        cmd.timeout = m_timeout;
        return cmd;
    }

private:
    CommandRecord& data(DATA_TO direction, char* buffer, uint32_t length)
    {
        m_direction = direction;
        m_buffer = buffer;
        m_length = length;
        return *this;
    }

    int m_handle;
    unsigned char m_command = 0;
    uint16_t m_features = 0;
    uint64_t m_lba = 0;
    uint32_t m_count = 0;
    unsigned char m_device = 0;
    ATA_PROTOCOL_TYPE m_protocol = HARD_RESET; /* the zero value */
    ATA_COMMAND_BIT_LEN m_width = ATA_COMMAND_28_BIT;
    DATA_TO m_direction = DATA_NONE;
    char* m_buffer = nullptr;
    uint32_t m_length = 0;
    uint32_t m_timeout = 0;
};
