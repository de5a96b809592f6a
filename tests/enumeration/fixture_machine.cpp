/*
 * Builds a simulated machine in steps: addDisk puts each disk into the shared testbed,
 * writeMountTable gathers the disks' mount and swap lines into the testbed's /proc files, and
 * start launches the rig with the testbed's environment. Each step leaves its failure reason in
 * m_error.
 */
#include "fixture_machine.h"

SimulatedMachine::SimulatedMachine(DevOverlay &overlay)
    : m_overlay(overlay)
{
    if (!m_testbed.isValid())
        m_error = QStringLiteral("no umockdev testbed");
}

SimulatedMachine::~SimulatedMachine()
{
    // The rig stops first, before the disks release their mounts and loop devices.
    m_rig.stop();
    m_disks.clear();
}

bool SimulatedMachine::addDisk(const QString &name, int port, const QVector<PartitionLayout> &partitions)
{
    // A disk whose build fails stays in the list, so its partial setup is undone with the rest.
    m_disks.emplace_back(new SimulatedDisk(m_overlay, m_testbed, name, port));
    if (m_disks.back()->build(partitions))
        return true;
    m_error = name + QStringLiteral(": ") + m_disks.back()->error();
    return false;
}

bool SimulatedMachine::writeMountTable(const QByteArray &extraLines)
{
    QByteArray mountInfo;
    QByteArray swaps("Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
    // Each disk gets a block of ten mount ids: the first from 30, the second from 40.
    int id = 30;
    for (const auto &disk : m_disks) {
        mountInfo += disk->mountInfo(id);
        swaps += disk->swaps();
        id += 10;
    }
    if (!m_testbed.writeFile(QStringLiteral("proc/self/mountinfo"), mountInfo + extraLines)
        || !m_testbed.writeFile(QStringLiteral("proc/swaps"), swaps)) {
        m_error = QStringLiteral("cannot write the mount table");
        return false;
    }
    return true;
}

bool SimulatedMachine::start(const QProcessEnvironment &extraEnv)
{
    QProcessEnvironment env = m_testbed.environment();
    // Extra variables replace testbed ones of the same name.
    for (const QString &key : extraEnv.keys())
        env.insert(key, extraEnv.value(key));
    if (m_rig.start(env))
        return true;
    m_error = QStringLiteral("the service did not start under the testbed");
    return false;
}
