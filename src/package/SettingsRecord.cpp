// Typed reads and writes of the settings record, all driven by the field table.
#include "package/SettingsRecord.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "package/PackageFormat.h"

namespace package {

namespace {

// Looks a field up by name and checks its type against the allowed list. It throws
// std::invalid_argument for an unknown name or another type. The returned reference points into
// the static table, so it stays valid for the whole run.
const FieldInfo& Require(std::string_view name, std::initializer_list<FieldType> types) {
    const FieldInfo* f = SettingsRecord::Find(name);
    if (!f) {
        throw std::invalid_argument("unknown settings field " + std::string(name));
    }
    if (std::find(types.begin(), types.end(), f->type) == types.end()) {
        throw std::invalid_argument("settings field " + std::string(name) + " has another type");
    }
    return *f;
}

// The offset in the message tells which field was indexed, since only offsets reach this function.
void CheckIndex(size_t index, size_t count, uint32_t offset) {
    if (index >= count) {
        throw std::out_of_range("settings field index out of range at offset " + std::to_string(offset));
    }
}

}  // namespace

// Copies at most kSettingsRecordSize bytes over the zeroed default record. A 100-byte item fills
// bytes 0..99 and leaves the rest zero.
SettingsRecord SettingsRecord::FromBytes(std::span<const uint8_t> bytes) {
    SettingsRecord record;
    // An empty item has no bytes to copy (and its data() may be null).
    if (!bytes.empty()) {
        std::memcpy(record.bytes_.data(), bytes.data(), std::min(bytes.size(), kSettingsRecordSize));
    }
    return record;
}

// Stops at the first zero byte, or takes all size bytes when the field is full and has no
// terminator.
std::string SettingsRecord::ReadText(const uint8_t* p, size_t size) {
    const void* zero = std::memchr(p, 0, size);
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - p) : size;
    return std::string(reinterpret_cast<const char*>(p), length);
}

int32_t SettingsRecord::Get(Field<FieldType::Int32> f) const {
    return int32_t(ReadU32(&bytes_[f.offset]));
}

// The handle carries no name, so its table row is found by offset to apply MaxTextLength. For a
// 128-byte MenuText field, only bytes 0..126 are read. A handle whose offset matches no row falls
// back to its own size.
std::string SettingsRecord::Get(Field<FieldType::Text> f) const {
    // The menu texts are used with their last byte forced to zero.
    size_t size = f.size;
    for (const FieldInfo& row : kSettingsFields) {
        if (row.offset == f.offset) {
            size = MaxTextLength(row);
            break;
        }
    }
    return ReadText(&bytes_[f.offset], size);
}

// The entry count is size / 4. QualityByMode's 8 bytes give entries 0 and 1, and index 2 throws.
int32_t SettingsRecord::Get(Field<FieldType::Int32Array> f, size_t index) const {
    CheckIndex(index, f.size / 4, f.offset);
    return int32_t(ReadU32(&bytes_[f.offset + 4 * index]));
}

uint8_t SettingsRecord::Get(Field<FieldType::ByteArray> f, size_t index) const {
    CheckIndex(index, f.size, f.offset);
    return bytes_[f.offset + index];
}

// Block layout from its start: colour at 0, height at 4, a 1024-byte name at 8, pitch at 1032,
// size at 1036 and style at 1040. Blocks follow each other every 1044 bytes.
FontBlock SettingsRecord::Get(Field<FieldType::FontBlocks> f, size_t index) const {
    CheckIndex(index, kFontBlockCount, f.offset);
    const uint8_t* p = &bytes_[f.offset + kFontBlockSize * index];
    FontBlock font;
    font.color = int32_t(ReadU32(p));
    font.height = int32_t(ReadU32(p + 4));
    font.name = ReadText(p + 8, kFontNameSize);
    font.pitch = p[1032];
    font.size = int32_t(ReadU32(p + 1036));
    font.style = p[1040];
    return font;
}

void SettingsRecord::Set(Field<FieldType::Int32> f, int32_t value) {
    WriteU32(&bytes_[f.offset], uint32_t(value));
}

// The limit comes from the table row, as in Get. Zeroing the whole field first leaves a terminator
// after any shorter text. A MenuText field therefore always keeps its last byte zero, while other
// fields may be filled completely.
void SettingsRecord::Set(Field<FieldType::Text> f, std::string_view text) {
    size_t max = f.size;
    for (const FieldInfo& row : kSettingsFields) {
        if (row.offset == f.offset) {
            max = MaxTextLength(row);
            break;
        }
    }
    if (text.size() > max) {
        throw std::length_error("text of " + std::to_string(text.size()) + " characters is longer than its field (" +
                                std::to_string(max) + ")");
    }
    std::memset(&bytes_[f.offset], 0, f.size);
    std::memcpy(&bytes_[f.offset], text.data(), text.size());
}

void SettingsRecord::Set(Field<FieldType::Int32Array> f, size_t index, int32_t value) {
    CheckIndex(index, f.size / 4, f.offset);
    WriteU32(&bytes_[f.offset + 4 * index], uint32_t(value));
}

void SettingsRecord::Set(Field<FieldType::ByteArray> f, size_t index, uint8_t value) {
    CheckIndex(index, f.size, f.offset);
    bytes_[f.offset + index] = value;
}

