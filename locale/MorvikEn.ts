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
