// libFuzzer target: arbitrary bytes as the output of the tools the disk
// enumeration runs (lsblk, fdisk, df, the system information commands).
// Each output line, cut the way the command pipe reads it, goes through the
// readers the enumeration applies to such lines, and the results are put in
// the fixed-size fields of the records the service returns. Checked: a
// disk name is a start of its line, a size text fits its field, a field
// holds a text that fits it whole and cuts a longer one at its width, never
// splitting a UTF-8 character, a C string buffer keeps its zero, a quoted
// text reads back unchanged as one shell word, and a device name only
// reaches a shell command line as the quoted kernel's path of a block device
// under /dev.
#include "command_pipe.h"
#include "device_name.h"
#include "drive_info.h"
#include "partition_naming.h"
#include "shell_quote.h"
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

// A field of exactly width bytes, filled with text; and a C string buffer of
// that size.
void checkField(const std::string& text, size_t width)
{
    std::unique_ptr<char[]> field(new char[width + 1]);
    memset(field.get(), 0x7F, width + 1);
    copy_text_field(field.get(), width, text);
    const size_t length = utf8_fitting_length(text, width);
    FUZZ_CHECK(length <= width && length <= text.size());
    FUZZ_CHECK(text.size() > width || length == text.size());
    FUZZ_CHECK(length == text.size() || length == 0 || !continuationByte(text[length]));
    FUZZ_CHECK(memcmp(field.get(), text.data(), length) == 0);
    static const char zeros[COMMAND_LINE_MAX + 1] = {};
    FUZZ_CHECK(width <= sizeof(zeros) && memcmp(field.get() + length, zeros, width - length) == 0);
    FUZZ_CHECK(field[width] == 0x7F);

    memset(field.get(), 0x7F, width + 1);
    copy_text_string(field.get(), width, text);
    const size_t kept = utf8_fitting_length(text, width - 1);
    FUZZ_CHECK(memcmp(field.get(), text.data(), kept) == 0);
    FUZZ_CHECK(memcmp(field.get() + kept, zeros, width - kept) == 0);
    FUZZ_CHECK(field[width] == 0x7F);
}

// What the shell makes of a word in single quotes, with '\'' for each quote
// inside: the text, or false for a word of another form.
bool unquoted(const std::string& word, std::string& text)
{
    text.clear();
    size_t i = 0;
    while (i < word.size()) {
        if (word[i] == '\\' && i + 1 < word.size() && word[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
        }
        if (word[i] != '\'')
            return false;
        const size_t end = word.find('\'', i + 1);
        if (end == std::string::npos)
            return false;
        text += word.substr(i + 1, end - i - 1);
        i = end + 1;
    }
    return !word.empty();
}

void checkQuoted(const std::string& line)
{
    std::string text;
    FUZZ_CHECK(unquoted(shell_quoted(line), text));
    FUZZ_CHECK(text == line);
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

void checkCommand(const std::string& line)
{
    const std::string command = device_command("df -h %s | grep %s |awk '{print $6}'", line);
    if (command.empty())
        return;
    FUZZ_CHECK(command.size() <= COMMAND_LINE_MAX);
    const std::string device = resolve_device_name(line);
    FUZZ_CHECK(device.compare(0, 5, "/dev/") == 0);
    const std::string word = shell_quoted(device);
    FUZZ_CHECK(command == "df -h " + word + " | grep " + word + " |awk '{print $6}'");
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
        checkQuoted(line);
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
    // Every field (the memory field of 32 bytes among the 64-byte ones) of a
    // text without zero bytes is zero after the first zero in it.
    const struct {
        int start;
        int width;
        QString text;
    } fields[] = {{0, 64, texts.systemName},        {64, 64, texts.systemVersion},  {128, 64, texts.board.value(0)},
                  {192, 64, texts.board.value(1)},  {256, 64, texts.processor},     {320, 64, texts.controller},
                  {384, 32, texts.memory.value(0)}, {416, 64, texts.bios.value(0)}, {480, 64, texts.bios.value(1)}};
    for (const auto& f : fields) {
        const QByteArray field = record.mid(f.start, f.width);
        const int zero = field.indexOf('\0');
        FUZZ_CHECK(f.text.contains(QChar(0)) || zero < 0 || field.mid(zero) == QByteArray(f.width - zero, '\0'));
    }
    return 0;
}
