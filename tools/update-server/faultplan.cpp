/*
 * Maps fault names to FaultKind values in both directions and counts how often a planned fault has
 * been carried out. Chunk requests and inquiries each ask FaultState whether to misbehave.
 */
#include "faultplan.h"

namespace {

struct FaultNameEntry {
    FaultKind kind;
    const char* name;
};

const FaultNameEntry kNames[] = {
    {FaultKind::Checksum, "crc"},           {FaultKind::Oversize, "oversize"}, {FaultKind::Drop, "drop"},
    {FaultKind::Status, "status"},          {FaultKind::Short, "short"},       {FaultKind::Silence, "silence"},
    {FaultKind::HugeLength, "huge-length"},
};

} // namespace

bool parseFaultKind(const QString& text, FaultKind* out)
{
    for (const FaultNameEntry& entry : kNames) {
        if (text == QLatin1String(entry.name)) {
            *out = entry.kind;
            return true;
        }
    }
    return false;
}

QString faultName(FaultKind kind)
{
    for (const FaultNameEntry& entry : kNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("none");
}

FaultKind FaultState::take(bool applies)
{
    // times 0 means no limit. With times 2, the first two requests the fault applies to get it and
    // later ones get None. Requests the fault does not apply to are not counted.
    if (!applies || (m_plan.times > 0 && m_done >= m_plan.times))
        return FaultKind::None;
    ++m_done;
    return m_plan.kind;
}

FaultKind FaultState::takeForChunk(int chunkNumber)
{
    // HugeLength is an inquiry fault, so it never hits a chunk request.
    return take(m_plan.kind != FaultKind::None && m_plan.kind != FaultKind::HugeLength && chunkNumber == m_plan.chunk);
}

FaultKind FaultState::takeForInquiry()
{
    return take(m_plan.kind == FaultKind::HugeLength);
}
