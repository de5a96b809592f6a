<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>BaseTitleBar</name>
    <message>
        <source>about</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>help</source>
        <translation>帮助</translation>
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
        <translation>已磨损到寿命阈值</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The current operation is not complete</source>
        <translation>当前操作尚未完成</translation>
    </message>
</context>
<context>
    <name>HelpViewer</name>
    <message>
        <source>Morvik Help</source>
        <translation>Morvik 帮助</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>The help page %1 cannot be read.</source>
        <translation>无法读取帮助页面 %1。</translation>
    </message>
    <message>
        <source>Morvik</source>
        <translation>Morvik</translation>
    </message>
    <message>
        <source>Open main screen</source>
        <translation>打开主界面</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source> life value abnormal</source>
        <translation> 寿命值异常</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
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
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
</context>
</TS>
