#pragma once

#include <QString>

// A misbehaviour the server shows on request, for trying clients against a
// faulty server. Chunk faults hit the requests for one chunk of the firmware,
// retries included.
enum class FaultKind {
    None,
    Checksum,   // "crc": the chunk reply carries a wrong checksum
    Oversize,   // "oversize": the chunk reply's header announces 65,537 bytes, and nothing follows
    Drop,       // "drop": half of the chunk reply, then the connection is closed
    Status,     // "status": the chunk reply has status 1 (with its data)
    Short,      // "short": the chunk reply carries half the data asked for
    Silence,    // "silence": the chunk request is never answered
    HugeLength, // "huge-length": an inquiry offering firmware announces 2^31 - 1 bytes
};

struct FaultPlan {
    FaultKind kind = FaultKind::None;
    int chunk = 1; // which chunk of the firmware, from 1: the one at (chunk - 1) x 32,768
    int times = 0; // how many replies are spoilt; 0: every one
};

// "crc", "oversize", "drop", "status", "short", "silence" or "huge-length".
bool parseFaultKind(const QString& text, FaultKind* out);
QString faultName(FaultKind kind);

// The plan and how often it has been carried out.
class FaultState
{
public:
    explicit FaultState(const FaultPlan& plan = FaultPlan())
        : m_plan(plan)
    {
    }

    // The fault for a request of the chunk with this number (from 1), or
    // None; counts it as carried out.
    FaultKind takeForChunk(int chunkNumber);
    FaultKind takeForInquiry();

private:
    FaultKind take(bool applies);

    FaultPlan m_plan;
    int m_done = 0;
};
