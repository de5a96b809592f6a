/*
 * Parses a drive description text into a DriveDescription. parseDriveDescription walks the lines
 * and skips blank lines and lines starting with '#' or ';'. It splits each remaining line at the
 * first '=' and passes the trimmed key and unquoted value to applyKey, which tries the identity,
 * security and page key groups in turn. After the last line, wholeDescriptionFault checks the
 * rules that span several keys, and only a description that passes replaces *out.
 * loadDriveDescription reads a file and puts its path in front of any error.
 */
#include "drive_description.h"

#include "text_values.h"

#include <fstream>
#include <set>
#include <sstream>

namespace simdrive {

namespace {

std::string unquoted(const std::string& value)
{
    // Strips exactly one pair of surrounding quotes so that inner and edge blanks survive
    // trimming; a lone '"' of size 1 is kept as is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

bool setText(const std::string& value, size_t maxLength, std::string* field)
{
    // The limit counts bytes of the string, so a 40-byte model may hold fewer than 40 UTF-8
    // characters.
    if (value.size() > maxLength)
        return false;
    *field = value;
    return true;
}

template <typename T>
bool setNumber(const std::string& value, uint64_t max, T* field)
{
    // The value is checked against max before the cast, so T does not truncate as long as max fits
    // in T.
    uint64_t number = 0;
    if (!parseUnsigned(value, max, &number))
        return false;
    *field = static_cast<T>(number);
    return true;
}

// "id,flags,current,worst,raw[,vendor]"
bool parseAttribute(const std::string& value, SmartAttribute* out)
{
    // Takes five or six comma-separated numbers. raw is limited to 48 bits and id 0 is refused, so
    // "5,0x33,100,100,0" gives id 5 with vendor left at 0.
    const std::vector<std::string> f = splitOn(value, ',');
    if (f.size() != 5 && f.size() != 6)
        return false;
    SmartAttribute a;
    if (!setNumber(f[0], 0xFF, &a.id) || a.id == 0 || !setNumber(f[1], 0xFFFF, &a.flags)
        || !setNumber(f[2], 0xFF, &a.current) || !setNumber(f[3], 0xFF, &a.worst)
        || !setNumber(f[4], 0xFFFFFFFFFFFFull, &a.raw))
        return false;
    if (f.size() == 6 && !setNumber(f[5], 0xFF, &a.vendor))
        return false;
    *out = a;
    return true;
}

// "id,threshold"
bool parseThreshold(const std::string& value, SmartThreshold* out)
{
    const std::vector<std::string> f = splitOn(value, ',');
    SmartThreshold t;
    // Needs exactly two fields, and id 0 is refused as it is for attributes.
    if (f.size() != 2 || !setNumber(f[0], 0xFF, &t.id) || t.id == 0 || !setNumber(f[1], 0xFF, &t.threshold))
        return false;
    *out = t;
    return true;
}

bool appendHex(const std::string& value, std::vector<uint8_t>* page)
{
    std::vector<uint8_t> bytes;
    // Repeated fd_page lines are joined, and their total may not pass 512 bytes; for example, two
    // lines of 300 bytes fail on the second.
    if (!parseHexBytes(value, &bytes) || page->size() + bytes.size() > 512)
        return false;
    page->insert(page->end(), bytes.begin(), bytes.end());
    return true;
}

bool setSecurityLevel(const std::string& value, bool* maximum)
{
    // Only these two words are accepted; any other spelling is Bad rather than falling back to
    // high.
    if (value != "high" && value != "maximum")
        return false;
    *maximum = value == "maximum";
    return true;
}

// Each apply* function answers for the keys it knows: Done, Bad (a value the
// key does not accept) or Unknown (not one of its keys).
enum class KeyResult { Unknown, Bad, Done };

KeyResult result(bool accepted)
{
    return accepted ? KeyResult::Done : KeyResult::Bad;
}

// For the keys that may repeat: keeps the item when it was parsed.
template <typename T>
bool appended(bool parsed, const T& item, std::vector<T>* list)
{
    if (parsed)
        list->push_back(item);
    return parsed;
}

KeyResult applyIdentityKey(const std::string& key, const std::string& value, DriveDescription* d)
{
    if (key == "model")
        return result(setText(value, 40, &d->model));
    if (key == "serial")
        return result(setText(value, 20, &d->serial));
    if (key == "firmware")
        return result(setText(value, 8, &d->firmware));
    if (key == "product_marker")
        return result(setText(value, 14, &d->productMarker));
    if (key == "vendor_byte")
        return result(setNumber(value, 0xFF, &d->vendorByte));
    // A sector count of zero is Bad even though the number itself parsed.
    if (key == "sectors")
        return result(setNumber(value, 0xFFFFFFFFFFFFull, &d->sectors) && d->sectors > 0);
    if (key == "sata_speed")
        return result(setNumber(value, 7, &d->sataSpeed));
    if (key == "trim")
        return result(parseBool(value, &d->trim));
    if (key == "max_firmware_size")
        return result(setNumber(value, 0xFFFFFFFFull, &d->maxFirmwareBytes));
    return KeyResult::Unknown;
}

KeyResult applySecurityKey(const std::string& key, const std::string& value, SecuritySetup* s)
{
    if (key == "security_supported")
        return result(parseBool(value, &s->supported));
    if (key == "security_enabled")
        return result(parseBool(value, &s->enabled));
    if (key == "security_locked")
        return result(parseBool(value, &s->locked));
    if (key == "security_frozen")
        return result(parseBool(value, &s->frozen));
    if (key == "security_level")
        return result(setSecurityLevel(value, &s->maximumLevel));
    if (key == "password")
        return result(setText(value, 32, &s->userPassword));
    if (key == "master_password")
        return result(setText(value, 32, &s->masterPassword));
    if (key == "master_password_id")
        return result(setNumber(value, 0xFFFF, &s->masterIdentifier));
    if (key == "erase_minutes")
        return result(setNumber(value, 508, &s->eraseMinutes));
    // The assignment records whether the number parsed, so a bad value leaves eraseTimeWordSet
    // false and makes the key Bad.
    if (key == "erase_time_word")
        return result(s->eraseTimeWordSet = setNumber(value, 0xFFFF, &s->eraseTimeWord));
    if (key == "enhanced_erase_time_word")
        return result(setNumber(value, 0xFFFF, &s->enhancedEraseTimeWord));
    if (key == "erase_keeps_security")
        return result(parseBool(value, &s->eraseKeepsEnabled));
    return KeyResult::Unknown;
}

// SMART and FD pages, and failure injections.
KeyResult applyPageKey(const std::string& key, const std::string& value, DriveDescription* d)
{
    if (key == "smart_enabled")
        return result(parseBool(value, &d->smartEnabled));
    if (key == "fd_page")
        return result(appendHex(value, &d->fdPage));
    if (key == "fd_page_fill")
        return result(setNumber(value, 0xFF, &d->fdFill));
    // Each repeatable key parses into a local and is appended only on success, so a bad line adds
    // nothing before parsing stops.
    SmartAttribute attribute;
    if (key == "attr")
        return result(appended(parseAttribute(value, &attribute), attribute, &d->attributes));
    SmartThreshold threshold;
    if (key == "threshold")
        return result(appended(parseThreshold(value, &threshold), threshold, &d->thresholds));
    Injection injection;
    if (key == "reject" || key == "timeout") {
        // A delay after the matcher is accepted only for timeout lines; parseInjection refuses one
        // on a reject line.
        const InjectionKind kind = key == "reject" ? InjectionKind::Reject : InjectionKind::Timeout;
        return result(appended(parseInjection(kind, value, &injection), injection, &d->injections));
    }
    SectorRange range;
    if (key == "bad_sectors")
        return result(appended(parseSectorRange(value, &range), range, &d->badSectors));
    return KeyResult::Unknown;
}

bool applyKey(const std::string& key, const std::string& value, DriveDescription* d)
{
    // The groups are tried in this order and the first answer other than Unknown wins; a key no
    // group knows fails just like a bad value.
    KeyResult r = applyIdentityKey(key, value, d);
    if (r == KeyResult::Unknown)
        r = applySecurityKey(key, value, &d->security);
    if (r == KeyResult::Unknown)
        r = applyPageKey(key, value, d);
    return r == KeyResult::Done;
}

template <typename Item>
bool uniqueIds(const std::vector<Item>& items)
{
    // Fails on a repeated id or on more than 30 items; for example, two attr lines with id 5 fail
    // even when their values differ.
    std::set<uint8_t> ids;
    for (const Item& item : items) {
        if (!ids.insert(item.id).second)
            return false;
    }
    return items.size() <= 30;
}

// Faults that only show once the whole description is read.
std::string wholeDescriptionFault(const DriveDescription& d)
{
    const SecuritySetup& s = d.security;
    // Runs after every line has been read, so key order does not matter: security_locked may come
    // before security_enabled.
    if (d.model.empty() || d.serial.empty() || d.firmware.empty() || d.sectors == 0)
        return "model, serial, firmware and sectors are required";
    if (!uniqueIds(d.attributes) || !uniqueIds(d.thresholds))
        return "at most 30 SMART attributes and thresholds, each id once";
    // The checks run in this order and only the first fault found is reported.
    if (!s.supported && (s.enabled || s.frozen))
        return "security enabled or frozen on a drive without security";
    if (s.enabled && s.userPassword.empty())
        return "security enabled without a password";
    if (s.locked && !s.enabled)
        return "security locked but not enabled";
    if (s.locked && s.frozen)
        return "a locked drive cannot be frozen";
    return std::string();
}

} // namespace

bool parseDriveDescription(const std::string& text, DriveDescription* out, std::string* error)
{
    DriveDescription d;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Lines are counted before comments are skipped, so the number in an error matches the
        // file line.
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        const size_t equals = t.find('=');
        const std::string key = equals == std::string::npos ? t : trimmed(t.substr(0, equals));
        const std::string value = equals == std::string::npos ? std::string() : unquoted(trimmed(t.substr(equals + 1)));
        // A line without '=' is refused, while "key =" passes an empty value to that key's parser.
        if (equals == std::string::npos || !applyKey(key, value, &d)) {
            *error = "line " + std::to_string(number) + ": cannot use '" + t + "'";
            return false;
        }
    }
    const std::string fault = wholeDescriptionFault(d);
    if (!fault.empty()) {
        *error = fault;
        return false;
    }
    *out = d;
    return true;
}

bool loadDriveDescription(const std::string& path, DriveDescription* out, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (!parseDriveDescription(text.str(), out, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

} // namespace simdrive
