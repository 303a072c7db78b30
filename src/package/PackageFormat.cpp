// Byte layout of the appended package.
#include "package/PackageFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace package {

// Encodes and decodes the fixed-size session and item headers of the appended package, with every
// integer little-endian, plus the path, name, tag and time rules that the reader and writer share.
// Serializers zero the buffer and lay down the fields. They then compute the checksum over every
// byte before the checksum word and write the version word after it, so the validators can
// recompute the same value. For example, the Checksum of bytes 1, 2 is 0*3+1 = 1, then 1*3+2 = 5.
uint32_t Checksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) {
        sum = sum * 3u + b;
    }
    return sum;
}

uint32_t ReadU32(const uint8_t* p) {
    // Little-endian: bytes 01 02 03 04 give 0x04030201. WriteU32 is the inverse.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t ReadU64(const uint8_t* p) {
    return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32;
}

void WriteU32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(value >> (8 * i));
    }
}

void WriteU64(uint8_t* p, uint64_t value) {
    WriteU32(p, uint32_t(value));
    WriteU32(p + 4, uint32_t(value >> 32));
}

bool ReadShortString(const uint8_t* field, size_t capacity, std::string& text) {
    // The length byte ranges over 0..255, so a field whose capacity is below 255 can carry a
    // length that runs past its own bytes. Refusing it keeps the read inside the field.
    const size_t length = field[0];
    if (length > capacity) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(field + 1), length);
    return true;
}

void WriteShortString(uint8_t* field, size_t capacity, std::string_view text) {
    // Clears the length byte and all capacity characters, so unused bytes are zero and a header's
    // checksum depends only on its texts. Text longer than capacity is cut to capacity.
    std::memset(field, 0, capacity + 1);
    const size_t length = text.size() < capacity ? text.size() : capacity;
    field[0] = uint8_t(length);
    std::memcpy(field + 1, text.data(), length);
}

bool IsValidSessionHeader(std::span<const uint8_t, kSessionHeaderSize> bytes) {
    const uint32_t version = ReadU32(&bytes[kSessionVersion]);
    return ReadU32(&bytes[0]) == kMagic && (version == kVersionRelative || version == kVersionAbsolute) &&
           ReadU32(&bytes[kSessionChecksum]) == Checksum(bytes.first(kSessionChecksum));
}

SessionHeader ParseSessionHeader(std::span<const uint8_t, kSessionHeaderSize> bytes, const std::string& where) {
    SessionHeader h;
    h.version = ReadU32(&bytes[kSessionVersion]);
    const uint32_t first = ReadU32(&bytes[kSessionFirstItem]);
    // A relative session stores a signed offset back from its header, so the word is
    // sign-extended. An absolute one stores an unsigned position, which stays non-negative in 64
    // bits. For example, 0xFFFFFF00 becomes -256 or 4294967040.
    h.firstItemField = h.version == kVersionRelative ? int64_t(int32_t(first)) : int64_t(first);
    h.dataSize = ReadU32(&bytes[kSessionDataSize]);
    h.itemCount = ReadU32(&bytes[kSessionItemCount]);
    h.totalSize = ReadU32(&bytes[kSessionTotalSize]);
    if (!ReadShortString(&bytes[kSessionName], kMaxSessionNameLength, h.name)) {
        throw PackageError("Session header session name longer than its field on extract from " + where);
    }
    // The reader never uses the creator, key and user areas, and other writers may divide them differently: they
    // are read for display only, cut to their fields.
    struct Field {
        size_t offset;
        size_t capacity;
        std::string* text;
    };
    const Field fields[] = {{kSessionCreator, kMaxCreatorLength, &h.creator},
                            {kSessionKey, kMaxKeyLength, &h.key},
                            {kSessionUser, kMaxUserLength, &h.user}};
    for (const Field& f : fields) {
        const size_t length = std::min<size_t>(bytes[f.offset], f.capacity);
        f.text->assign(reinterpret_cast<const char*>(&bytes[f.offset + 1]), length);
    }
    return h;
}

void SerializeSessionHeader(const SessionHeader& h, std::span<uint8_t, kSessionHeaderSize> bytes) {
    std::memset(bytes.data(), 0, bytes.size());
    WriteU32(&bytes[0], kMagic);
    WriteU32(&bytes[kSessionFirstItem], uint32_t(h.firstItemField));
    WriteU32(&bytes[kSessionDataSize], h.dataSize);
    WriteU32(&bytes[kSessionItemCount], h.itemCount);
    WriteU32(&bytes[kSessionTotalSize], h.totalSize);
    WriteShortString(&bytes[kSessionCreator], kMaxCreatorLength, h.creator);
    WriteShortString(&bytes[kSessionName], kMaxSessionNameLength, h.name);
    WriteShortString(&bytes[kSessionKey], kMaxKeyLength, h.key);
    WriteShortString(&bytes[kSessionUser], kMaxUserLength, h.user);
    // The checksum covers only the bytes before kSessionChecksum, so the version word written
    // next, at a higher offset, stays outside it.
    WriteU32(&bytes[kSessionChecksum], Checksum(bytes.first(kSessionChecksum)));
    WriteU32(&bytes[kSessionVersion], h.version);
}

int64_t FirstItemPosition(const SessionHeader& header, uint64_t headerPos) {
    const int64_t pos =
        header.version == kVersionRelative ? int64_t(headerPos) + header.firstItemField : header.firstItemField;
    return pos >= 0 && uint64_t(pos) <= headerPos ? pos : -1;
}

bool IsValidItemHeader(std::span<const uint8_t, kItemHeaderSize> bytes) {
    return ReadU32(&bytes[0]) == kMagic && ReadU32(&bytes[kItemVersion]) == kVersionAbsolute &&
           ReadU32(&bytes[kItemChecksum]) == Checksum(bytes.first(kItemChecksum));
}

