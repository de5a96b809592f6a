#include "protocol_interface.h"

#include "linux/linux_common.h"

#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char G_PROTOCOL_INTERFACE_VERSION[] = "libprotocol_interface version:1.1.0 (2020-08-07 13时47分43秒)";

PROTOCOL_LIST_S sg_list = {nullptr};

const char* protocol_interface_version(void)
{
    return G_PROTOCOL_INTERFACE_VERSION;
}

void register_protocol(PPROTOCOL_FUNC_S v_func)
{
    v_func->list.next = sg_list.next;
    sg_list.next = &v_func->list;
}

PPROTOCOL_FUNC_S get_protocol_func(SELECT_PROTOCOL_TYPE ptl)
{
    /* Built once by the first caller; the service looks up from one thread. */
    static bool registered = false;
    if (!registered) {
        registered = true;
        register_scsi_ata();
        register_scsi();
    }
    for (PROTOCOL_LIST_S* node = sg_list.next; node != nullptr; node = node->next) {
        /* list is the first member of protocol_func_s */
        PPROTOCOL_FUNC_S func = reinterpret_cast<PPROTOCOL_FUNC_S>(node);
        if (func->ptl == ptl) {
            return func;
        }
    }
    return nullptr;
}

bool path_in_root_owned_dirs(const char* v_path)
{
    char prefix[PATH_MAX];
    const size_t len = strnlen(v_path, sizeof(prefix));
    if (v_path[0] != '/' || len >= sizeof(prefix)) {
        return false;
    }
    for (size_t i = 0; i < len; ++i) {
        if (v_path[i] != '/') {
            continue;
        }
        memcpy(prefix, v_path, i == 0 ? 1 : i);
        prefix[i == 0 ? 1 : i] = '\0';
        struct stat st;
        if (stat(prefix, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0
            || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            return false;
        }
    }
    return true;
}

int open_disk_handle(const char* v_disk_name, int v_share)
{
    /* Only block-device nodes are opened. The path is checked with stat()
     * before opening: a simulated node (umockdev) is a block device only to
     * stat(), fstat() of its descriptor says regular file. */
    struct stat st;
    if (v_disk_name == nullptr || !path_in_root_owned_dirs(v_disk_name) || stat(v_disk_name, &st) != 0
        || !S_ISBLK(st.st_mode)) {
        return -1;
    }
    int flags = v_share == 1 ? O_RDWR : (O_RDWR | O_EXCL);
    return open(v_disk_name, flags);
}

void close_disk_handle(int v_handle)
{
    close(v_handle);
}
