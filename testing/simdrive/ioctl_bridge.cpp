/*
 * Serves the ioctls of a simulated drive node through umockdev. Each DriveSlot connects onIoctl to
 * its handler, which answers SG_IO and the size queries from the SimDrive model and passes other
 * requests to the real device only when the slot allows it. An SG_IO request is resolved into a
 * PendingSgIo holding references to the client and the caller's header, command block, data and
 * sense buffers, given to SimDrive::handleSgIo, and its results are written into the header. The
 * client is then completed at once, after a timer, or when a parked answer is released; the
 * PendingSgIo is deleted on every path.
 */
#include "ioctl_bridge.h"

#include <umockdev.h>

#include <linux/fs.h>
#include <scsi/sg.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>

namespace simdrive {

namespace {

// The resolved pieces of one SG_IO request, kept until it is completed.
struct PendingSgIo {
    UMockdevIoctlClient* client = nullptr;
    UMockdevIoctlData* header = nullptr;
    UMockdevIoctlData* cdb = nullptr;
    UMockdevIoctlData* data = nullptr;
    UMockdevIoctlData* sense = nullptr;

    // Members left null, because resolution stopped early or no buffer was offered, are skipped.
    ~PendingSgIo()
    {
        for (UMockdevIoctlData* d : {header, cdb, data, sense}) {
            if (d != nullptr)
                g_object_unref(d);
        }
        if (client != nullptr)
            g_object_unref(client);
    }
};

UMockdevIoctlData* resolvePointer(UMockdevIoctlData* parent, size_t offset, size_t length)
{
    // Callers here treat a null result as EFAULT.
    return umockdev_ioctl_data_resolve(parent, offset, length, nullptr);
}

SgDirection directionOf(int sgDirection)
{
    switch (sgDirection) {
    case SG_DXFER_TO_DEV:
        return SgDirection::ToDevice;
    case SG_DXFER_FROM_DEV:
        return SgDirection::FromDevice;
    case SG_DXFER_TO_FROM_DEV:
        return SgDirection::ToFromDevice;
    default:
        // SG_DXFER_NONE and unknown values both map to None, so no data buffer is resolved for
        // them.
        return SgDirection::None;
    }
}

// Resolves the command block, data and sense buffers the header points to;
// returns the errno SG_IO fails with, or 0.
int resolveRequest(PendingSgIo* p, SgRequest* request)
{
    const sg_io_hdr_t* h = reinterpret_cast<const sg_io_hdr_t*>(p->header->data);
    // Only the sg v3 interface ('S') without an iovec list and with a 6- to 32-byte command block
    // is accepted.
    if (h->interface_id != 'S' || h->iovec_count != 0 || h->cmd_len < 6 || h->cmd_len > 32)
        return EINVAL;
    p->cdb = resolvePointer(p->header, offsetof(sg_io_hdr_t, cmdp), h->cmd_len);
    if (p->cdb == nullptr)
        return EFAULT;
    request->direction = directionOf(h->dxfer_direction);
    // A data buffer is resolved only with both a direction and a nonzero length; otherwise the
    // request keeps its default data fields.
    if (request->direction != SgDirection::None && h->dxfer_len > 0) {
        p->data = resolvePointer(p->header, offsetof(sg_io_hdr_t, dxferp), h->dxfer_len);
        if (p->data == nullptr)
            return EFAULT;
        request->data = p->data->data;
        request->dataLength = h->dxfer_len;
    }
    // The sense buffer is resolved only when the caller offers space; fillHeader copies sense only
    // into it.
    if (h->mx_sb_len > 0 && h->sbp != nullptr) {
        p->sense = resolvePointer(p->header, offsetof(sg_io_hdr_t, sbp), h->mx_sb_len);
        if (p->sense == nullptr)
            return EFAULT;
    }
    request->cdb = p->cdb->data;
    request->cdbLength = h->cmd_len;
    request->timeoutMs = h->timeout;
    return 0;
}

void fillHeader(PendingSgIo* p, const SgReply& reply)
{
    sg_io_hdr_t* h = reinterpret_cast<sg_io_hdr_t*>(p->header->data);
    h->status = reply.status;
    h->masked_status = reply.maskedStatus;
    h->msg_status = reply.msgStatus;
    h->host_status = reply.hostStatus;
    h->driver_status = reply.driverStatus;
    h->resid = reply.resid;
    h->duration = reply.durationMs;
    // Cleared first, so a reply without sense, or a caller without a sense buffer, reports zero
    // bytes written.
    h->sb_len_wr = 0;
    if (p->sense != nullptr && !reply.sense.empty()) {
        // Sense longer than the caller's buffer is cut: 18 bytes with mx_sb_len 8 copy 8 and set
        // sb_len_wr to 8.
        const size_t n = std::min<size_t>(reply.sense.size(), h->mx_sb_len);
        std::memcpy(p->sense->data, reply.sense.data(), n);
        h->sb_len_wr = static_cast<unsigned char>(n);
    }
    h->info = (reply.status | reply.hostStatus | reply.driverStatus) != 0 ? SG_INFO_CHECK : SG_INFO_OK;
}

gboolean completeLater(gpointer pending)
{
    // The header was filled before scheduling, so completion only signals success; G_SOURCE_REMOVE
    // runs the source once, after which its destroy notify deletes the PendingSgIo.
    umockdev_ioctl_client_complete(static_cast<PendingSgIo*>(pending)->client, 0, 0);
    return G_SOURCE_REMOVE;
}

void destroyPending(gpointer pending)
{
    delete static_cast<PendingSgIo*>(pending);
}

// A reply that must wait is completed from a timer on umockdev's worker
// context, so that the worker keeps serving other drives meanwhile.
void completeAfter(PendingSgIo* pending, uint32_t delayMs)
{
    GSource* source = g_timeout_source_new(delayMs);
    g_source_set_callback(source, completeLater, pending, destroyPending);
    // Attached to the thread-default context of the thread handling the ioctl; the attached
    // context keeps its own reference, so the local one is dropped.
    g_source_attach(source, g_main_context_get_thread_default());
    g_source_unref(source);
}

// A held answer, completed on umockdev's worker context once the test
// releases it; dropped with the drive when it never is.
class ParkedAnswer
{
public:
    // Takes ownership of pending and keeps the current thread-default context, so complete can
    // hand the answer back to that context when called later.
    explicit ParkedAnswer(PendingSgIo* pending)
        : m_pending(pending)
        , m_context(g_main_context_ref_thread_default())
    {
    }
    ~ParkedAnswer()
    {
        // Deletes the request only if complete never handed it on, releasing the client without
        // answering it.
        delete m_pending;
        g_main_context_unref(m_context);
    }
    ParkedAnswer(const ParkedAnswer&) = delete;
    ParkedAnswer& operator=(const ParkedAnswer&) = delete;

