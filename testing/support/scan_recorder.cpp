/*
 * Connects three of the service's bus signals on the rig's connection to slots that only append to
 * lists. The wait methods poll those lists through waitUntil, which processes events so the slots
 * can run. result_ready goes to m_reads and m_stream, result_write to m_writes only, and work_done
 * to m_done and to m_stream as a (kDone, status) pair. scanRuns and scanTotal are separate helpers
 * that compress or add up any block list.
 */
#include "scan_recorder.h"

#include "servicerig.h"
#include "wait.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace testing {

namespace {

const char kService[] = "com.velta.morvik.dbus";

} // namespace

bool ScanRecorder::listen(ServiceRig& rig)
{
    QDBusConnection bus = rig.connection();
    const QString service = QString::fromLatin1(kService);
    // The bus signals are matched by name: these connections need the
    // string form.
    bool ok = bus.connect(service, QStringLiteral("/"), service, QStringLiteral("result_ready"), this,
                          SLOT(onRead(qulonglong, int)));
    // Putting && ok after each connect makes every connect run even if an earlier one failed.
    ok = bus.connect(service, QStringLiteral("/"), service, QStringLiteral("result_write"), this,
                     SLOT(onWrite(qulonglong, int)))
        && ok;
    ok = bus.connect(service, QStringLiteral("/"), service, QStringLiteral("work_done"), this, SLOT(onDone(int))) && ok;
    // A call after the match rules makes sure the bus applies them first.
    return ok && rig.call(QStringLiteral("setHotplug"), {1}).type() == QDBusMessage::ReplyMessage;
}

// Empties all four lists, so a test can record one scan after another without earlier signals
// counting.
void ScanRecorder::clear()
{
    m_reads.clear();
    m_writes.clear();
    m_done.clear();
    m_stream.clear();
}

bool ScanRecorder::waitDone(int timeoutMs)
{
    // True on the first work_done of any status; nothing is removed, so a second call returns at
    // once unless clear() came between.
    return waitUntil([this] { return !m_done.isEmpty(); }, timeoutMs);
}

bool ScanRecorder::waitReads(int count, int timeoutMs)
{
    return waitUntil([this, count] { return m_reads.size() >= count; }, timeoutMs);
}

bool ScanRecorder::waitWrites(int count, int timeoutMs)
{
    return waitUntil([this, count] { return m_writes.size() >= count; }, timeoutMs);
}

void ScanRecorder::onRead(qulonglong size, int status)
{
    m_reads << qMakePair(size, status);
    m_stream << qMakePair(size, status);
}

void ScanRecorder::onWrite(qulonglong size, int status)
{
    m_writes << qMakePair(size, status);
}

void ScanRecorder::onDone(int status)
{
    m_done << status;
    m_stream << qMakePair(kDone, status);
}

QList<ScanRun> scanRuns(const QList<ScanBlock>& blocks)
{
    QList<ScanRun> runs;
    for (const ScanBlock& block : blocks) {
        // Only neighbouring equal blocks merge: [(512, bad), (1 MiB, good), (512, bad)] gives
        // three runs, each of length 1.
        if (!runs.isEmpty() && runs.last().first == block)
            ++runs.last().second;
        else
            runs << qMakePair(block, 1);
    }
    return runs;
}

qulonglong scanTotal(const QList<ScanBlock>& blocks)
{
    qulonglong total = 0;
    for (const ScanBlock& block : blocks)
        total += block.first;
    return total;
}

} // namespace testing
