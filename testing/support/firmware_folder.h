#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace testing {

// A temporary folder for the firmware files a test hands to updateFW; it
// goes with its files when the object does.
class FirmwareFolder
{
public:
    bool isValid() const { return m_dir.isValid(); }
    // Where a file of this name is (or would be) kept.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes the file and returns its path; empty when it cannot be written.
    QString write(const QString& name, const QByteArray& bytes) const;
    QString write(const QString& name, const std::vector<uint8_t>& bytes) const;

private:
    QTemporaryDir m_dir;
};

} // namespace testing
