/*
 * Turns settings records into the bytes of the settings file and back. Writing takes each record
 * through FormatRecord, ScrambleOut and AppendEscaped and sets it between two frame bytes.
 * ReadSettingsFrames undoes the steps in reverse: it takes the escapes out, calls ScrambleIn and
 * hands the body to the store's ParseRecord. The two directions must change together, or existing
 * files no longer read. Reading goes on past damage and reports it at the end, so intact frames
 * after a bad one can still give their records.
 */
#include "engine/settingsfileformat.h"

#include "engine/settingsstore.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kHeader[] = "QSXREG";
constexpr std::size_t kHeaderLength = 6;
constexpr unsigned char kFrameStart = 0xA5;
constexpr unsigned char kFrameEnd = 0x5A;
constexpr unsigned char kEscape = 0xF7;
// The per-byte rotation of the file format.
constexpr unsigned kRotateBits = 1;

unsigned char RotateRight(unsigned char byte)
{
    // The shift to the left runs in int, and the cast drops the bits above the byte. For example
    // 0x4B, the letter K, becomes 0x25 | 0x80 = 0xA5, which is kFrameStart: plain text can turn
    // into a frame byte, so escaping must come after scrambling.
    return static_cast<unsigned char>((byte >> kRotateBits) | (byte << (8 - kRotateBits)));
}

unsigned char RotateLeft(unsigned char byte)
{
    return static_cast<unsigned char>((byte << kRotateBits) | (byte >> (8 - kRotateBits)));
}

void AppendEscaped(std::string &out, const std::string &body)
{
    for (const char c : body) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case 0x00: out += static_cast<char>(kEscape); out += static_cast<char>(0x88); break;
        case kFrameEnd: out += static_cast<char>(kEscape); out += static_cast<char>(0x52); break;
        case kFrameStart: out += static_cast<char>(kEscape); out += static_cast<char>(0x25); break;
        case kEscape: out += static_cast<char>(kEscape); out += static_cast<char>(kEscape); break;
        default: out += c; break;
        }
    }
}

// The escape byte stands for itself and comes through the default. So does an unknown code, which
// ReadSettingsFrames marks as damage by IsEscapeCode.
unsigned char Unescape(unsigned char byte)
{
    switch (byte) {
    case 0x25: return kFrameStart;
    case 0x52: return kFrameEnd;
    case 0x88: return 0x00;
    default: return byte;
    }
}

bool IsEscapeCode(unsigned char byte)
{
    return byte == 0x25 || byte == 0x52 || byte == 0x88 || byte == kEscape;
}

// A decimal number the whole field, as the writer puts it.
bool ParseDecimal(const std::string &field, std::uint32_t &value)
{
    // Ten digits hold the largest 32-bit number, 4294967295, and cannot overflow strtoull.
    // 4294967296 passes here and fails the range check below.
    if (field.empty() || field.size() > 10 ||
        field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long parsed = std::strtoull(field.c_str(), nullptr, 10);
    if (parsed > 0xFFFFFFFFull)
        return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

std::string FormatRecord(const SettingsRecord &record)
{
    char numbers[2][16];
    std::snprintf(numbers[0], sizeof numbers[0], "%u", record.root);
    std::snprintf(numbers[1], sizeof numbers[1], "%u", record.number);
    std::string body;
    body.reserve(record.keyPath.size() + record.name.size() + record.text.size() + 32);
    body.append(numbers[0]).append(",").append(record.keyPath).append(",").append(record.name);
    body.append(",").append(numbers[1]).append(",").append(record.text);
    return body;
}

} // namespace

void CSettingsStore::ScrambleOut(std::string &bytes)
{
    for (char &c : bytes)
        c = static_cast<char>(RotateRight(static_cast<unsigned char>(c)));
}

void CSettingsStore::ScrambleIn(std::string &bytes)
{
    for (char &c : bytes)
        c = static_cast<char>(RotateLeft(static_cast<unsigned char>(c)));
}

bool CSettingsStore::ParseRecord(const std::string &body)
{
    // Only the first four commas separate fields, so the text, which comes last, may hold commas
    // itself: in "1,Net,Port,5,a,b" the text is "a,b".
    std::size_t commas[4];
    std::size_t from = 0;
    for (std::size_t &comma : commas) {
        comma = body.find(',', from);
        if (comma == std::string::npos)
            return false; // not a record of this format: a damaged frame is skipped
        from = comma + 1;
    }
    SettingsRecord record;
    if (!ParseDecimal(body.substr(0, commas[0]), record.root) ||
        !ParseDecimal(body.substr(commas[2] + 1, commas[3] - commas[2] - 1), record.number))
        return false;
    record.keyPath = body.substr(commas[0] + 1, commas[1] - commas[0] - 1);
    record.name = body.substr(commas[1] + 1, commas[2] - commas[1] - 1);
    record.text = body.substr(commas[3] + 1);
    m_records.push_back(std::move(record));
    return true;
}

std::string EncodeSettingsFile(const std::vector<SettingsRecord> &records)
{
    std::string file(kHeader, kHeaderLength);
    for (const SettingsRecord &record : records) {
        std::string body = FormatRecord(record);
        CSettingsStore::ScrambleOut(body);
        file += static_cast<char>(kFrameStart);
        AppendEscaped(file, body);
        file += static_cast<char>(kFrameEnd);
    }
    return file;
}

bool IsSettingsFile(const std::string &contents)
{
    return contents.size() >= kHeaderLength && contents.compare(0, kHeaderLength, kHeader) == 0;
}

bool ReadSettingsFrames(const std::string &contents, CSettingsStore &store)
{
    // Anything a save cannot have written: bytes outside the frames, a frame byte or an
    // unknown escape inside one, a frame cut off, a body that is no record.
    bool damaged = false;
    bool inFrame = false;
    bool escaped = false;
    std::string body;
    // Starts behind the header without looking at it, so the caller must have asked IsSettingsFile
    // first. A file of the header alone gives no records and no damage.
    for (std::size_t i = kHeaderLength; i < contents.size(); ++i) {
        const auto byte = static_cast<unsigned char>(contents[i]);
        if (!inFrame) {
            if (byte == kFrameStart) {
                inFrame = true;
                escaped = false;
                body.clear();
            } else {
                damaged = true;
            }
            continue;
        }
        if (escaped) {
            damaged = damaged || !IsEscapeCode(byte);
            body += static_cast<char>(Unescape(byte));
            escaped = false;
        } else if (byte == kFrameEnd) {
            CSettingsStore::ScrambleIn(body);
            // ParseRecord stands first so that it still runs, and adds its record, when damage was
            // found earlier.
            damaged = !store.ParseRecord(body) || damaged;
            inFrame = false;
        } else if (byte == kEscape) {
            escaped = true;
        } else {
            // A start byte inside a frame does not begin a new one; it is kept as part of the
            // body.
            damaged = damaged || byte == kFrameStart;
            body += static_cast<char>(byte);
        }
    }
    return !(damaged || inFrame);
}
