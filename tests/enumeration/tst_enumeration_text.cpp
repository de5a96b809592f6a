// The rules that turn the tools' output into names, sizes and records, and
// the handling of the tools' pipes, without a bus.
#include "command_pipe.h"
#include "device_name.h"
#include "disk_list.h"
#include "drive_info.h"
#include "partition_naming.h"
#include "partitions.h"
#include "system_message.h"
#include "system_record.h"
#include "system_text.h"
#include "text_field.h"
#include "tool_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Copies by explicit length, so bytes after an embedded zero are kept and QCOMPARE sees exactly
// the UTF-8 bytes the routine returned.
QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

// Pipes this process holds open. (The system-log socket comes and goes with
// the logger and is not counted.)
int open_pipes()
{
    // Counts entries of /proc/self/fd whose link target names a pipe. pipesAreClosed compares a
    // count taken before with one taken after, so only the difference matters, not pipes the test
    // runner itself holds.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int pipes = 0;
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        // On Linux a pipe descriptor's link reads like "pipe:[inode]", which no file path
        // contains.
        if (QFile::symLinkTarget(fds.filePath(fd)).contains(QLatin1String("pipe:")))
            ++pipes;
    }
    return pipes;
}

bool has_unreaped_child()
{
    // waitpid with -1 and WNOHANG fails with ECHILD only when this process has no child at all. A
    // running child gives 0 and an exited one gives its pid, so both count as left behind. An
    // exited child is reaped by this call.
    errno = 0;
    return !(waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
}

// "卷" repeated: three bytes each.
QByteArray volumes(int count)
{
    // Each "卷" is three UTF-8 bytes, so volumes(21) is 63 bytes. With one leading "A" it is
    // exactly 64; with "AB" it is 65, and byte 64 falls inside the last character.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "卷";
    return text;
}

// A block device node of this machine that the service takes for a disk's
// name, for routines whose tools a test replaces; empty when there is none.
QByteArray some_block_device()
{
    const QDir blocks(QStringLiteral("/sys/class/block"));
    // Entries are taken in name order and the first one resolve_device_name accepts is returned,
    // so the choice is stable between runs on one machine.
    for (const QString& entry : blocks.entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name)) {
        const std::string device = resolve_device_name("/dev/" + entry.toStdString());
        if (!device.empty())
            return QByteArray::fromStdString(device);
    }
    return QByteArray();
}

} // namespace

// Calls the parsing and formatting routines directly and the tool-running routines through their
// pipes, with no bus service started.
class TextTest : public QObject
{
    Q_OBJECT

private:
    // Each routine that runs a tool, on this machine's root device.
    static void runEveryRoutine()
    {
        // Results are ignored and nothing is checked here. The routines run only so pipesAreClosed
        // can see what they leave open, whatever /dev/vda holds on this machine.
        int count = 0;
        getdiskpartions(count, QStringLiteral("/dev/vda"));
        PartationIsVisible_kylin("/dev/vda");
        // One zeroed buffer is reused by the routines below, and each is passed sizeof(name) as
        // its bound.
        char name[PARTITION_NAME_SIZE] = {};
        unsigned long long total = 0;
        unsigned long long avail = 0;
        setPartationInfo_kylin("/dev/vda", name, sizeof(name), total, avail);
        getpartname_kylin("/dev/vda", name, sizeof(name));
        getMountPoint(name, sizeof(name), "/dev/vda");
        list_whole_disks("test");
        find_system_disk("test");
        SystemMessage message;
        message.processorLinux();
        message.computerManufacturerLinux();
        message.BiosManufacturerLinux();
        std::string line;
        // seq prints 100000 lines while only the first is read, so the pipe is closed with the
        // command still writing; the later checks expect it to be waited for all the same.
        first_output_line("seq 100000", 127, line);
    }

private slots:
    void sizeText_data()
    {
        // Sizes are divided by 1000 and move to the next unit once the value reaches 1024, printed
        // with one decimal. For example, 1023999 is 1023.999 KB and prints 1024.0KB. 2000398934016
        // is 2000.4 GB, which is at least 1024, so it prints 2.0TB. At 1024 TB there is no larger
        // unit, and the text is empty.
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("nothing printed") << 0ULL << QByteArray("0.0KB卷");
        QTest::newRow("below a kilobyte") << 512ULL << QByteArray("0.5KB卷");
        QTest::newRow("largest in KB rounds up") << 1023999ULL << QByteArray("1024.0KB卷");
        QTest::newRow("1024 KB is MB") << 1024000ULL << QByteArray("1.0MB卷");
        QTest::newRow("10^9 is 1000 MB") << 1000000000ULL << QByteArray("1000.0MB卷");
        QTest::newRow("1024 * 10^6 is GB") << 1024000000ULL << QByteArray("1.0GB卷");
        QTest::newRow("500 GB disk") << 500107862016ULL << QByteArray("500.1GB卷");
        QTest::newRow("terabytes") << 2000398934016ULL << QByteArray("2.0TB卷");
        QTest::newRow("largest in TB") << 1023000000000000ULL << QByteArray("1023.0TB卷");
        QTest::newRow("too large for TB") << 1024000000000000ULL << QByteArray();
        QTest::newRow("largest number") << static_cast<qulonglong>(ULLONG_MAX) << QByteArray();
    }

