// Byte layout of the package appended to the player's executable: session and item headers, their checksums,
// the ShortString fields, and the small rules both the reader and the writer follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace package {

// Every failure of the package reader and writer; the texts are the ones users see.
class PackageError : public std::runtime_error {
public:
    explicit PackageError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr uint32_t kMagic = 0x6A4A61A3;
inline constexpr uint32_t kVersionRelative = 0x8CF9BF0C;  // session: first item offset relative to the header
inline constexpr uint32_t kVersionAbsolute = 0x8CF9BF0D;  // session: absolute offset; items: always this
inline constexpr size_t kSessionHeaderSize = 220;
inline constexpr size_t kItemHeaderSize = 796;
inline constexpr uint32_t kCompressThreshold = 109;  // items of this size and above are stored as a zlib stream
inline constexpr size_t kCopyBlockSize = 65536;
inline constexpr size_t kMaxSessionNameLength = 63;
inline constexpr size_t kMaxCreatorLength = 63;
inline constexpr size_t kMaxKeyLength = 23;
inline constexpr size_t kMaxUserLength = 35;
inline constexpr size_t kMaxItemTextLength = 255;

// Session header offsets.
inline constexpr size_t kSessionFirstItem = 0x04;
inline constexpr size_t kSessionDataSize = 0x08;
inline constexpr size_t kSessionItemCount = 0x0C;
inline constexpr size_t kSessionTotalSize = 0x14;
inline constexpr size_t kSessionCreator = 0x18;
inline constexpr size_t kSessionName = 0x58;
inline constexpr size_t kSessionKey = 0x98;   // ShortString[23]
inline constexpr size_t kSessionUser = 0xB0;  // ShortString[35], right after the key
inline constexpr size_t kSessionChecksum = 0xD4;
inline constexpr size_t kSessionVersion = 0xD8;

// Item header offsets.
inline constexpr size_t kItemFileName = 0x004;
inline constexpr size_t kItemDirectory = 0x104;
inline constexpr size_t kItemTag = 0x204;
inline constexpr size_t kItemSize = 0x304;
inline constexpr size_t kItemStoredSize = 0x308;
inline constexpr size_t kItemFileTime = 0x30C;
inline constexpr size_t kItemChecksum = 0x314;
inline constexpr size_t kItemVersion = 0x318;

// accumulator = accumulator * 3 + byte, modulo 2^32.
uint32_t Checksum(std::span<const uint8_t> bytes);

uint32_t ReadU32(const uint8_t* p);
uint64_t ReadU64(const uint8_t* p);
void WriteU32(uint8_t* p, uint32_t value);
void WriteU64(uint8_t* p, uint64_t value);

// A ShortString[capacity] field is capacity + 1 bytes: a length byte, then the characters.
// Returns false when the length byte is larger than the field can hold.
bool ReadShortString(const uint8_t* field, size_t capacity, std::string& text);
// The caller has checked the length; the rest of the field is zero-filled.
void WriteShortString(uint8_t* field, size_t capacity, std::string_view text);

struct SessionHeader {
    uint32_t version = kVersionRelative;
    int64_t firstItemField = 0;  // the stored word: signed for relative sessions, unsigned for absolute ones
    uint32_t dataSize = 0;
    uint32_t itemCount = 0;
    uint32_t totalSize = 0;
    std::string creator;
    std::string name;
    std::string key;
    std::string user;
};

// Magic, version word and checksum; says nothing about the fields.
bool IsValidSessionHeader(std::span<const uint8_t, kSessionHeaderSize> bytes);
// Reads a valid header. Throws PackageError naming `where` when the session name's length byte is larger than its
// field; the creator, key and user texts (which the reader does not use) are cut to their fields instead.
SessionHeader ParseSessionHeader(std::span<const uint8_t, kSessionHeaderSize> bytes, const std::string& where);
void SerializeSessionHeader(const SessionHeader& header, std::span<uint8_t, kSessionHeaderSize> bytes);
// Where the session's first item header should start, given where its header starts; -1 when outside [0, headerPos].
int64_t FirstItemPosition(const SessionHeader& header, uint64_t headerPos);

struct ItemHeader {
    std::string fileName;
    std::string directory;
    std::string tag;
    uint32_t size = 0;
    uint32_t storedSize = 0;
    uint64_t fileTime = 0;  // Windows FILETIME: 100 ns units since 1601-01-01 UTC
};

bool IsValidItemHeader(std::span<const uint8_t, kItemHeaderSize> bytes);
ItemHeader ParseItemHeader(std::span<const uint8_t, kItemHeaderSize> bytes);
void SerializeItemHeader(const ItemHeader& header, std::span<uint8_t, kItemHeaderSize> bytes);

inline bool IsStoredCompressed(uint32_t size) {
    return size >= kCompressThreshold;
}

// The Win32 multiply-divide: a * b / c rounded to nearest (halves away from zero); -1 when c is 0 or the
// result does not fit in 32 bits.
int MulDiv(int64_t a, int64_t b, int64_t c);

// True for a relative path that stays inside the folder it is joined to: not empty of meaning, no leading
// separator, no drive letter, no ".." segment ("\\" and "/" both count as separators).
bool IsSafeRelativePath(std::string_view path);

// True for a name the player can create as one file inside its folder on Windows: not empty, at most 255
// characters, no folder separator, no drive or stream colon, no wildcard or other character Windows refuses in a
// name (control characters, * ? < > | "), no device name (CON, NUL, COM1, LPT1, ... also with an extension),
// and no trailing dot or blank (Windows drops them, so the file would get another name). Each folder of a
// folder tag follows the same rule.
bool IsPlainFileName(std::string_view name);

// Tags that name a role or an in-memory destination rather than a folder under the extraction folder.
bool IsRoleTag(std::string_view tag);

// Unix time (seconds, nanoseconds) and Windows FILETIME.
uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
void UnixFromFileTime(uint64_t fileTime, int64_t& seconds, uint32_t& nanoseconds);

}  // namespace package
