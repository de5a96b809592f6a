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
        <source>FW Version：</source>
        <translation>固件版本：</translation>
    </message>
    <message>
        <source>Update Version:</source>
        <translation>更新版本：</translation>
    </message>
    <message>
        <source>FireWare Upgrade</source>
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
</context>
</TS>