    void complete()
    {
        // The pointer is taken out first, so a second complete does nothing and the destructor
        // never deletes a request already passed to the context.
        PendingSgIo* pending = m_pending;
        m_pending = nullptr;
        if (pending != nullptr)
            g_main_context_invoke_full(m_context, G_PRIORITY_DEFAULT, completeLater, pending, destroyPending);
    }

private:
    PendingSgIo* m_pending;
    GMainContext* m_context;
};

gboolean answerSgIo(SimDrive* drive, UMockdevIoctlClient* client)
{
    PendingSgIo* p = new PendingSgIo;
    p->client = UMOCKDEV_IOCTL_CLIENT(g_object_ref(client));
    p->header = resolvePointer(umockdev_ioctl_client_get_arg(client), 0, sizeof(sg_io_hdr_t));
    SgRequest request;
    // An unresolvable header fails with EFAULT before resolveRequest reads it.
    const int error = p->header == nullptr ? EFAULT : resolveRequest(p, &request);
    if (error != 0) {
        // Failures still return TRUE: the ioctl counts as handled, and the client sees -1 with the
        // errno.
        umockdev_ioctl_client_complete(client, -1, error);
        delete p;
        return TRUE;
    }
    const SgReply reply = drive->handleSgIo(request);
    // The header is filled before any delay, so later completion only signals.
    fillHeader(p, reply);
    if (reply.held) {
        // The shared_ptr lets the drive copy the callback while one ParkedAnswer owns the request;
        // it is destroyed with the last copy.
        std::shared_ptr<ParkedAnswer> parked = std::make_shared<ParkedAnswer>(p);
        drive->parkHeldAnswer([parked] { parked->complete(); });
        return TRUE;
    }
    if (reply.delayMs > 0) {
        completeAfter(p, reply.delayMs);
        return TRUE;
    }
    umockdev_ioctl_client_complete(client, 0, 0);
    delete p;
    return TRUE;
}

template <typename T>
gboolean answerValue(UMockdevIoctlClient* client, T value)
{
    UMockdevIoctlData* out = resolvePointer(umockdev_ioctl_client_get_arg(client), 0, sizeof(T));
    if (out == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return TRUE;
    }
    std::memcpy(out->data, &value, sizeof(T));
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(out);
    return TRUE;
}

// Runs the request in the calling process on the device it opened, which
// is a real block device, and hands its result back.
gboolean passThrough(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer)
{
    int error = 0;
    GError* gerror = nullptr;
    // A GError from running the ioctl in the client becomes EIO; otherwise the real result and
    // errno are passed back.
    const int result = umockdev_ioctl_client_execute(client, &error, &gerror);
    if (gerror != nullptr) {
        g_error_free(gerror);
        umockdev_ioctl_client_complete(client, -1, EIO);
        return TRUE;
    }
    umockdev_ioctl_client_complete(client, result, error);
    return TRUE;
}

gboolean onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer slotPointer)
{
    DriveSlot* slot = static_cast<DriveSlot*>(slotPointer);
    SimDrive* drive = &slot->drive;
    switch (umockdev_ioctl_client_get_request(client)) {
    case SG_IO:
        return answerSgIo(drive, client);
    case BLKGETSIZE:
        // BLKGETSIZE counts 512-byte sectors and BLKGETSIZE64 bytes: 1000 sectors answer 1000 and
        // 512000.
        return answerValue<unsigned long>(client, drive->sectorCount());
    case BLKGETSIZE64:
        return answerValue<uint64_t>(client, drive->sectorCount() * 512);
    case BLKSSZGET:
        return answerValue<int>(client, 512);
    default:
        if (slot->passUnknownRequests)
            return passThrough(handler, client, nullptr);
        return FALSE; // fails with ENOTTY
    }
}

} // namespace

DriveSlot::DriveSlot(const std::string& driveName, const DriveDescription& description, const DriveFiles& files)
    : name(driveName)
    , drive(description, files)
    , handler(umockdev_ioctl_base_new())
{
    // onIoctl receives this slot and reads passUnknownRequests on each request, so the flag may be
    // set after construction.
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(onIoctl), this);
}

DriveSlot::~DriveSlot()
{
    g_object_unref(handler);
}

UMockdevIoctlBase* newPassThroughHandler()
{
    UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(passThrough), nullptr);
    return handler;
}

} // namespace simdrive