// The name may take all 1024 bytes with no terminator. Zeroing the whole block clears the bytes
// between the stored values, 1033..1035 and 1041..1043.
void SettingsRecord::Set(Field<FieldType::FontBlocks> f, size_t index, const FontBlock& font) {
    CheckIndex(index, kFontBlockCount, f.offset);
    if (font.name.size() > kFontNameSize) {
        throw std::length_error("font name longer than its field (1024)");
    }
    uint8_t* p = &bytes_[f.offset + kFontBlockSize * index];
    std::memset(p, 0, kFontBlockSize);
    WriteU32(p, uint32_t(font.color));
    WriteU32(p + 4, uint32_t(font.height));
    std::memcpy(p + 8, font.name.data(), font.name.size());
    p[1032] = font.pitch;
    WriteU32(p + 1036, uint32_t(font.size));
    p[1040] = font.style;
}

// Bytes past the given stream are zeroed. The empty check skips memcpy for a span whose data() may
// be null.
void SettingsRecord::Set(Field<FieldType::Stream> f, std::span<const uint8_t> bytes) {
    if (bytes.size() > f.size) {
        throw std::length_error("stream of " + std::to_string(bytes.size()) + " bytes is longer than its field (" +
                                std::to_string(f.size) + ")");
    }
    std::memset(&bytes_[f.offset], 0, f.size);
    if (!bytes.empty()) {
        std::memcpy(&bytes_[f.offset], bytes.data(), bytes.size());
    }
}

// Each by-name accessor accepts exactly one field type, then builds a handle from the table row
// and forwards to the handle overload.
template <>
uint8_t SettingsRecord::Get<uint8_t>(std::string_view name) const {
    const FieldInfo& f = Require(name, {FieldType::Byte});
    return Get(Field<FieldType::Byte>{f.offset, f.size});
}

template <>
int32_t SettingsRecord::Get<int32_t>(std::string_view name) const {
    const FieldInfo& f = Require(name, {FieldType::Int32});
    return Get(Field<FieldType::Int32>{f.offset, f.size});
}

template <>
std::string SettingsRecord::Get<std::string>(std::string_view name) const {
    const FieldInfo& f = Require(name, {FieldType::Text});
    return Get(Field<FieldType::Text>{f.offset, f.size});
}

template <>
void SettingsRecord::Set<uint8_t>(std::string_view name, const uint8_t& value) {
    const FieldInfo& f = Require(name, {FieldType::Byte});
    Set(Field<FieldType::Byte>{f.offset, f.size}, value);
}

template <>
void SettingsRecord::Set<int32_t>(std::string_view name, const int32_t& value) {
    const FieldInfo& f = Require(name, {FieldType::Int32});
    Set(Field<FieldType::Int32>{f.offset, f.size}, value);
}

template <>
void SettingsRecord::Set<std::string>(std::string_view name, const std::string& value) {
    const FieldInfo& f = Require(name, {FieldType::Text});
    Set(Field<FieldType::Text>{f.offset, f.size}, value);
}

// Byte and ByteArray entries are one unsigned byte each. Int32 entries are four bytes, read as
// signed and then widened. A plain Byte or Int32 field has one entry, so only index 0 passes. Text
// and Stream fields are rejected by Require.
int64_t SettingsRecord::GetNumber(std::string_view name, size_t index) const {
    const FieldInfo& f =
        Require(name, {FieldType::Byte, FieldType::Int32, FieldType::Int32Array, FieldType::ByteArray});
    CheckIndex(index, ElementCount(f), f.offset);
    switch (f.type) {
        case FieldType::Byte:
        case FieldType::ByteArray:
            return bytes_[f.offset + index];
        default:
            return int32_t(ReadU32(&bytes_[f.offset + 4 * index]));
    }
}

void SettingsRecord::SetNumber(std::string_view name, int64_t value, size_t index) {
    const FieldInfo& f =
        Require(name, {FieldType::Byte, FieldType::Int32, FieldType::Int32Array, FieldType::ByteArray});
    CheckIndex(index, ElementCount(f), f.offset);
    const bool isByte = f.type == FieldType::Byte || f.type == FieldType::ByteArray;
    // Int32 fields also take colours written as unsigned 32-bit values.
    const int64_t low = isByte ? 0 : INT32_MIN;
    const int64_t high = isByte ? 255 : int64_t(UINT32_MAX);
    if (value < low || value > high) {
        throw std::out_of_range("value " + std::to_string(value) + " out of range " + std::to_string(low) + ".." +
                                std::to_string(high));
    }
    if (isByte) {
        bytes_[f.offset + index] = uint8_t(value);
    } else {
        WriteU32(&bytes_[f.offset + 4 * index], uint32_t(value));
    }
}

// Works for a named field of any type, including Text and Stream. The span points into this
// record, so later Sets show through it and it is valid only while the record lives.
std::span<const uint8_t> SettingsRecord::GetBytes(std::string_view name) const {
    const FieldInfo* f = Find(name);
    if (!f) {
        throw std::invalid_argument("unknown settings field " + std::string(name));
    }
    return Bytes().subspan(f->offset, f->size);
}

const FieldInfo* SettingsRecord::Find(std::string_view name) {
    // Filler and reserved rows have empty names, so without this check an empty name would match
    // the first filler row.
    if (name.empty()) {
        return nullptr;
    }
    for (const FieldInfo& f : kSettingsFields) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

size_t SettingsRecord::MaxTextLength(const FieldInfo& field) {
    // Example: a 128-byte MenuText field holds 127 characters, while the 128-byte SetupLabel
    // fields hold all 128.
    return field.name.starts_with("MenuText") ? field.size - 1 : field.size;
}

// FontBlocks counts its ten blocks rather than bytes. Text, Stream and scalar fields count as one.
size_t SettingsRecord::ElementCount(const FieldInfo& field) {
    switch (field.type) {
        case FieldType::Int32Array:
            return field.size / 4;
        case FieldType::ByteArray:
            return field.size;
        case FieldType::FontBlocks:
            return kFontBlockCount;
        default:
            return 1;
    }
}

}  // namespace package
