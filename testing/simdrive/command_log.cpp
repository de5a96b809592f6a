/*
 * Keeps a drive's command log. append stamps each record with a sequence number starting at 1 and
 * keeps it in memory. Once setFile has opened a file in append mode, append also writes and
 * flushes one line per record. formatLine writes space-separated key=value words and parseLine
 * reads them back. readFile parses a whole file and fails on the first malformed line. The data
 * bytes of a record are not written, only their SHA-256 digest.
 */
#include "command_log.h"

#include "text_values.h"

#include <QCryptographicHash>

#include <cinttypes>
#include <fstream>
#include <map>
#include <sstream>

namespace simdrive {

namespace {

// Indexed by the SgDirection value; directionName and directionFromName both rely on the four
// enumerators being 0 to 3 in this order.
const char* const kDirectionNames[] = {"none", "to", "from", "tofrom"};

bool directionFromName(const std::string& name, SgDirection* out)
{
    for (int i = 0; i < 4; ++i) {
        if (name == kDirectionNames[i]) {
            *out = static_cast<SgDirection>(i);
            return true;
        }
    }
    return false;
}

// Fails when the key is absent or its value exceeds max, so every numeric field of a line is
// required.
bool field(const std::map<std::string, std::string>& fields, const char* key, uint64_t max, uint64_t* out)
{
    const auto it = fields.find(key);
    return it != fields.end() && parseUnsigned(it->second, max, out);
}

} // namespace

const char* directionName(SgDirection direction)
{
    return kDirectionNames[static_cast<int>(direction)];
}

std::string dataDigest(const uint8_t* bytes, size_t length)
{
    // An empty transfer gives "-" rather than the SHA-256 of nothing, the same as a record's
    // default digest.
    if (length == 0)
        return "-";
    const QByteArray hash = QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<int>(length)),
        QCryptographicHash::Sha256);
    return hash.toHex().toStdString();
}

CommandLog::~CommandLog()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool CommandLog::setFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr)
        return false;
    // The new file is opened before the old one is closed, so a failed open keeps logging to the
    // previous file.
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = file;
    return true;
}

void CommandLog::append(CommandRecord record)
{
    record.sequence = m_nextSequence++;
    if (m_file != nullptr) {
        std::fputs((formatLine(record) + "\n").c_str(), m_file);
        std::fflush(m_file);
    }
    m_records.push_back(std::move(record));
}

std::string CommandLog::formatLine(const CommandRecord& r)
{
    char tail[160];
    std::snprintf(tail, sizeof tail, " status=0x%02x host=0x%02x ata_status=0x%02x ata_error=0x%02x moved=%zu",
                  r.scsiStatus, r.hostStatus, r.ataStatus, r.ataError, r.transferred);
    std::ostringstream line;
    line << "seq=" << r.sequence << " cdb=" << toHex(r.cdb.data(), r.cdb.size())
         << " dir=" << directionName(r.direction) << " len=" << r.length << " timeout=" << r.timeoutMs
         << " sha256=" << r.digest << tail;
    return line.str();
}

bool CommandLog::parseLine(const std::string& line, CommandRecord* out)
{
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos)
            return false;
        // A repeated key keeps its last value, and a single word without '=' rejects the whole
        // line.
        fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    CommandRecord r;
    uint64_t seq = 0, len = 0, timeout = 0, status = 0, host = 0, ataStatus = 0, ataError = 0, moved = 0;
    // Each limit matches the width of its field, so status=0x1ff rejects the line. For a missing
    // dir or sha256, fields[] yields an empty string that fails its check.
    if (!field(fields, "seq", UINT64_MAX, &seq) || !field(fields, "len", SIZE_MAX, &len)
        || !field(fields, "timeout", UINT32_MAX, &timeout) || !field(fields, "status", 0xFF, &status)
        || !field(fields, "host", 0xFFFF, &host) || !field(fields, "ata_status", 0xFF, &ataStatus)
        || !field(fields, "ata_error", 0xFF, &ataError) || !field(fields, "moved", SIZE_MAX, &moved)
        || !parseHexBytes(fields["cdb"], &r.cdb) || !directionFromName(fields["dir"], &r.direction)
        || fields["sha256"].empty())
        return false;
    r.sequence = seq;
    r.length = len;
    r.timeoutMs = static_cast<uint32_t>(timeout);
    r.digest = fields["sha256"];
    r.scsiStatus = static_cast<uint8_t>(status);
    r.hostStatus = static_cast<uint16_t>(host);
    r.ataStatus = static_cast<uint8_t>(ataStatus);
    r.ataError = static_cast<uint8_t>(ataError);
    r.transferred = moved;
    *out = r;
    return true;
}

bool CommandLog::readFile(const std::string& path, std::vector<CommandRecord>* out)
{
    std::ifstream file(path);
    if (!file)
        return false;
    std::vector<CommandRecord> records;
    std::string line;
    // The records reach *out only after every line has parsed, so a failure leaves *out unchanged.
    while (std::getline(file, line)) {
        CommandRecord r;
        if (!parseLine(line, &r))
            return false;
        records.push_back(r);
    }
    *out = records;
    return true;
}

} // namespace simdrive
