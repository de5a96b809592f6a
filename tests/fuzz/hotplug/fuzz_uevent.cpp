// libFuzzer target: arbitrary bytes as one datagram of the uevent channel,
// as the kernel or the udev daemon would send it, handed to the hot-plug
// parser in a buffer of exactly their length. A reported disk must come from
// an add or remove event of a whole disk and carry its /dev path; the
// property lookup must point inside the message, just behind its key.
#include "HotPlugThread.h"

#include "fuzz_check.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Report {
    int count = 0;
    int status = -1;
    QString disk;
};

Report g_report;

HotPlugThread& parser()
{
    static HotPlugThread* const thread = [] {
        auto* t = new HotPlugThread;
        QObject::connect(t, &HotPlugThread::thread_hotplus_signal, [](int status, QString disk) {
            ++g_report.count;
            g_report.status = status;
            g_report.disk = disk;
        });
        return t;
    }();
    return *thread;
}

bool contains(const std::vector<char>& message, const char* text)
{
    const size_t length = strlen(text);
    if (message.size() < length)
        return false;
    for (size_t at = 0; at + length <= message.size(); ++at) {
        if (memcmp(message.data() + at, text, length) == 0)
            return true;
    }
    return false;
}

void checkLookup(const std::vector<char>& message, const char* key)
{
    const int length = static_cast<int>(message.size());
    const char* value = parser().parse_key_value(message.data(), length, key);
    if (!value)
        return;
    const size_t keyLength = strlen(key);
    FUZZ_CHECK(value >= message.data() + keyLength);
    FUZZ_CHECK(value <= message.data() + message.size());
    FUZZ_CHECK(memcmp(value - keyLength, key, keyLength) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    std::vector<char> message(data, data + size);

    g_report = Report();
    parser().parse_udevent_data(message.data(), static_cast<int>(message.size()));
    FUZZ_CHECK(g_report.count <= 1);
    if (g_report.count == 1) {
        FUZZ_CHECK(g_report.status == 0 || g_report.status == 1);
        FUZZ_CHECK(g_report.disk.startsWith(QStringLiteral("/dev/")));
        FUZZ_CHECK(contains(message, g_report.status == 1 ? "ACTION=add" : "ACTION=remove"));
        FUZZ_CHECK(contains(message, "DEVTYPE=disk"));
    }
    // The parser must not have changed the message.
    FUZZ_CHECK(memcmp(message.data(), data, size) == 0);

    for (const char* key : {"ACTION=", "DEVNAME=", "DEVTYPE=", "SUBSYSTEM=", "="})
        checkLookup(message, key);
    return 0;
}
