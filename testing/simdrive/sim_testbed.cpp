/*
 * Owns a umockdev testbed and the simulated drives in it. addDrive checks the name, adds the
 * disk's sysfs record, places the drive's files, initialises the drive and attaches its ioctl
 * handler to /dev/<name>. Only then does it store the slot. The destructor detaches the handlers
 * and destroys the testbed before the drives, so umockdev's worker thread stops before the
 * handlers' drives go. takeError turns a GError into a message string.
 */
#include "sim_testbed.h"

#include "ioctl_bridge.h"
#include "sysfs_records.h"

#include <umockdev.h>

#include <sys/stat.h>

namespace simdrive {

namespace {

std::string takeError(GError* error)
{
    // Takes ownership of the GError and frees it; a null error yields a generic message.
    const std::string message = error != nullptr ? error->message : "unknown umockdev error";
    if (error != nullptr)
        g_error_free(error);
    return message;
}

} // namespace

SimTestbed::SimTestbed(const std::string& workDir)
    : m_testbed(umockdev_testbed_new())
{
    gchar* root = umockdev_testbed_get_root_dir(m_testbed);
    // The root path is copied into a std::string before the returned string is freed.
    m_rootDir = root;
    g_free(root);
    m_workDir = workDir.empty() ? m_rootDir + "/simdrive" : workDir;
    // The folder is made only when the default path is used; a mkdir failure is ignored here.
    if (workDir.empty())
        ::mkdir(m_workDir.c_str(), 0755);
}

SimTestbed::~SimTestbed()
{
    for (auto& entry : m_drives)
        umockdev_testbed_detach_ioctl(m_testbed, ("/dev/" + entry.first).c_str(), nullptr);
    for (auto& entry : m_passThroughNodes)
        umockdev_testbed_detach_ioctl(m_testbed, ("/dev/" + entry.first).c_str(), nullptr);
    // Destroying the testbed stops umockdev's worker thread before the drives go.
    g_object_unref(m_testbed);
    // Drives are cleared only after the testbed is gone. The pass-through handlers are released
    // last.
    m_drives.clear();
    for (auto& entry : m_passThroughNodes)
        g_object_unref(entry.second);
}

std::vector<std::string> SimTestbed::serviceEnvironment() const
{
    return {"LD_PRELOAD=libumockdev-preload.so.0", "UMOCKDEV_DIR=" + m_rootDir};
}

std::string SimTestbed::commandLogPath(const std::string& name) const
{
    return workDir() + "/" + name + ".commands";
}

SimDrive* SimTestbed::drive(const std::string& name) const
{
    const auto it = m_drives.find(name);
    // The drive lives inside a heap-held slot, so the pointer stays valid while the slot stays in
    // the map, and null means an unknown name.
    return it == m_drives.end() ? nullptr : &it->second->drive;
}

SimDrive* SimTestbed::addDriveFromFile(const std::string& name, const std::string& descriptionPath, std::string* error)
{
    DriveDescription description;
    if (!loadDriveDescription(descriptionPath, &description, error))
        return nullptr;
    return addDrive(name, description, error);
}

SimDrive* SimTestbed::addDrive(const std::string& name, const DriveDescription& description, std::string* error)
{
    const int index = diskIndex(name);
    // Names outside the diskIndex range and names already in use are both rejected.
    if (index < 0 || m_drives.count(name) != 0) {
        *error = "drive names are unused names from sda to sdp: " + name;
        return nullptr;
    }
    if (!addSysfsEntry(name, static_cast<unsigned>(index), description.sectors, error))
        return nullptr;
    DriveFiles files;
    files.image = m_rootDir + "/dev/" + name;
    files.firmware = workDir() + "/" + name + ".firmware";
    files.logPages = workDir() + "/" + name + ".logpages";
    files.commandLog = commandLogPath(name);
    std::unique_ptr<DriveSlot> slot(new DriveSlot(name, description, files));
    // On failure the unique_ptr destroys the slot, so only a fully set-up drive enters m_drives.
    if (!slot->drive.init(error) || !attachHandler(slot.get(), error))
        return nullptr;
    SimDrive* drive = &slot->drive;
    m_drives[name] = std::move(slot);
    return drive;
}

// A whole SATA disk under its own AHCI port.
bool SimTestbed::addSysfsEntry(const std::string& name, unsigned index, uint64_t sectors, std::string* error)
{
    return addRecord(diskRecord(name, index, sectors, 8, 16 * index), error);
}

bool SimTestbed::addRecord(const std::string& record, std::string* error)
{
    GError* gerror = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, record.c_str(), &gerror)) {
        *error = takeError(gerror);
        return false;
    }
    return true;
}

bool SimTestbed::attachHandler(DriveSlot* slot, std::string* error)
{
    GError* gerror = nullptr;
    if (!umockdev_testbed_attach_ioctl(m_testbed, ("/dev/" + slot->name).c_str(), slot->handler, &gerror)) {
        *error = takeError(gerror);
        return false;
    }
    return true;
}

} // namespace simdrive