    void sizeText()
    {
        QFETCH(qulonglong, size);
        QFETCH(QByteArray, text);
        QCOMPARE(bytes(partition_size_text(size)), text);
    }

    void displayName_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("mountPoint");
        QTest::addColumn<QByteArray>("name");
        // The two fixed names stand for the root and the data partition. The mount point decides
        // which one wins, not which marker the label holds, as the two "both labels" rows show.
        const QByteArray root("文件系统");
        const QByteArray data("数据盘");
        QTest::newRow("unlabelled root") << QByteArray() << QByteArray("/") << root;
        // With no label and no special mount point, the size text passed in, "20.0MB卷", becomes
        // the name.
        QTest::newRow("unlabelled elsewhere") << QByteArray() << QByteArray("/home") << QByteArray("20.0MB卷");
        // "_dde_data" anywhere in the label gives the data name only when the partition is mounted
        // exactly at /data. "Roota", matched case-sensitively anywhere in the label, gives the
        // root name only at "/".
        QTest::newRow("data label at /data") << QByteArray("DATA_dde_data") << QByteArray("/data") << data;
        QTest::newRow("data label at /mnt")
            << QByteArray("DATA_dde_data") << QByteArray("/mnt") << QByteArray("DATA_dde_data");
        QTest::newRow("data label below /data")
            << QByteArray("DATA_dde_data") << QByteArray("/data/x") << QByteArray("DATA_dde_data");
        QTest::newRow("data label anywhere in it") << QByteArray("x_dde_datax") << QByteArray("/data") << data;
        QTest::newRow("root label at /") << QByteArray("Roota") << QByteArray("/") << root;
        QTest::newRow("root label inside a label") << QByteArray("myRootaB") << QByteArray("/") << root;
        QTest::newRow("root label at /home") << QByteArray("Roota") << QByteArray("/home") << QByteArray("Roota");
        QTest::newRow("root label is case-sensitive") << QByteArray("roota") << QByteArray("/") << QByteArray("roota");
        QTest::newRow("other label at /") << QByteArray("Home") << QByteArray("/") << QByteArray("Home");
        QTest::newRow("both labels at /data") << QByteArray("Roota_dde_data") << QByteArray("/data") << data;
        QTest::newRow("both labels at /") << QByteArray("Roota_dde_data") << QByteArray("/") << root;
    }

    void displayName()
    {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, mountPoint);
        QFETCH(QByteArray, name);
        QCOMPARE(bytes(partition_display_name(label.toStdString(), "20.0MB卷", mountPoint.toStdString())), name);
    }

    void diskOfPartition_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("disk");
        // Each expected disk is the line up to its last letter: "/dev/dm-0" loses "-0",
        // "/dev/nvme0n1p2" keeps its "p", and a line with no letter yields nothing.
        QTest::newRow("sata partition") << QByteArray("/dev/sda2\n") << QByteArray("/dev/sda");
        QTest::newRow("two digits") << QByteArray("/dev/sdb10\n") << QByteArray("/dev/sdb");
        QTest::newRow("device mapper") << QByteArray("/dev/dm-0\n") << QByteArray("/dev/dm");
        QTest::newRow("whole disk") << QByteArray("/dev/vda\n") << QByteArray("/dev/vda");
        QTest::newRow("nvme keeps the namespace") << QByteArray("/dev/nvme0n1p2\n") << QByteArray("/dev/nvme0n1p");
        QTest::newRow("no newline") << QByteArray("/dev/sda1") << QByteArray("/dev/sda");
        QTest::newRow("nothing printed") << QByteArray() << QByteArray();
        QTest::newRow("only digits and signs") << QByteArray("12-3 /\n") << QByteArray();
    }

    void diskOfPartition()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, disk);
        QCOMPARE(bytes(disk_of_partition(line.toStdString())), disk);
    }

    void visibility_data()
    {
        QTest::addColumn<QByteArray>("mountPoint");
        QTest::addColumn<bool>("visible");
        // An empty mount point, anything containing "boot" (so "/mnt/boot2" too) and lsblk's
        // "[SWAP]" are hidden. The swap match is case-sensitive, so "/swap" stays visible.
        QTest::newRow("not mounted") << QByteArray() << false;
        QTest::newRow("root") << QByteArray("/") << true;
        QTest::newRow("data") << QByteArray("/data") << true;
        QTest::newRow("boot") << QByteArray("/boot") << false;
        QTest::newRow("efi") << QByteArray("/boot/efi") << false;
        QTest::newRow("boot anywhere in it") << QByteArray("/mnt/boot2") << false;
        QTest::newRow("swap") << QByteArray("[SWAP]") << false;
        QTest::newRow("swap is case-sensitive") << QByteArray("/swap") << true;
    }

    void visibility()
    {
        QFETCH(QByteArray, mountPoint);
        QFETCH(bool, visible);
        QCOMPARE(mountpoint_is_visible(mountPoint.toStdString()), visible);
    }

    void decimal_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qulonglong>("value");
        // Text that is not a number reads as 0, and leading blanks and a trailing newline are
        // allowed. A value past the range clamps at ULLONG_MAX instead of wrapping.
        QTest::newRow("empty") << QByteArray() << 0ULL;
        QTest::newRow("size") << QByteArray("20971520") << 20971520ULL;
        QTest::newRow("blanks and newline") << QByteArray("  42\n") << 42ULL;
        QTest::newRow("not a number") << QByteArray("SIZE") << 0ULL;
        QTest::newRow("overflow saturates")
            << QByteArray("99999999999999999999999") << static_cast<qulonglong>(ULLONG_MAX);
    }

    void decimal()
    {
        QFETCH(QByteArray, text);
        QFETCH(qulonglong, value);
        QCOMPARE(static_cast<qulonglong>(parse_decimal(text.toStdString())), value);
    }

    // A text that fits is stored whole, up to the field's last byte; only a
    // longer one is cut, at the field's width and never inside a UTF-8
    // character. The rest is zero and nothing is written past the field.
    void textField_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("shorter than the field: whole, zero after") << QByteArray("Roota") << 64 << QByteArray("Roota");
        QTest::newRow("one byte short: whole") << QByteArray(63, 'x') << 64 << QByteArray(63, 'x');
        QTest::newRow("filling the field exactly: whole") << QByteArray(64, 'x') << 64 << QByteArray(64, 'x');
        QTest::newRow("filling the field with characters: whole")
            << QByteArray("A") + volumes(21) << 64 << QByteArray("A") + volumes(21);
        QTest::newRow("longer: cut at the width") << QByteArray(65, 'x') << 64 << QByteArray(64, 'x');
        QTest::newRow("far longer: cut at the width") << QByteArray(300, 'x') << 64 << QByteArray(64, 'x');
        // "AB" plus 21 characters is 65 bytes, and the 21st character sits at bytes 62 to 64. A
        // cut at 64 would split it, so only 20 characters are kept (62 bytes), and bytes 62 and 63
        // are zero.
        QTest::newRow("longer, width inside a character: cut before it")
            << QByteArray("AB") + volumes(21) << 64 << QByteArray("AB") + volumes(20);
        QTest::newRow("memory field filled exactly: whole") << QByteArray(32, '7') << 32 << QByteArray(32, '7');
        QTest::newRow("memory field, longer: cut at its width") << QByteArray(40, '7') << 32 << QByteArray(32, '7');
        QTest::newRow("empty: all zero") << QByteArray() << 64 << QByteArray();
    }

    void textField()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, width);
        QFETCH(QByteArray, stored);
        // Sixteen 0xAA guard bytes follow the field. The three checks are: the stored prefix,
        // zeros from there up to the width, and the guard left untouched.
        QByteArray buffer(width + 16, '\xAA');
        copy_text_field(buffer.data(), static_cast<size_t>(width), text.toStdString());
        QCOMPARE(buffer.left(stored.size()), stored);
        QCOMPARE(buffer.mid(stored.size(), width - stored.size()), QByteArray(width - stored.size(), '\0'));
        QCOMPARE(buffer.mid(width), QByteArray(16, '\xAA'));
    }

    // A C string buffer keeps its last byte for the zero: what does not fit
    // before it is cut, never inside a UTF-8 character.
    void textString_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("size");
        // The size counts the terminating zero, so at most size - 1 bytes of text are kept.
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("shorter than the buffer: whole") << QByteArray("/media/u") << 256 << QByteArray("/media/u");
        QTest::newRow("filling all but the zero: whole") << QByteArray(255, 'm') << 256 << QByteArray(255, 'm');
        QTest::newRow("filling the buffer: cut before the zero") << QByteArray(256, 'm') << 256 << QByteArray(255, 'm');
        // "A" plus 21 characters is 64 bytes, but only 63 fit before the zero. The 21st character
        // would occupy bytes 61 to 63, so it is dropped and 61 bytes remain.
        QTest::newRow("zero's byte inside a character: cut before it")
            << QByteArray("A") + volumes(21) << 64 << QByteArray("A") + volumes(20);
        QTest::newRow("one byte: only the zero") << QByteArray("x") << 1 << QByteArray();
    }

    void textString()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        QFETCH(QByteArray, stored);
        QByteArray buffer(size + 16, '\xAA');
        copy_text_string(buffer.data(), static_cast<size_t>(size), text.toStdString());
        QCOMPARE(buffer.left(stored.size()), stored);
        QCOMPARE(buffer.mid(stored.size(), size - stored.size()), QByteArray(size - stored.size(), '\0'));
        QCOMPARE(buffer.mid(size), QByteArray(16, '\xAA'));
    }

    void memory_data()
    {
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<QString>("text");
        // Bytes are shown in GiB with two decimals. 8264646656 / 2^30 is about 7.697, printed as
        // 7.70, and one byte short of a GiB rounds up to 1.00.
        QTest::newRow("example") << 8264646656ULL << QStringLiteral("7.70 GB");
        QTest::newRow("none") << 0ULL << QStringLiteral("0.00 GB");
        QTest::newRow("one GiB") << (1ULL << 30) << QStringLiteral("1.00 GB");
        QTest::newRow("MiB below one GiB") << ((1ULL << 30) - 1) << QStringLiteral("1.00 GB");
        QTest::newRow("half a GiB more") << ((16ULL << 30) + (512ULL << 20)) << QStringLiteral("16.50 GB");
        QTest::newRow("bytes below a MiB dropped") << ((2ULL << 30) + (1ULL << 20) - 1) << QStringLiteral("2.00 GB");
    }

    void memory()
    {
        QFETCH(qulonglong, size);
        QFETCH(QString, text);
        QCOMPARE(memory_text(size), text);
    }

    void toolLines()
    {
        // processor_text collapses runs of blanks and tabs to one space and trims both ends.
        // controller_text drops the quotes around module names but keeps the leading blank, and an
        // empty text stays empty.
        QCOMPARE(processor_text(QStringLiteral("  Velta  Core 9 ")), QStringLiteral("Velta Core 9"));
        QCOMPARE(processor_text(QStringLiteral("\tVelta\t\tCore 9\n")), QStringLiteral("Velta Core 9"));
        QCOMPARE(controller_text(QStringLiteral(" \"ahci\", \"sd_mod\"")), QStringLiteral(" ahci, sd_mod"));
        QCOMPARE(controller_text(QString()), QString());
    }

    // Every field at its place, whole when it fits and cut at its width when
    // longer; a list with too few items leaves its fields zero.
    void systemRecord()
    {
        // The record has nine fixed fields. System name is at 0, version at 64, board maker at
        // 128, board version at 192, processor at 256 and controller at 320. Memory is at 384 and
        // is 32 wide; BIOS vendor is at 416 and BIOS version at 480. Each field except memory is
        // 64 wide, and the record ends at 544.
        SystemRecordTexts texts;
        texts.systemName = QString(70, QLatin1Char('n'));
        texts.systemVersion = QStringLiteral("12");
        // The board list has one item, so the board version field at 192 stays zero.
        texts.board = QStringList{QStringLiteral(" Velta Boards")};
        texts.processor = QString(100, QLatin1Char('p'));
        texts.controller = QStringLiteral(" ahci, sd_mod");
        // Only the first memory item lands in the record, its 40 digits cut to the 32-byte memory
        // field.
        texts.memory = QStringList{QString(40, QLatin1Char('9')), QStringLiteral("1.00 GB")};
        // "V" plus 30 characters is 91 bytes. Cut at 64, it keeps "V" and 21 characters, exactly
        // 64 bytes, so no zero follows.
        texts.bios = QStringList{QStringLiteral(" Velta"), QString::fromUtf8(QByteArray("V") + volumes(30))};
        const QByteArray record = build_system_record(texts);
        QCOMPARE(record.size(), 544);
        const auto field = [&record](int offset, int width) { return record.mid(offset, width); };
        const auto padded = [](const QByteArray& text, int width) {
            // Fills with zeros up to the field's width, the way the record stores a shorter text.
            return text + QByteArray(width - text.size(), '\0');
        };
        QCOMPARE(field(0, 64), QByteArray(64, 'n'));
        QCOMPARE(field(64, 64), padded("12", 64));
        QCOMPARE(field(128, 64), padded(" Velta Boards", 64));
        QCOMPARE(field(192, 64), QByteArray(64, '\0'));
        QCOMPARE(field(256, 64), QByteArray(64, 'p'));
        QCOMPARE(field(320, 64), padded(" ahci, sd_mod", 64));
        QCOMPARE(field(384, 32), QByteArray(32, '9'));
        QCOMPARE(field(416, 64), padded(" Velta", 64));
        QCOMPARE(field(480, 64), QByteArray("V") + volumes(21));

        // Default texts have empty strings and lists, so every byte of the record is zero.
        QCOMPARE(build_system_record(SystemRecordTexts()), QByteArray(544, '\0'));
    }

    // A command line is built only for a name that reaches a disk (the bus
    // tests try those); any other name builds none.
    void deviceCommands()
    {
        // Each name here carries shell syntax or a blank, climbs out of /dev, names a node that is
        // no disk, lacks the /dev path or is empty. device_command must return an empty line for
        // every one.
        for (const char* name : {"/dev/sda;reboot", "/dev/sda$(id)", "/dev/sda`id`", "/dev/sda|id", "/dev/sda&id",
                                 "/dev/sda\nid", "/dev/sda id", "/dev/../etc/passwd", "/dev/null", "sda", ""})
            QVERIFY2(device_command("fdisk -l %s", name).empty(), name);
    }

    // The word goes wherever the format names it, as it is; a line longer
    // than COMMAND_LINE_MAX is not built.
    void filledCommands_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("line");
        // fill_command adds no quotes of its own; the quotes belong to the word passed in.
        QTest::newRow("one place") << QByteArray("fdisk -l %s") << QByteArray("'/dev/sda'")
                                   << QByteArray("fdisk -l '/dev/sda'");
        QTest::newRow("two places") << QByteArray("df -h %s | grep %s") << QByteArray("'/dev/sda1'")
                                    << QByteArray("df -h '/dev/sda1' | grep '/dev/sda1'");
        // The word "'/dev/sdaa'x" is 12 characters, so putting it in place of "%s" gives a line of
        // exactly COMMAND_LINE_MAX characters; "xy" makes it one longer.
        const QByteArray wide = QByteArray(COMMAND_LINE_MAX - 12, ' ') + "%s";
        QTest::newRow("line of the longest length: built")
            << wide << QByteArray("'/dev/sdaa'") + "x" << QByteArray(COMMAND_LINE_MAX - 12, ' ') + "'/dev/sdaa'x";
        QTest::newRow("one character longer: not built") << wide << QByteArray("'/dev/sdaa'") + "xy" << QByteArray();
    }

    void filledCommands()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, line);
        QCOMPARE(QByteArray::fromStdString(fill_command(format.constData(), word.toStdString())), line);
    }

    // An overlong line is cut and its rest skipped, not read as a line of
    // its own; a last line without newline still counts.
    void pipeLines()
    {
        CommandPipe pipe;
        // printf's %0300d with no argument prints 300 zeros, longer than the 255-byte limit below,
        // followed by two more lines, the last without a newline.
        QVERIFY(pipe.open("printf '%0300d\\nsecond\\nlast'"));
        std::string line;
        // The first read returns 255 zeros with no newline. The remaining 45 zeros and their
        // newline are skipped, so the next read starts at "second".
        QVERIFY(pipe.readLine(line, 255));
        QCOMPARE(line, std::string(255, '0'));
        QVERIFY(pipe.readLine(line, 255));
        QCOMPARE(line, std::string("second\n"));
        QVERIFY(pipe.readLine(line, 255));
        QCOMPARE(line, std::string("last"));
        QVERIFY(!pipe.readLine(line, 255));
        // close returns the command's wait status. Closing again returns -1 instead of waiting a
        // second time.
        QCOMPARE(WEXITSTATUS(pipe.close()), 0);
        QCOMPARE(pipe.close(), -1);
    }

    // Every routine closes its pipes and waits for its commands, whatever it
    // read: no descriptor and no child is left behind.
    void pipesAreClosed()
    {
        const int before = open_pipes();
        // With five rounds, a pipe leaked once per run would show as five extra.
        for (int round = 0; round < 5; ++round)
            runEveryRoutine();
        QCOMPARE(open_pipes(), before);
        QVERIFY(!has_unreaped_child());
    }

    // fdisk may list more partitions when the record is filled than when it
    // was counted: no more records are written than there is room for.
    void recordsStayWithinTheCount()
    {
        QTemporaryDir tools;
        // Each fake tool is a shell script made executable by its owner, so a PATH lookup in the
        // routines finds it ahead of the real one.
        const auto tool = [&tools](const char* name, const QByteArray& script) {
            QFile file(tools.filePath(QString::fromLatin1(name)));
            file.open(QIODevice::WriteOnly);
            file.write("#!/bin/sh\n" + script);
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // The routines take only names of block devices: the fake fdisk lists
        // a device of this machine as each partition.
        const QByteArray device = some_block_device();
        // Without a block device that resolves, the fake fdisk would have no accepted name to
        // list.
        if (device.isEmpty())
            QSKIP("this machine has no block device under /dev");
        // The fake fdisk lists the same device as five partitions, more than the capacity of two
        // given below.
        tool("fdisk", "for i in 1 2 3 4 5; do echo \"" + device + " 2048 4095 2048 1M 83 Linux\"; done\n");
        tool("lsblk", "echo \"sdx1 8:1 0 1M 0 part $(pwd)\"\n");
        tool("df", "echo \"$2 1M 0 1M 0% $(pwd)\"\n");
        const QByteArray path = qgetenv("PATH");
        // The fake tools' folder goes first in PATH. The old PATH is restored right after the
        // call, before any check that could return early and leave it changed for later tests.
        qputenv("PATH", tools.path().toLocal8Bit() + ':' + path);

        const int capacity = 2;
        // There is room for the header and exactly two partition records, followed by 64 guard
        // bytes of 0xAA that must stay untouched.
        const size_t size = sizeof(DRIVE_INFO_SERVICE) + capacity * sizeof(PARTITION_INFO_S);
        QByteArray buffer(static_cast<int>(size) + 64, '\xAA');
        memset(buffer.data(), 0, size);
        // The device name is placed at the start of the zeroed header as the disk the routine is
        // asked about.
        memcpy(buffer.data(), device.constData(), static_cast<size_t>(device.size()));
        const int result = getDriveInformationLinux(reinterpret_cast<DRIVE_INFO_SERVICE*>(buffer.data()), capacity);
        qputenv("PATH", path);

        QCOMPARE(result, 0);
        // The count stops at the capacity of two although fdisk listed five, and the guard bytes
        // show nothing was written past the second record.
        QCOMPARE(reinterpret_cast<DRIVE_INFO_SERVICE*>(buffer.data())->count, capacity);
        QCOMPARE(buffer.mid(static_cast<int>(size)), QByteArray(64, '\xAA'));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TextTest)
#include "tst_enumeration_text.moc"