ItemHeader ParseItemHeader(std::span<const uint8_t, kItemHeaderSize> bytes) {
    // The three texts are ShortString[255]: a length byte can never exceed them.
    ItemHeader h;
    ReadShortString(&bytes[kItemFileName], kMaxItemTextLength, h.fileName);
    ReadShortString(&bytes[kItemDirectory], kMaxItemTextLength, h.directory);
    ReadShortString(&bytes[kItemTag], kMaxItemTextLength, h.tag);
    h.size = ReadU32(&bytes[kItemSize]);
    h.storedSize = ReadU32(&bytes[kItemStoredSize]);
    h.fileTime = ReadU64(&bytes[kItemFileTime]);
    return h;
}

void SerializeItemHeader(const ItemHeader& h, std::span<uint8_t, kItemHeaderSize> bytes) {
    std::memset(bytes.data(), 0, bytes.size());
    WriteU32(&bytes[0], kMagic);
    WriteShortString(&bytes[kItemFileName], kMaxItemTextLength, h.fileName);
    WriteShortString(&bytes[kItemDirectory], kMaxItemTextLength, h.directory);
    WriteShortString(&bytes[kItemTag], kMaxItemTextLength, h.tag);
    WriteU32(&bytes[kItemSize], h.size);
    WriteU32(&bytes[kItemStoredSize], h.storedSize);
    WriteU64(&bytes[kItemFileTime], h.fileTime);
    WriteU32(&bytes[kItemChecksum], Checksum(bytes.first(kItemChecksum)));
    // Items always carry the absolute version word, which IsValidItemHeader demands.
    WriteU32(&bytes[kItemVersion], kVersionAbsolute);
}

int MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) {
        return -1;
    }
    // Operands here are at most 32-bit values times 100, so the product fits in 64 bits.
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    // Works on magnitudes and applies the sign afterwards, so adding half the divisor rounds
    // halves away from zero: 7*1/2 gives 4 and -7*1/2 gives -4.
    const uint64_t product = uint64_t(a < 0 ? -a : a) * uint64_t(b < 0 ? -b : b);
    const uint64_t divisor = uint64_t(c < 0 ? -c : c);
    const uint64_t rounded = (product + divisor / 2) / divisor;
    // Results beyond the int32 range report -1, the same as a zero divisor.
    if (rounded > uint64_t(std::numeric_limits<int32_t>::max())) {
        return -1;
    }
    return negative ? -int(rounded) : int(rounded);
}

bool IsSafeRelativePath(std::string_view path) {
    if (path.empty()) {
        // An empty path means no subfolder and is accepted.
        return true;
    }
    if (path[0] == '\\' || path[0] == '/') {
        return false;
    }
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        return false;
    }
    size_t start = 0;
    // The <= test lets a trailing separator yield one final empty segment. Setting start = end + 1
    // then passes size and ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view segment = path.substr(start, end - start);
        // Windows ignores trailing dots and blanks in a name, so ".. " and "..." also climb.
        const size_t meaningful = segment.find_last_not_of(". ");
        // Any segment of two or more characters made only of dots and blanks is refused: "..",
        // "...", ". " and also "  ". A lone "." and an empty segment from "a//b" pass.
        if (segment.size() >= 2 && meaningful == std::string_view::npos) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxItemTextLength || name.back() == '.' || name.back() == ' ') {
        return false;
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || std::string_view("\\/:*?<>|\"").find(c) != std::string_view::npos) {
            return false;
        }
    }
    // Device names are reserved with any extension, and also with blanks before the extension.
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    for (char& c : stem) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    static constexpr std::string_view kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const std::string_view device : kDevices) {
        if (stem == device) {
            return false;
        }
    }
    // COM or LPT followed by exactly one digit from 0 to 9 is reserved.
    if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '0' && stem[3] <= '9') {
        return false;
    }
    return true;
}

bool IsRoleTag(std::string_view tag) {
    static constexpr std::string_view kRoles[] = {"Ini information", "Main Flash Movie", "Flash ActiveX Installer",
                                                  "ActiveX DLL",     "The Audio File",   "The Cursor File"};
    for (std::string_view role : kRoles) {
        if (tag == role) {
            return true;
        }
    }
    // Prefix tags match whatever follows the prefix, so any ":InMemoryFile:..." tag counts as a
    // role.
    return tag.starts_with(":FrameScheme:") || tag.starts_with(":ButtonStream:") || tag.starts_with(":InMemoryFile:") ||
           tag.starts_with("WEXAL.");
}

namespace {
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;  // 1970-01-01 in FILETIME units
}

uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    const int64_t t = seconds * 10000000LL + nanoseconds / 100 + kFileTimeUnixEpoch;
    // Times before the FILETIME origin clamp to 0. Any part below 100 ns is truncated.
    return t < 0 ? 0 : uint64_t(t);
}

void UnixFromFileTime(uint64_t fileTime, int64_t& seconds, uint32_t& nanoseconds) {
    // The top bit is masked so the value fits in int64 before the epoch is subtracted.
    const int64_t t = int64_t(fileTime & 0x7FFFFFFFFFFFFFFFULL) - kFileTimeUnixEpoch;
    seconds = t / 10000000LL;
    int64_t rest = t % 10000000LL;
    // C++ division truncates toward zero, so a negative remainder is moved into range: t = -5
    // gives -1 seconds and 999999500 nanoseconds rather than 0 and -500.
    if (rest < 0) {
        rest += 10000000LL;
        --seconds;
    }
    nanoseconds = uint32_t(rest * 100);
}

}  // namespace package
