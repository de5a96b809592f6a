// libFuzzer target: arbitrary bytes as the output of the tools the disk
// enumeration runs (lsblk, fdisk, df, the system information commands).
// Each output line, cut the way the command pipe reads it, goes through the
// readers the enumeration applies to such lines, and the results are put in
// the fixed-size fields of the records the service returns. Checked: a
// disk name is a start of its line, a size text fits its field, fields
// always end in a zero and never split a UTF-8 character, and a device name
// only reaches a shell command line when it is a plain /dev path.
#include "command_pipe.h"
#include "drive_info.h"
#include "partition_naming.h"
#include "system_record.h"
#include "system_text.h"
#include "text_field.h"
#include "tool_text.h"

#include "fuzz_check.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The lines as CommandPipe::readLine hands them out: at most maxChars
// characters of each, its newline included when it fits.
std::vector<std::string> readLines(const uint8_t* data, size_t size, size_t maxChars)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (line.size() < maxChars)
            line.push_back(c);
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool continuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A field of exactly width bytes, filled with text.
void checkField(const std::string& text, size_t width)
{
    std::unique_ptr<char[]> field(new char[width]);
    memset(field.get(), 0x7F, width);
    copy_text_field(field.get(), width, text);
    const size_t length = utf8_fitting_length(text, width - 1);
    FUZZ_CHECK(length <= width - 1 && length <= text.size());
    FUZZ_CHECK(length == text.size() || length == 0 || !continuationByte(text[length]));
    FUZZ_CHECK(memcmp(field.get(), text.data(), length) == 0);
    static const char zeros[COMMAND_LINE_MAX + 1] = {};
    FUZZ_CHECK(width <= sizeof(zeros) && memcmp(field.get() + length, zeros, width - length) == 0);
}

void checkDisk(const std::string& line)
{
    const std::string disk = disk_of_partition(line);
    FUZZ_CHECK(line.compare(0, disk.size(), disk) == 0);
    FUZZ_CHECK(disk.empty() || static_cast<unsigned char>(disk.back()) > '9');
    for (size_t i = disk.size(); i < line.size(); ++i)
        FUZZ_CHECK(static_cast<unsigned char>(line[i]) <= '9');
}

void checkSize(const std::string& line)
{
    const unsigned long long bytes = parse_decimal(line);
    const std::string text = partition_size_text(bytes);
    if (bytes < 1024ULL * 1000000000000ULL)
        FUZZ_CHECK(!text.empty());
    if (!text.empty()) {
        // "1023.9GB卷": at most four digits, the point, one decimal, the unit, the suffix.
        FUZZ_CHECK(text.size() <= 6 + 2 + strlen(PARTITION_SIZE_SUFFIX));
        checkField(text, PARTITION_NAME_SIZE);
    }
}

bool plainDevicePath(const std::string& name)
{
    if (name.compare(0, 5, "/dev/") != 0 || name.size() <= 5 || name.size() > 63 || name.find("..") != std::string::npos)
        return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.' || c == '/';
        if (!allowed)
            return false;
    }
    return true;
}

void checkCommand(const std::string& line)
{
    const std::string name(line.c_str()); // as far as a C string reaches
    const std::string command = device_command("df -h %s | grep %s |awk '{print $6}'", name.c_str());
    if (command.empty())
        return;
    FUZZ_CHECK(command.size() <= COMMAND_LINE_MAX);
    FUZZ_CHECK(plainDevicePath(name));
    FUZZ_CHECK(command == "df -h " + name + " | grep " + name + " |awk '{print $6}'");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192)
        return 0;
    const std::vector<std::string> lines = readLines(data, size, COMMAND_LINE_MAX);
    SystemRecordTexts texts;
    std::string previous;
    for (const std::string& raw : lines) {
        FUZZ_CHECK(raw.size() <= COMMAND_LINE_MAX);
        const std::string line = without_newline(raw);
        FUZZ_CHECK(line.size() + 1 >= raw.size() && raw.compare(0, line.size(), line) == 0);
        checkDisk(raw);
        checkSize(line);
        checkCommand(line);
        mountpoint_is_visible(line);
        checkField(line, PARTITION_NAME_SIZE);
        checkField(line, COMMAND_LINE_MAX + 1);
        checkField(line, 1);

        // A label, the size text and the mount point df printed.
        const std::string name = partition_display_name(previous, partition_size_text(parse_decimal(line)), line);
        checkField(name, PARTITION_NAME_SIZE);
        previous = line;

        const QString text = QString::fromStdString(line);
        texts.processor = processor_text(text);
        FUZZ_CHECK(!texts.processor.startsWith(QLatin1Char(' ')) && !texts.processor.endsWith(QLatin1Char(' ')));
        texts.controller = controller_text(text);
        FUZZ_CHECK(!texts.controller.contains(QLatin1Char('"')));
        texts.memory = QStringList{memory_text(parse_decimal(line)), memory_text(~0ULL - parse_decimal(line))};
        texts.board << text;
        texts.bios.prepend(text);
        texts.systemName = texts.systemVersion;
        texts.systemVersion = text;
    }
    const QByteArray record = build_system_record(texts);
    FUZZ_CHECK(record.size() == SYSTEM_RECORD_SIZE);
    // Every field ends in a zero: 64-byte fields, the memory field of 32.
    for (const int end : {63, 127, 191, 255, 319, 383, 415, 479, 543})
        FUZZ_CHECK(record.at(end) == '\0');
    return 0;
}
