<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>BaseTitleBar</name>
    <message>
        <source>about</source>
        <translation>About</translation>
    </message>
    <message>
        <source>help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Morvik</source>
        <translation>Morvik</translation>
    </message>
</context>
<context>
    <name>DiskTabWidget</name>
    <message>
        <source>Worn down to its life threshold</source>
        <translation>Worn down to its life threshold</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>The current operation is not complete</source>
        <translation>The current operation is not complete</translation>
    </message>
</context>
<context>
    <name>EmptyStateLabel</name>
    <message>
        <source>&lt;h3&gt;The Morvik service is not running&lt;/h3&gt;&lt;p&gt;The disk service morvik-service is not installed or not running, so no disk can be shown.&lt;/p&gt;&lt;p&gt;Install the Morvik package, or start the service:&lt;br/&gt;&lt;tt&gt;systemctl start morvik-service&lt;/tt&gt;&lt;/p&gt;</source>
        <translation>&lt;h3&gt;The Morvik service is not running&lt;/h3&gt;&lt;p&gt;The disk service morvik-service is not installed or not running, so no disk can be shown.&lt;/p&gt;&lt;p&gt;Install the Morvik package, or start the service:&lt;br/&gt;&lt;tt&gt;systemctl start morvik-service&lt;/tt&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Reading the disks is not allowed&lt;/h3&gt;&lt;p&gt;polkit refuses this session the right to read disk information: the session is not an active local one.&lt;/p&gt;&lt;p&gt;Log in at the machine's own screen, or ask the administrator for a polkit rule that allows it.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Reading the disks is not allowed&lt;/h3&gt;&lt;p&gt;polkit refuses this session the right to read disk information: the session is not an active local one.&lt;/p&gt;&lt;p&gt;Log in at the machine's own screen, or ask the administrator for a polkit rule that allows it.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h3&gt;No disk Morvik can work on&lt;/h3&gt;&lt;p&gt;Morvik works on SATA solid-state disks: whole disks the kernel lists.&lt;br/&gt;This machine has none; virtual disks and zram are not served.&lt;/p&gt;&lt;p&gt;Connect a SATA solid-state disk: it appears here when it arrives.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;No disk Morvik can work on&lt;/h3&gt;&lt;p&gt;Morvik works on SATA solid-state disks: whole disks the kernel lists.&lt;br/&gt;This machine has none; virtual disks and zram are not served.&lt;/p&gt;&lt;p&gt;Connect a SATA solid-state disk: it appears here when it arrives.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>HelpViewer</name>
    <message>
        <source>Morvik Help</source>
        <translation>Morvik Help</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>The help page %1 cannot be read.</source>
        <translation>The help page %1 cannot be read.</translation>
    </message>
    <message>
        <source>Morvik</source>
        <translation>Morvik</translation>
    </message>
    <message>
        <source>Open main screen</source>
        <translation>Open main screen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source> life value abnormal</source>
        <translation> has worn down to its life threshold</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>QTabBar::tab{color:black}</source>
        <translation>QTabBar::tab{color:black}</translation>
    </message>
</context>
<context>
    <name>MyStyleMessageBox</name>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignore</translation>
    </message>
</context>
</TS>
