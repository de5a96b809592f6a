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
        <source>FW Version：</source>
        <translation>FW Version：</translation>
    </message>
    <message>
        <source>Update Version:</source>
        <translation>Update Version:</translation>
    </message>
    <message>
        <source>FireWare Upgrade</source>
        <translation>FireWare Upgrade</translation>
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
        <translation>Lastest version</translation>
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
        <translation>Upgrade success, please power off again.</translation>
    </message>
</context>
</TS>
