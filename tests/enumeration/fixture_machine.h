#ifndef ENUMERATION_FIXTURE_MACHINE_H
#define ENUMERATION_FIXTURE_MACHINE_H

#include "fixture_disk.h"
#include "fixture_testbed.h"
#include "servicerig.h"

#include <memory>
#include <vector>

class DevOverlay;

// A simulated machine for one service: its testbed, the disks on it and the
// service running under it on a bus of its own. The service is stopped
// before the disks and the testbed go away.
class SimulatedMachine
{
public:
    explicit SimulatedMachine(DevOverlay &overlay);
    ~SimulatedMachine();

    BlockTestbed &testbed() { return m_testbed; }
    ServiceRig &rig() { return m_rig; }
    QString error() const { return m_error; }

    bool addDisk(const QString &name, int port, const QVector<PartitionLayout> &partitions);
    // Writes the mount table and the active swap list of all disks, plus
    // extra mount-table lines.
    bool writeMountTable(const QByteArray &extraLines = QByteArray());
    // Starts bus, polkitd and the service under the testbed.
    bool start(const QProcessEnvironment &extraEnv = QProcessEnvironment());

private:
    DevOverlay &m_overlay;
    BlockTestbed m_testbed;
    std::vector<std::unique_ptr<SimulatedDisk>> m_disks;
    ServiceRig m_rig;
    QString m_error;
};

#endif
