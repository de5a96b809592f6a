#include "device_name.h"

bool is_safe_device_name(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    if (!bytes.startsWith("/dev/") || bytes.size() <= 5 || bytes.size() > MORVIK_DEVICE_NAME_MAX)
        return false;
    if (bytes.contains(".."))
        return false;
    for (const char c : bytes) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.' || c == '/';
        if (!allowed)
            return false;
    }
    return true;
}
