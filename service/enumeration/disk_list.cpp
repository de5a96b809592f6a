#include "disk_list.h"

#include "command_pipe.h"
#include "servicelog.h"
#include "tool_text.h"

#include <sys/wait.h>

#include <cerrno>

namespace {

// Whole disks by lsblk's TYPE column, one raw line per device without its
// partitions or holders: a text match on the line would also take partitions
// whose mount point has "disk" in it.
const char kListDisks[] = "lsblk -d -n -r -o NAME,TYPE | awk '$2 == \"disk\" {print \"/dev/\"$1}'";
const char kRootDevice[] = "df | grep -E \" /$\" | awk '{print $1}'";
const char kBootDevice[] = "df | grep -E \" /boot$\" | awk '{print $1}'";
const size_t kLineMax = 511;

} // namespace

void log_command_end(const char* method, int status)
{
    if (status == -1 || WIFSIGNALED(status))
        service_log(LOG_WARNING, "%s CMD_ABNORMAL_EXIT", method);
    else
        service_log(LOG_WARNING, "%s WEXITSTATUS '%d'", method, WEXITSTATUS(status));
}

QStringList list_whole_disks(const char* method)
{
    QStringList disks;
    CommandPipe pipe;
    if (!pipe.open(kListDisks)) {
        service_log(LOG_WARNING, "%s sys error '%d'", method, errno);
        return disks;
    }
    std::string line;
    while (pipe.readLine(line, kLineMax)) {
        const std::string disk = without_newline(line);
        if (!disk.empty())
            disks << QString::fromStdString(disk);
    }
    log_command_end(method, pipe.close());
    return disks;
}

QString find_system_disk(const char* method)
{
    CommandPipe pipe;
    if (!pipe.open(kRootDevice) && !pipe.open(kBootDevice)) {
        service_log(LOG_WARNING, "%s sys error '%d'", method, errno);
        return QString();
    }
    std::string line;
    pipe.readLine(line, kLineMax);
    log_command_end(method, pipe.close());
    return QString::fromStdString(disk_of_partition(line));
}
