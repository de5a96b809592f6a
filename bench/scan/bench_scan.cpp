// Compares the read check of a full surface scan with
// "dd if=DEVICE of=/dev/null bs=1M" on the same loop device and prints the
// throughput ratio scan / dd (1.0 = as fast as dd).
//
//   morvik-bench-scan [MiB] [RUNS] [DIR]      (as root)
//
// The loop device reads a file in DIR (default /var/tmp, which must not be a
// tmpfs) with direct I/O, so both readers go to the disk underneath and
// share no cache; the page cache is dropped before every run, and the order
// of the two readers alternates. The scan runs on its own thread and its
// progress signals are queued to the main thread, as in the service; the
// bus itself is not part of the measurement.
#include "DiskErrorScan.h"
#include "loop_device.h"
#include "result_codes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

const qint64 kMiB = 1 << 20;

bool drop_caches()
{
    sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    return control.open(QIODevice::WriteOnly) && control.write("3\n") == 2;
}

// A file of real data: unwritten or sparse extents would be read without
// touching the disk.
bool make_backing_file(const QString& path, qint64 mib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(kMiB, '\0');
    for (qint64 i = 0; i < mib; ++i) {
        block.fill(static_cast<char>(i & 0xff));
        if (file.write(block) != kMiB)
            return false;
    }
    return file.flush();
}

// Seconds that dd needs to read the whole device, or -1.
double time_dd(const QString& device)
{
    QProcess dd;
    dd.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    dd.start(QStringLiteral("dd"),
             {QStringLiteral("if=") + device, QStringLiteral("of=/dev/null"), QStringLiteral("bs=1M")});
    if (!dd.waitForFinished(-1) || dd.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// Seconds of a full scan's read check, or -1; *bytes gets what it reported.
double time_scan(DiskErrorScan& scan, const DISK_ERRORSCAN_PARAM& param, qulonglong* bytes)
{
    *bytes = 0;
    int status = SCAN_END_FAILED;
    QEventLoop loop;
    auto progress = QObject::connect(
        &scan, &DiskErrorScan::result_ready, &loop, [bytes](qulonglong size, int) { *bytes += size; },
        Qt::QueuedConnection);
    auto end = QObject::connect(
        &scan, &DiskErrorScan::work_done, &loop,
        [&](int result) {
            status = result;
            loop.quit();
        },
        Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    scan.set_param(param);
    scan.start();
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    scan.wait();
    QObject::disconnect(progress);
    QObject::disconnect(end);
    return status == SCAN_END_OK ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int bench(const QString& device, qint64 mib, int runs)
{
    DISK_ERRORSCAN_PARAM param;
    if (param.PARAM_SETVALUE(device, false, 0) != 0) {
        fprintf(stderr, "cannot read the size of %s\n", qPrintable(device));
        return 1;
    }
    param.isreadwriteverify = 0; // the read check only
    param.writepath.clear();

    DiskErrorScan scan;
    std::vector<double> ddTimes, scanTimes;
    for (int run = 0; run < runs; ++run) {
        double dd = -1, scanned = -1;
        qulonglong bytes = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if (!drop_caches()) {
                fprintf(stderr, "cannot drop the page cache (run as root)\n");
                return 1;
            }
            if ((turn == 0) == (run % 2 == 0))
                dd = time_dd(device);
            else
                scanned = time_scan(scan, param, &bytes);
        }
        if (dd <= 0 || scanned <= 0 || bytes != static_cast<qulonglong>(mib * kMiB)) {
            fprintf(stderr, "run %d failed (dd %.3f s, scan %.3f s, %llu bytes scanned)\n", run + 1, dd, scanned,
                    bytes);
            return 1;
        }
        printf("run %d: dd %.3f s (%.0f MiB/s), scan %.3f s (%.0f MiB/s)\n", run + 1, dd, mib / dd, scanned,
               mib / scanned);
        ddTimes.push_back(dd);
        scanTimes.push_back(scanned);
    }
    const double dd = median(ddTimes);
    const double scanned = median(scanTimes);
    printf("median of %d runs over %lld MiB: dd %.0f MiB/s, scan %.0f MiB/s\n", runs, static_cast<long long>(mib),
           mib / dd, mib / scanned);
    printf("ratio scan/dd: %.3f\n", dd / scanned);
    // The fastest runs suffer least from other load on the machine.
    const double ddBest = *std::min_element(ddTimes.begin(), ddTimes.end());
    const double scanBest = *std::min_element(scanTimes.begin(), scanTimes.end());
    printf("ratio of the fastest runs: %.3f\n", ddBest / scanBest);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? atoll(argv[1]) : 1024;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("/var/tmp");
    if (mib < 1 || runs < 1) {
        fprintf(stderr, "usage: %s [MiB] [RUNS] [DIR]\n", argv[0]);
        return 2;
    }
    const QString path = dir + QStringLiteral("/morvik-bench-scan.img");
    printf("writing %lld MiB to %s\n", static_cast<long long>(mib), qPrintable(path));
    if (!make_backing_file(path, mib)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(path));
        QFile::remove(path);
        return 1;
    }
    testing::LoopDevice loop;
    testing::LoopOptions options;
    options.directIo = true;
    int result = 1;
    if (!loop.attach(path, options)) {
        fprintf(stderr, "%s\n", qPrintable(loop.error()));
    } else {
        printf("loop device %s (direct I/O)\n", qPrintable(loop.device()));
        result = bench(loop.device(), mib, runs);
    }
    loop.detach();
    QFile::remove(path);
    return result;
}
