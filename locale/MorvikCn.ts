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
    <name>EmptyStateLabel</name>
    <message>
        <source>&lt;h3&gt;The Morvik service is not running&lt;/h3&gt;&lt;p&gt;The disk service morvik-service is not installed or not running, so no disk can be shown.&lt;/p&gt;&lt;p&gt;Install the Morvik package, or start the service:&lt;br/&gt;&lt;tt&gt;systemctl start morvik-service&lt;/tt&gt;&lt;/p&gt;</source>
        <translation>&lt;h3&gt;Morvik 服务未运行&lt;/h3&gt;&lt;p&gt;磁盘服务 morvik-service 未安装或未运行，因此无法显示任何磁盘。&lt;/p&gt;&lt;p&gt;请安装 Morvik 软件包，或启动该服务：&lt;br/&gt;&lt;tt&gt;systemctl start morvik-service&lt;/tt&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h3&gt;Reading the disks is not allowed&lt;/h3&gt;&lt;p&gt;polkit refuses this session the right to read disk information: the session is not an active local one.&lt;/p&gt;&lt;p&gt;Log in at the machine's own screen, or ask the administrator for a polkit rule that allows it.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;不允许读取磁盘&lt;/h3&gt;&lt;p&gt;polkit 拒绝本会话读取磁盘信息：本会话不是活动的本地会话。&lt;/p&gt;&lt;p&gt;请在本机的屏幕前登录，或请管理员添加允许读取的 polkit 规则。&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;h3&gt;No disk Morvik can work on&lt;/h3&gt;&lt;p&gt;Morvik works on SATA solid-state disks: whole disks the kernel lists.&lt;br/&gt;This machine has none; virtual disks and zram are not served.&lt;/p&gt;&lt;p&gt;Connect a SATA solid-state disk: it appears here when it arrives.&lt;/p&gt;</source>
        <translation>&lt;h3&gt;没有 Morvik 可以处理的磁盘&lt;/h3&gt;&lt;p&gt;Morvik 处理 SATA 固态硬盘：内核列出的整块磁盘。&lt;br/&gt;本机没有这样的磁盘；不支持虚拟磁盘和 zram。&lt;/p&gt;&lt;p&gt;请连接一块 SATA 固态硬盘：它一接入就会显示在这里。&lt;/p&gt;</translation>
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
