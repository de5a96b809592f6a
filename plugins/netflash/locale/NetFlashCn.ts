<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UpgradeFw</name>
    <message>
        <source>Form</source>
        <translation>窗体</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>概要</translation>
    </message>
    <message>
        <source>FW Version:</source>
        <translation>固件版本：</translation>
    </message>
    <message>
        <source>Update Version:</source>
        <translation>更新版本：</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
</context>
<context>
    <name>UpgradeProductFw</name>
    <message>
        <source>NetFlash</source>
        <translation>在线升级</translation>
    </message>
    <message>
        <source>Lastest version</source>
        <translation>最新版</translation>
    </message>
    <message>
        <source>Critical</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Please select a target disk.</source>
        <translation>请选择目标磁盘。</translation>
    </message>
    <message>
        <source>Another operation is running on this disk.</source>
        <translation>此磁盘上的另一项操作尚未结束。</translation>
    </message>
    <message>
        <source>Upgrade failed.</source>
        <translation>升级失败。</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Upgrade success, please power off again.</source>
        <translation>升级成功，请断电后重新开机。</translation>
    </message>
    <message>
        <source>There is not enough memory for the firmware.</source>
        <translation>内存不足，无法容纳固件。</translation>
    </message>
    <message>
        <source>The update server cannot be reached.</source>
        <translation>无法连接更新服务器。</translation>
    </message>
    <message>
        <source>The connection to the update server was interrupted.</source>
        <translation>与更新服务器的连接中断了。</translation>
    </message>
    <message>
        <source>The update server sent damaged or incomplete data.</source>
        <translation>更新服务器发送的数据已损坏或不完整。</translation>
    </message>
    <message>
        <source>The disk's identity cannot be read.</source>
        <translation>无法读取磁盘信息。</translation>
    </message>
    <message>
        <source>The update server offered firmware of an unusable size.</source>
        <translation>更新服务器提供的固件大小不可用。</translation>
    </message>
    <message>
        <source>The update server no longer offers newer firmware for this disk.</source>
        <translation>更新服务器不再为此磁盘提供更新的固件。</translation>
    </message>
    <message>
        <source>The firmware cannot be saved for the upgrade.</source>
        <translation>无法保存用于升级的固件。</translation>
    </message>
    <message>
        <source>You are not allowed to change the disk's firmware.</source>
        <translation>您无权更改此磁盘的固件。</translation>
    </message>
    <message>
        <source>The disk service does not answer.</source>
        <translation>磁盘服务没有应答。</translation>
    </message>
    <message>
        <source>The drive refused the firmware.</source>
        <translation>磁盘拒绝了此固件。</translation>
    </message>
    <message>
        <source>The upgrade was stopped before the firmware was written.</source>
        <translation>升级在写入固件之前已停止。</translation>
    </message>
    <message>
        <source>The firmware's signature is missing or not from a trusted key; nothing was written to the disk.</source>
        <translation>固件签名缺失或并非由受信任的密钥签署，未向磁盘写入任何内容。</translation>
    </message>
    <message>
        <source>No usable answer from the update server</source>
        <translation>更新服务器没有可用的应答</translation>
    </message>
    <message>
        <source>Update server unreachable</source>
        <translation>无法连接更新服务器</translation>
    </message>
    <message>
        <source>Disk identity unreadable</source>
        <translation>无法读取磁盘信息</translation>
    </message>
    <message>
        <source>Upgrade the firmware of %1 from %2 to %3?
Do not cut the power or remove the disk until the upgrade has ended.</source>
        <translation>将 %1 的固件从 %2 升级到 %3？
升级结束之前，请勿断电或移除磁盘。</translation>
    </message>
    <message>
        <source>Firmware Upgrade</source>
        <translation>固件升级</translation>
    </message>
</context>
</TS>
