<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>UpgradeFw</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Summary</translation>
    </message>
    <message>
        <source>FW Version:</source>
        <translation>FW Version:</translation>
    </message>
    <message>
        <source>Update Version:</source>
        <translation>Update Version:</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>Firmware Upgrade</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Upgrade</translation>
    </message>
</context>
<context>
    <name>UpgradeProductFw</name>
    <message>
        <source>NetFlash</source>
        <translation>NetFlash</translation>
    </message>
    <message>
        <source>Lastest version</source>
        <translation>Latest version</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>Critical</translation>
    </message>
    <message>
        <source>Please select a target disk.</source>
        <translation>Please select a target disk.</translation>
    </message>
    <message>
        <source>Another operation is running on this disk.</source>
        <translation>Another operation is running on this disk.</translation>
    </message>
    <message>
        <source>Upgrade failed.</source>
        <translation>Upgrade failed.</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Upgrade success, please power off again.</source>
        <translation>The upgrade succeeded. Power the machine off and on again.</translation>
    </message>
    <message>
        <source>There is not enough memory for the firmware.</source>
        <translation>There is not enough memory for the firmware.</translation>
    </message>
    <message>
        <source>The update server cannot be reached.</source>
        <translation>The update server cannot be reached.</translation>
    </message>
    <message>
        <source>The connection to the update server was interrupted.</source>
        <translation>The connection to the update server was interrupted.</translation>
    </message>
    <message>
        <source>The update server sent damaged or incomplete data.</source>
        <translation>The update server sent damaged or incomplete data.</translation>
    </message>
    <message>
        <source>The disk's identity cannot be read.</source>
        <translation>The disk's identity cannot be read.</translation>
    </message>
    <message>
        <source>The update server offered firmware of an unusable size.</source>
        <translation>The update server offered firmware of an unusable size.</translation>
    </message>
    <message>
        <source>The update server no longer offers newer firmware for this disk.</source>
        <translation>The update server no longer offers newer firmware for this disk.</translation>
    </message>
    <message>
        <source>The firmware cannot be saved for the upgrade.</source>
        <translation>The firmware cannot be saved for the upgrade.</translation>
    </message>
    <message>
        <source>You are not allowed to change the disk's firmware.</source>
        <translation>You are not allowed to change the disk's firmware.</translation>
    </message>
    <message>
        <source>The disk service does not answer.</source>
        <translation>The disk service does not answer.</translation>
    </message>
    <message>
        <source>The drive refused the firmware.</source>
        <translation>The drive refused the firmware.</translation>
    </message>
    <message>
        <source>The upgrade was stopped before the firmware was written.</source>
        <translation>The upgrade was stopped before the firmware was written.</translation>
    </message>
    <message>
        <source>The firmware's signature is missing or not from a trusted key; nothing was written to the disk.</source>
        <translation>The firmware's signature is missing or not from a trusted key; nothing was written to the disk.</translation>
    </message>
    <message>
        <source>No usable answer from the update server</source>
        <translation>No usable answer from the update server</translation>
    </message>
    <message>
        <source>Update server unreachable</source>
        <translation>Update server unreachable</translation>
    </message>
    <message>
        <source>Disk identity unreadable</source>
        <translation>Disk identity unreadable</translation>
    </message>
    <message>
        <source>Upgrade the firmware of %1 from %2 to %3?
Do not cut the power or remove the disk until the upgrade has ended.</source>
        <translation>Upgrade the firmware of %1 from %2 to %3?
Do not cut the power or remove the disk until the upgrade has ended.</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>Firmware Upgrade</translation>
    </message>
</context>
</TS>
