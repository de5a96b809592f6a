// The SATA host of a drive in sysfs, and files of the simulated machine.
#include "sim_testbed.h"

#include "sysfs_records.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace simdrive {

namespace {

// mkdir -p; false with *error when a folder cannot be made.
bool makeFolders(const std::string& path, std::string* error)
{
    // Searching from index 1 skips a leading slash. "/a/b/c" makes "/a" and "/a/b" here and
    // "/a/b/c" below. An existing folder (EEXIST) counts as success.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = "cannot make " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        *error = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool makeLink(const std::string& target, const std::string& link, std::string* error)
{
    ::unlink(link.c_str());
    if (::symlink(target.c_str(), link.c_str()) == 0)
        return true;
    *error = "cannot link " + link + ": " + std::strerror(errno);
    return false;
}

// sys/bus/<bus>/drivers/<driver> with its module and the device it drives.
bool linkDriver(const std::string& sys, const std::string& bus, const std::string& driver, const std::string& module,
                const std::string& devicePath, std::string* error)
{
    // Both link targets climb four levels from sys/bus/<bus>/drivers/<driver> back to sys.
    // devicePath is appended to "../../../..", so it must start with '/'.
    const std::string driverDir = sys + "/bus/" + bus + "/drivers/" + driver;
    // The link is named after the last component of devicePath.
    const std::string device = devicePath.substr(devicePath.rfind('/') + 1);
    return makeFolders(driverDir, error) && makeFolders(sys + "/module/" + module, error)
        && makeLink("../../../../module/" + module, driverDir + "/module", error)
        && makeLink("../../../.." + devicePath, driverDir + "/" + device, error);
}

} // namespace

bool SimTestbed::addSataHost(const std::string& name, std::string* error)
{
    const int index = diskIndex(name);
    const SimDrive* disk = drive(name);
    if (index < 0 || disk == nullptr) {
        *error = "no drive " + name + " to put behind a SATA host";
        return false;
    }
    // The disk index is the SCSI host number in "<port>:0:0:0" and also selects the disk's sysfs
    // path.
    const unsigned port = static_cast<unsigned>(index);
    const std::string sys = m_rootDir + "/sys";
    // One controller serves every disk; umockdev takes each device once.
    const bool controllerThere = ::access((sys + kAhciControllerPath + "/uevent").c_str(), F_OK) == 0;
    // The controller record and its driver links are added only for the first disk; later disks
    // find its uevent file and reuse it.
    if (!controllerThere
        && (!addRecord(ahciControllerRecord(), error)
            || !linkDriver(sys, "pci", "ahci", "ahci", kAhciControllerPath, error)))
        return false;
    // The SCSI device record must exist before the sd driver link and the disk's "device" link can
    // point at it.
    return addRecord(scsiDeviceRecord(port, disk->description().model), error)
        && linkDriver(sys, "scsi", "sd", "sd_mod", scsiDevicePath(port), error)
        && makeLink("../../../" + std::to_string(port) + ":0:0:0", sys + diskSysfsPath(name, port) + "/device", error);
}

bool SimTestbed::writeFile(const std::string& relativePath, const std::string& contents, std::string* error) const
{
    const std::string path = m_rootDir + "/" + relativePath;
    // The parent folder is everything before the last '/'; "proc/cpuinfo" makes <root>/proc.
    if (!makeFolders(path.substr(0, path.rfind('/')), error))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    file.close();
    // The stream state after close() reports a failed open, write or close together.
    if (file)
        return true;
    *error = "cannot write " + path;
    return false;
}

} // namespace simdrive
