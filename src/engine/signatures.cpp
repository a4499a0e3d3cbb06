/*
 * Names a file's type by comparing the bytes at its start against a table of rows, each a name
 * plus one or more byte tests at fixed offsets. At compile time the rows are indexed by their
 * first byte into index ranges, and static checks confirm that each range holds only rows starting
 * with that byte. DetectFileType reads the head of a regular file, walks the range for its first
 * byte and keeps the name of the last row whose tests all pass. It falls back to kUnrecognizedType
 * when nothing matches or nothing could be read.
 */
#include "engine/signatures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <iterator>

namespace dravik {
namespace {

using namespace std::string_view_literals;

// Rows sharing a first byte stand together. When several rows of a group match,
// the last one names the file, so a refinement (CR2 over little-endian TIFF,
// RAR 5 over RAR 1.5) must come after the row it refines.
constexpr Signature kSignatures[] = {
    {"ICO", {{0, "\x00\x00\x01\x00"sv}}},
    {"MPEG", {{0, "\x00\x00\x01\xB3"sv}}},
    {"MPG/VOB", {{0, "\x00\x00\x01\xBA"sv}}},
    {"MKV/MKA/WEBM", {{0, "\x1A\x45\xDF\xA3"sv}}},
    {"LUAC", {{0, "\x1B\x4C\x75\x61"sv}}},
    {"GZ", {{0, "\x1F\x8B"sv}}},
    {"PS", {{0, "\x25\x21\x50\x53"sv}}},
    {"PDF", {{0, "\x25\x50\x44\x46\x2D"sv}}},
    {"ACE", {{0, "\x2A\x2A\x41\x43\x45\x2A\x2A"sv}}},
    {"XPM", {{0, "\x2F\x2A\x20\x58\x50\x4D\x20\x2A\x2F"sv}}},
    {"ASF/WMA/WMV", {{0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv}}},
    {"SRT", {{0, "\x31\x0A\x30\x30"sv}}},
    {"7Z", {{0, "\x37\x7A\xBC\xAF\x27\x1C"sv}}},
    {"PSD", {{0, "\x38\x42\x50\x53"sv}}},
    {"FH8", {{0, "\x41\x47\x44\x33"sv}}},
    {"DJVU", {{0, "\x41\x54\x26\x54\x46\x4F\x52\x4D"sv}, {12, "\x44\x4A\x56"sv}}},
    {"BLEND", {{0, "\x42\x4C\x45\x4E\x44\x45\x52"sv}}},
    {"BMP", {{0, "\x42\x4D"sv}}},
    {"BPG", {{0, "\x42\x50\x47\xFB"sv}}},
    {"BZ2", {{0, "\x42\x5A\x68"sv}}},
    {"SWF", {{0, "\x43\x57\x53"sv}}},
    {"DRC", {{0, "\x44\x52\x41\x43\x4F"sv}}},
    {"FLIF", {{0, "\x46\x4C\x49\x46"sv}}},
    {"SWF", {{0, "\x46\x57\x53"sv}}},
    {"FLV", {{0, "\x46\x4C\x56"sv}}},
    {"GIF87A", {{0, "\x47\x49\x46\x38\x37\x61"sv}}},
    {"GIF89A", {{0, "\x47\x49\x46\x38\x39\x61"sv}}},
    {"TIFF (LE)", {{0, "\x49\x49\x2A\x00"sv}}},
    {"CR2", {{0, "\x49\x49\x2A\x00\x10\x00\x00\x00\x43\x52"sv}}},
    {"CHM", {{0, "\x49\x54\x53\x46\x03\x00\x00\x00\x60\x00\x00\x00"sv}}},
    {"MP3/ID3V2", {{0, "\x49\x44\x33"sv}}},
    {"CAB (IS)", {{0, "\x49\x53\x63\x28"sv}}},
    {"LZ", {{0, "\x4C\x5A\x49\x50"sv}}},
    {"MLV", {{0, "\x4D\x4C\x56\x49"sv}}},
    {"TIFF (BE)", {{0, "\x4D\x4D\x00\x2A"sv}}},
    {"CAB", {{0, "\x4D\x53\x43\x46"sv}}},
    {"MID/MIDI", {{0, "\x4D\x54\x68\x64"sv}}},
    {"EXE/DLL (MZ/PE/NE)", {{0, "\x4D\x5A"sv}}},
    {"NUI", {{0, "\x4E\x55\x52\x55\x49\x4D\x47"sv}}},
    {"NUP", {{0, "\x4E\x55\x52\x55\x50\x41\x4C"sv}}},
    {"OGG/OGA/OGV", {{0, "\x4F\x67\x67\x53"sv}}},
    {"PBM", {{0, "\x50\x31\x0A"sv}}},
    {"PGM", {{0, "\x50\x32\x0A"sv}}},
    {"PPM", {{0, "\x50\x33\x0A"sv}}},
    {"ZIP", {{0, "\x50\x4B\x03\x04"sv}}},
    {"ZIP (E)", {{0, "\x50\x4B\x05\x06"sv}}},
    {"ZIP (S)", {{0, "\x50\x4B\x07\x08"sv}}},
    {"ANI", {{0, "\x52\x49\x46\x46"sv}, {8, "\x41\x43\x4F\x4E"sv}}},
    {"AVI", {{0, "\x52\x49\x46\x46"sv}, {8, "\x41\x56\x49\x20"sv}}},
    {"WAV", {{0, "\x52\x49\x46\x46"sv}, {8, "\x57\x41\x56\x45"sv}}},
    {"WEBP", {{0, "\x52\x49\x46\x46"sv}, {8, "\x57\x45\x42\x50"sv}}},
    {"RAR (1.5+)", {{0, "\x52\x61\x72\x21\x1A\x07"sv}}},
    {"RAR (5.0+)", {{0, "\x52\x61\x72\x21\x1A\x07\x01\x00"sv}}},
    {"DPX (BE)", {{0, "\x53\x44\x50\x58"sv}}},
    {"SQLITE/DB", {{0, "\x53\x51\x4C\x69\x74\x65\x20\x66\x6F\x72\x6D\x61\x74\x20\x33\x00"sv}}},
    {"DPX (LE)", {{0, "\x58\x50\x44\x53"sv}}},
    {"EXE (ZM)", {{0, "\x5A\x4D"sv}}},
    {"ARJ", {{0, "\x60\xEA"sv}}},
    {"FLAC", {{0, "\x66\x4C\x61\x43"sv}}},
    {"3GP", {{0, "\x66\x74\x79\x70\x33\x67"sv}}},
    {"XCF", {{0, "\x67\x69\x6D\x70\x20\x78\x63\x66"sv}}},
    {"TOX", {{0, "\x74\x6F\x78\x33"sv}}},
    {"EXR", {{0, "\x76\x2F\x31\x01"sv}}},
    {"XAR", {{0, "\x78\x61\x72\x21"sv}}},
    {"RTF", {{0, "\x7B\x5C\x72\x74\x66\x31"sv}}},
    {"CIN", {{0, "\x80\x2A\x5F\xD7"sv}}},
    {"PNG", {{0, "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A"sv}}},
    {"CLASS", {{0, "\xCA\xFE\xBA\xBE"sv}}},
    {"LEP", {{0, "\xCF\x84\x01"sv}}},
    {"DOC/XLS/PPT", {{0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv}}},
    {"WMF", {{0, "\xD7\xCD\xC6\x9A"sv}}},
    {"XZ", {{0, "\xFD\x37\x7A\x58\x5A\x00"sv}}},
    {"JPG", {{0, "\xFF\xD8\xFF\xDB"sv}}},
    {"JPEG/JFIF", {{0, "\xFF\xD8\xFF\xE0\x00\x10\x4A\x46\x49\x46\x00\x01"sv}}},
    {"JPEG", {{0, "\xFF\xD8\xFF\xEE"sv}}},
    {"JPEG/EXIF", {{0, "\xFF\xD8\xFF\xE1"sv}, {6, "\x45\x78\x69\x66"sv}}},
    {"MP3", {{0, "\xFF\xF2"sv}}},
    {"MP3", {{0, "\xFF\xF3"sv}}},
    {"MP3", {{0, "\xFF\xFB"sv}}},
};

// A half-open range [begin, end) of row indices in kSignatures that share a first byte; bytes are
// enough because the table is held under 256 rows.
struct GroupRange {
    uint8_t begin = 0;
    uint8_t end = 0; // 0: no row starts with this byte
};

// Every row's first test sits at offset 0 with at least one byte, so this is the byte the file
// itself must start with.
constexpr uint8_t firstByte(const Signature& row) {
    return static_cast<uint8_t>(row.tests[0].bytes[0]);
}

constexpr std::array<GroupRange, 256> buildGroups() {
    std::array<GroupRange, 256> groups{};
    for (size_t i = 0; i < std::size(kSignatures); ++i) {
        GroupRange& group = groups[firstByte(kSignatures[i])];
        // end is always set to i + 1, so it is nonzero once a group has a row; for example, rows
        // at indices 5 and 6 sharing a byte give begin 5 and end 7.
        if (group.end == 0)
            group.begin = static_cast<uint8_t>(i);
        group.end = static_cast<uint8_t>(i + 1);
    }
    return groups;
}

// Built at compile time, so a lookup costs one array index and no search.
constexpr std::array<GroupRange, 256> kGroups = buildGroups();

// The lookup only walks a group's range, so a row placed away from the others
// of its first byte would never be tested.
constexpr bool groupsAreContiguous() {
    // For every byte value, each index inside its range must name a row starting with that byte;
    // rows of another byte inside the range mean the group was split.
    for (size_t key = 0; key < kGroups.size(); ++key) {
        for (size_t i = kGroups[key].begin; i < kGroups[key].end; ++i) {
            if (firstByte(kSignatures[i]) != key)
                return false;
        }
    }
    return true;
}
// end stores i + 1, which reaches the row count, so the count must fit in a uint8_t.
static_assert(std::size(kSignatures) < 256, "group ranges are held in bytes");
static_assert(groupsAreContiguous(), "rows must stay grouped by their first byte");

// A row matches only if every non-empty test matches at its offset. A test reaching past the head
// fails, so DJVU's 3-byte test at offset 12 needs at least 15 bytes read.
bool passes(const Signature& row, std::string_view head) {
    for (const SignatureTest& test : row.tests) {
        if (test.bytes.empty())
            continue;
        // Checked before substr, which would throw if the offset lay past the end of head.
        if (test.offset + test.bytes.size() > head.size())
            return false;
        if (head.substr(test.offset, test.bytes.size()) != test.bytes)
            return false;
    }
    return true;
}

// Up to kSignatureBytes from the start of a regular file; nothing for anything
// else. O_NONBLOCK keeps the open itself from waiting on a FIFO without writer.
std::string readHead(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of programs started by exec; a failed open yields an
    // empty head.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string head;
    struct stat info {};
    // fstat on the open descriptor checks the same file that is then read, not whatever the path
    // names later.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[kSignatureBytes];
        size_t filled = 0;
        // read may return fewer bytes than asked, so this loops until the buffer is full, end of
        // file (0) or an error; EINTR retries.
        while (filled < sizeof buffer) {
            const ssize_t got = read(fd, buffer + filled, sizeof buffer - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += static_cast<size_t>(got);
        }
        // Whatever was read before an error or end of file is kept.
        head.assign(buffer, filled);
    }
    close(fd);
    return head;
}

} // namespace

std::span<const Signature> SignatureTable() {
    return kSignatures;
}

std::string DetectFileType(const std::string& path) {
    const std::string head = readHead(path);
    // result points into static strings, so it stays valid until it is copied out.
    std::string_view result = kUnrecognizedType;
    // An unreadable path, a non-regular file or an empty file all end here.
    if (head.empty())
        return std::string(result);
    // The cast makes bytes 0x80 to 0xFF index 128 to 255 instead of going negative where char is
    // signed.
    const GroupRange& group = kGroups[static_cast<uint8_t>(head[0])];
    for (size_t i = group.begin; i < group.end; ++i) {
        // Later matches overwrite earlier ones: a CR2 head passes both the TIFF (LE) row and the
        // CR2 row, and the loop ends on CR2.
        if (passes(kSignatures[i], head))
            result = kSignatures[i].name;
    }
    return std::string(result);
}

} // namespace dravik
