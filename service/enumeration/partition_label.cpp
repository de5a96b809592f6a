#include "partition_label.h"

#include <blkid/blkid.h>

#include <cstdlib>

std::string partition_label(const char* part)
{
    if (!part)
        return std::string();
    // No cache file: the device itself is probed on every call.
    blkid_cache cache = nullptr;
    if (blkid_get_cache(&cache, "/dev/null") != 0)
        return std::string();
    std::string label;
    char* value = blkid_get_tag_value(cache, "LABEL", part);
    if (value) {
        label = value;
        free(value);
    }
    blkid_put_cache(cache);
    return label;
}
