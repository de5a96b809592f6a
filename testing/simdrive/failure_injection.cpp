/*
 * Parses and evaluates injected failures. parseCommandMatcher turns text such as "ata:B0/D8" into
 * a CommandMatcher, parseInjection adds an optional timeout delay, and parseSectorRange reads
 * "first-last" LBA ranges. FailureInjections keeps both lists in the order they were added. find
 * returns the first injection that matches a command, and firstBadSector returns the lowest bad
 * LBA inside a request.
 */
#include "failure_injection.h"

#include "text_values.h"

namespace simdrive {

bool CommandMatcher::matches(const CommandKey& key) const
{
    // Protocol and opcode must always match; feature and LBA must match only when the text named
    // them.
    if (key.ata != ata || key.code != code)
        return false;
    if (!anyFeature && key.feature != feature)
        return false;
    return anyLba || key.lba == lba;
}

bool parseCommandMatcher(const std::string& text, CommandMatcher* out)
{
    const std::string t = trimmed(text);
    CommandMatcher matcher;
    std::string rest;
    if (t.compare(0, 4, "ata:") == 0) {
        rest = t.substr(4);
    } else if (t.compare(0, 5, "scsi:") == 0) {
        matcher.ata = false;
        rest = t.substr(5);
    } else {
        return false;
    }
    uint64_t value = 0;
    // The '@' part is split off first, so in "ata:B0/D8@10" the hex LBA is read before the
    // feature.
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
        if (!parseHex(rest.substr(at + 1), 0xFFFFFFFFFFFFull, &value))
            return false;
        matcher.anyLba = false;
        matcher.lba = value;
        rest = rest.substr(0, at);
    }
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        // A feature is allowed only after ata:, so "scsi:12/01" is refused.
        if (!matcher.ata || !parseHex(rest.substr(slash + 1), 0xFF, &value))
            return false;
        matcher.anyFeature = false;
        matcher.feature = static_cast<uint8_t>(value);
        rest = rest.substr(0, slash);
    }
    if (!parseHex(rest, 0xFF, &value))
        return false;
    matcher.code = static_cast<uint8_t>(value);
    *out = matcher;
    return true;
}

bool parseInjection(InjectionKind kind, const std::string& text, Injection* out)
{
    const std::string t = trimmed(text);
    // Without a blank, substr(0, npos) takes the whole text and no delay is set.
    const size_t blank = t.find(' ');
    Injection injection;
    injection.kind = kind;
    if (!parseCommandMatcher(t.substr(0, blank), &injection.matcher))
        return false;
    if (blank != std::string::npos) {
        uint64_t delay = 0;
        if (kind != InjectionKind::Timeout || !parseUnsigned(t.substr(blank + 1), 0xFFFFFFFFu, &delay))
            return false;
        injection.delayMs = static_cast<uint32_t>(delay);
    }
    *out = injection;
    return true;
}

bool parseSectorRange(const std::string& text, SectorRange* out)
{
    const std::vector<std::string> parts = splitOn(text, '-');
    if (parts.size() > 2)
        return false;
    SectorRange range;
    // More than one '-' is refused, and a single number becomes a one-sector range. A range that
    // runs backwards, such as "107-100", is refused too.
    if (!parseUnsigned(parts[0], UINT64_MAX, &range.first))
        return false;
    range.last = range.first;
    if (parts.size() == 2 && !parseUnsigned(parts[1], UINT64_MAX, &range.last))
        return false;
    if (range.last < range.first)
        return false;
    *out = range;
    return true;
}

void FailureInjections::add(const Injection& injection)
{
    m_injections.push_back(injection);
}

void FailureInjections::addBadSectors(const SectorRange& range)
{
    m_badSectors.push_back(range);
}

void FailureInjections::clear()
{
    m_injections.clear();
    m_badSectors.clear();
}

const Injection* FailureInjections::find(const CommandKey& key) const
{
    for (const Injection& injection : m_injections) {
        // When several injections match the same command, the earliest added wins.
        if (injection.matcher.matches(key))
            return &injection;
    }
    return nullptr;
}

bool FailureInjections::firstBadSector(uint64_t lba, uint64_t count, uint64_t* firstBad) const
{
    if (count == 0)
        return false;
    // The request covers lba through lba + count - 1. With lba 98, count 5 and range 100-107, the
    // candidate is 100; a range that starts below lba yields lba itself.
    const uint64_t last = lba + count - 1;
    bool found = false;
    for (const SectorRange& range : m_badSectors) {
        if (range.last < lba || range.first > last)
            continue;
        const uint64_t candidate = range.first > lba ? range.first : lba;
        if (!found || candidate < *firstBad)
            *firstBad = candidate;
        found = true;
    }
    return found;
}

} // namespace simdrive
