// The machine's own files as the service sees them: the mount table's other
// mounts, its processors, its firmware tables.
#include "machine.h"

#include "smbios_tables.h"

namespace testing {

bool Machine::addOtherMounts(const QByteArray& mountInfoLines)
{
    m_otherMounts += mountInfoLines;
    return writeMountTable();
}

bool Machine::writeSystemFile(const QString& relativePath, const QByteArray& contents)
{
    std::string error;
    if (!m_testbed->writeFile(relativePath.toStdString(), contents.toStdString(), &error))
        return fail(QString::fromStdString(error));
    return true;
}

bool Machine::setFirmwareTables(const SmbiosStrings& strings)
{
    const SmbiosTables tables = buildSmbiosTables(strings);
    return writeSystemFile(QStringLiteral("sys/firmware/dmi/tables/smbios_entry_point"), tables.entryPoint)
        && writeSystemFile(QStringLiteral("sys/firmware/dmi/tables/DMI"), tables.table);
}

} // namespace testing
