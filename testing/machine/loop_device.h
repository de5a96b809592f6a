#pragma once

#include <QString>

#include <sys/types.h>

namespace testing {

// How a loop device presents its file.
struct LoopOptions {
    qint64 offset = 0; // where the device starts in the file
    qint64 size = 0;   // bytes the device has; 0: up to the end of the file
    bool readOnly = false;
    // The kernel reads the device's partition table and drops partitions that
    // a former user of the device left behind, and its own when it detaches.
    bool partitionScan = false;
    // Reads and writes bypass the page cache of the file underneath.
    bool directIo = false;
    // Where the device's node is made (the machine's /dev may be hidden by an
    // overlay); empty: the machine's own /dev/loopN.
    QString nodeDir;
};

// A loop device: a real block device over a file, or over a region of it.
// It is attached with autoclear: it detaches itself once this object and
// every other user (a mount, a service still reading it) have let go, and
// also when the test process dies.
class LoopDevice
{
public:
    LoopDevice() = default;
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    // Attaches a device over an existing file.
    bool attach(const QString& file, const LoopOptions& options = LoopOptions());
    // Makes a sparse file of size bytes in dir and attaches a device over it;
    // the file goes again with this object. In a tmpfs, reads of the holes
    // cost no disk.
    bool attachSparseFile(const QString& dir, qint64 size, const LoopOptions& options = LoopOptions());
    // The device's read-ahead in 512-byte sectors; with 0 every read asks for
    // exactly its own blocks.
    bool setReadAhead(unsigned long sectors);
    // Has the device take the present size of its file (after the file was
    // cut or grown), as `losetup -c` does.
    bool updateCapacity();
    void detach();

    // The node's path, for programs and mounts; empty until attached.
    QString device() const { return m_node; }
    QString file() const { return m_file; }
    dev_t number() const { return m_number; }
    QString error() const { return m_error; }

private:
    int configure(int number, int backing, const QString& file, const LoopOptions& options);
    void releaseDevice();
    bool fail(const QString& message);

    int m_fd = -1;
    dev_t m_number = 0;
    QString m_node;
    bool m_privateNode = false;
    QString m_file;
    bool m_ownsFile = false;
    QString m_error;
};

} // namespace testing
