#pragma once

#include "DiskErrorScanParam.h"
#include "result_codes.h"

#include <QThread>

#include <atomic>

// Runs one surface scan at a time on its own thread: the read check over the
// disk, then, when a write path was found, the write check through a scratch
// file on that partition. Progress and the end are reported by signals.
class DiskErrorScan : public QThread
{
    Q_OBJECT

public:
    explicit DiskErrorScan(QObject* parent = nullptr);

    // Takes the parameters of the next scan. Not while busy().
    void set_param(const DISK_ERRORSCAN_PARAM& param);
    // Asks a running scan to end after its current block.
    void stop();
    // True from set_param until the scan has sent work_done, while its
    // thread runs. A scan that has sent work_done ends at once (wait()).
    bool busy() const;

signals:
    // Read check: size bytes covered, status SCAN_BLOCK_GOOD when readable,
    // SCAN_BLOCK_BAD when not.
    void result_ready(qulonglong size, int status);
    // Write check: size bytes written, status SCAN_BLOCK_GOOD when verified,
    // SCAN_BLOCK_BAD when not.
    void result_write(qulonglong size, int status);
    // End of the scan: a ScanEndStatus.
    void work_done(int status);

protected:
    void run() override;

private:
    int read_check();
    int write_check();
    int read_block(int fd, char* buffer, unsigned long long length, unsigned long long position);
    // One block of the write check: SCAN_BLOCK_GOOD or SCAN_BLOCK_BAD.
    int write_block(int fd, const char* pattern, char* back, unsigned long long length, unsigned long long offset);
    void finish(int status);

    unsigned long long m_readTotal = 0;
    DISK_ERRORSCAN_PARAM m_param;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_reported{true};
};
