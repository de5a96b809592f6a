/*
 * Writes test files into the folder's temporary directory, returning the path, or an empty string
 * when the directory or the write failed.
 */
#include "firmware_folder.h"

#include "bytes.h"

namespace testing {

QString FirmwareFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString file = path(name);
    return m_dir.isValid() && writeFile(file, bytes) ? file : QString();
}

QString FirmwareFolder::write(const QString& name, const std::vector<uint8_t>& bytes) const
{
    return write(name, toByteArray(bytes));
}

} // namespace testing
