#pragma once

#include <QList>
#include <QObject>
#include <QPair>

class ServiceRig;

namespace testing {

// A scan signal's block: (bytes covered, ScanBlockStatus).
typedef QPair<qulonglong, int> ScanBlock;
// A run of equal blocks: (block, how many in a row).
typedef QPair<ScanBlock, int> ScanRun;

// The scan signals that a bus client of the rig receives: result_ready,
// result_write and work_done each in a list of their own, and result_ready
// and work_done together in one stream in the order they arrived, so that
// every scan's blocks can be checked to come before its end.
class ScanRecorder : public QObject
{
    Q_OBJECT

public:
    // work_done in stream(): (kDone, ScanEndStatus).
    static constexpr qulonglong kDone = ~0ULL;

    bool listen(ServiceRig& rig);
    void clear();

    QList<ScanBlock> reads() const { return m_reads; }
    QList<ScanBlock> writes() const { return m_writes; }
    // The work_done statuses.
    QList<int> done() const { return m_done; }
    QList<ScanBlock> stream() const { return m_stream; }

    // Process bus messages until work_done arrived (or count result_ready or
    // result_write signals); false on time-out.
    bool waitDone(int timeoutMs = 60000);
    bool waitReads(int count, int timeoutMs = 30000);
    bool waitWrites(int count, int timeoutMs = 60000);

private slots:
    void onRead(qulonglong size, int status);
    void onWrite(qulonglong size, int status);
    void onDone(int status);

private:
    QList<ScanBlock> m_reads;
    QList<ScanBlock> m_writes;
    QList<int> m_done;
    QList<ScanBlock> m_stream;
};

// Runs of equal blocks: [(1 MiB, good) x 3, (512, bad)] gives
// [((1 MiB, good), 3), ((512, bad), 1)].
QList<ScanRun> scanRuns(const QList<ScanBlock>& blocks);
// The bytes that blocks cover together.
qulonglong scanTotal(const QList<ScanBlock>& blocks);

} // namespace testing
