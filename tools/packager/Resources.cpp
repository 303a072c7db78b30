// Our own resource writer: reads the image's resource tree, adds the icon group and version resources, and writes
// the whole tree into a new section at the end of the image.
#include "Resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <variant>

namespace packager {

namespace {

// Standard resource type numbers for icon images, icon groups and version information; every
// resource added here gets the US English language id and, in the version strings, the UTF-16 code
// page.
constexpr uint16_t kTypeIcon = 3;
constexpr uint16_t kTypeGroupIcon = 14;
constexpr uint16_t kTypeVersion = 16;
constexpr uint16_t kLanguageUsEnglish = 0x0409;
constexpr uint32_t kCodePageUnicode = 1200;

// Little-endian read with a bounds check, so a truncated or malformed image raises ResourceError
// instead of reading past the buffer.
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    if (at + 2 > b.size()) {
        throw ResourceError("the player's image is cut short (offset " + std::to_string(at) + ")");
    }
    return uint16_t(b[at] | b[at + 1] << 8);
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    // Both halves go through Get16, so the whole 4-byte read is bounds-checked.
    return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16;
}

// Unlike Get16, the Put helpers do no bounds check: callers must have sized the buffer so that at
// + 1 (or at + 3) is inside it.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Put16(b, at, uint16_t(v));
    Put16(b, at + 2, uint16_t(v >> 16));
}

void Append16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Append32(std::vector<uint8_t>& b, uint32_t v) {
    Append16(b, uint16_t(v));
    Append16(b, uint16_t(v >> 16));
}

// Rounds up to a multiple of alignment, e.g. AlignUp(0x1234, 0x200) = 0x1400; a zero alignment
// leaves the value unchanged.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// UTF-8 to UTF-16; invalid bytes are taken as Latin-1.
std::u16string Utf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t code = c;
        size_t length = 1;
        // Only the lead byte and the remaining length are checked, not the continuation bytes; a
        // sequence cut off by the end of the text falls through as a single Latin-1 byte. Example:
        // C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xC0 && c < 0xE0 && i + 1 < text.size()) {
            code = (c & 0x1Fu) << 6 | (uint8_t(text[i + 1]) & 0x3Fu);
            length = 2;
        } else if (c >= 0xE0 && c < 0xF0 && i + 2 < text.size()) {
            code = (c & 0x0Fu) << 12 | (uint8_t(text[i + 1]) & 0x3Fu) << 6 | (uint8_t(text[i + 2]) & 0x3Fu);
            length = 3;
        } else if (c >= 0xF0 && i + 3 < text.size()) {
            code = (c & 0x07u) << 18 | (uint8_t(text[i + 1]) & 0x3Fu) << 12 | (uint8_t(text[i + 2]) & 0x3Fu) << 6 |
                   (uint8_t(text[i + 3]) & 0x3Fu);
            length = 4;
        }
        // Code points above the BMP become a surrogate pair, e.g. U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += length;
    }
    return out;
}

// Lossy conversion for display only: anything outside ASCII becomes '?'.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += c < 0x80 ? char(c) : '?';
    }
    return out;
}

// A name or a number at one level of the resource tree. Names sort before numbers.
struct Key {
    bool isName = false;
    uint16_t id = 0;
    std::u16string name;
    // The tree writer emits entries in map order and writes the named count before the numbered
    // one, so this ordering keeps named entries ahead of numbered ones in every table.
    bool operator<(const Key& other) const {
        if (isName != other.isName) {
            return isName;
        }
        return isName ? name < other.name : id < other.id;
    }
};

// A resource: its RVA and size as read, and the bytes written into the new section.
struct Leaf {
    // rva and size are as found in the data entry; for leaves with isNew set, WriteTree ignores
    // them and places bytes in the new section instead.
    uint32_t rva = 0;
    uint32_t size = 0;
    uint32_t codePage = 0;
    std::vector<uint8_t> bytes;
    bool isNew = false;
};

using Languages = std::map<uint16_t, Leaf>;
using Names = std::map<Key, Languages>;
using Tree = std::map<Key, Names>;

// File offsets of the PE signature, optional header, data directory array and section table, plus
// the header values the writer needs. wide marks a PE32+ optional header.
struct Image {
    size_t pe = 0;
    size_t optional = 0;
    bool wide = false;
    size_t dataDirectories = 0;
    uint32_t directoryCount = 0;
    size_t sectionTable = 0;
    uint16_t sectionCount = 0;
    uint32_t sectionAlignment = 0;
    uint32_t fileAlignment = 0;
    uint32_t sizeOfHeaders = 0;
};

Image ParseHeaders(const std::vector<uint8_t>& b) {
    Image im;
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') {
        throw ResourceError("the player is no Windows program image (no MZ header)");
    }
    // The DWORD at 0x3C gives the offset of the PE signature "PE\0\0".
    im.pe = Get32(b, 0x3C);
    if (Get32(b, im.pe) != 0x00004550) {
        throw ResourceError("the player is no Windows program image (no PE header)");
    }
    im.sectionCount = Get16(b, im.pe + 6);
    const uint16_t optionalSize = Get16(b, im.pe + 20);
    // The optional header follows the 4-byte signature and the 20-byte COFF header;
    // SizeOfOptionalHeader from pe + 20 locates the section table after it.
    im.optional = im.pe + 24;
    const uint16_t magic = Get16(b, im.optional);
    if (magic != 0x10B && magic != 0x20B) {
        throw ResourceError("the player's optional header is of an unknown kind");
    }
    im.wide = magic == 0x20B;
    im.sectionAlignment = Get32(b, im.optional + 32);
    im.fileAlignment = Get32(b, im.optional + 36);
    im.sizeOfHeaders = Get32(b, im.optional + 60);
    // The directory count and array sit 16 bytes further in PE32+ because ImageBase widens to 8
    // bytes and the four stack/heap sizes widen too.
    im.directoryCount = Get32(b, im.optional + (im.wide ? 108 : 92));
    im.dataDirectories = im.optional + (im.wide ? 112 : 96);
    im.sectionTable = im.optional + optionalSize;
    // The resource directory is data directory index 2, so at least three 8-byte entries must
    // exist before the section table starts.
    if (im.directoryCount < 3 || im.dataDirectories + 8 * 3 > im.sectionTable) {
        throw ResourceError("the player's image has no resource directory entry");
    }
    Get32(b, im.sectionTable + 40 * size_t(im.sectionCount) - 4);  // the section table lies inside the file
    return im;
}

// Returns the file offset of the 40-byte section header whose range holds rva. The range uses the
// larger of VirtualSize (s + 8) and SizeOfRawData (s + 16), so an RVA in either span is accepted.
size_t SectionOf(const std::vector<uint8_t>& b, const Image& im, uint32_t rva) {
    for (size_t i = 0; i < im.sectionCount; ++i) {
        const size_t s = im.sectionTable + 40 * i;
        const uint32_t va = Get32(b, s + 12);
        const uint32_t size = std::max(Get32(b, s + 8), Get32(b, s + 16));
        if (rva >= va && rva - va < size) {
            return s;
        }
    }
    throw ResourceError("the player's resource directory lies outside its sections");
}

// The file offset of an RVA, checked to lie inside the section's raw data.
size_t FileOffset(const std::vector<uint8_t>& b, const Image& im, uint32_t rva, uint32_t length) {
    const size_t s = SectionOf(b, im, rva);
    const uint32_t offset = rva - Get32(b, s + 12);
    // The sums are done in 64 bits so a huge length cannot wrap. The range must lie inside both
    // the section's raw data and the file, so an RVA in a virtual-only tail with no file bytes is
    // rejected.
    if (uint64_t(offset) + length > Get32(b, s + 16) || uint64_t(Get32(b, s + 20)) + offset + length > b.size()) {
        throw ResourceError("the player's resources run past their section");
    }
    return Get32(b, s + 20) + offset;
}

Key ReadKey(const std::vector<uint8_t>& b, size_t base, uint32_t field) {
    Key key;
    // A set high bit means the low 31 bits are an offset, from the directory base, to a
    // length-prefixed UTF-16 name; otherwise the low 16 bits are the numeric id.
    if (field & 0x80000000u) {
        key.isName = true;
        const size_t at = base + (field & 0x7FFFFFFFu);
        const uint16_t length = Get16(b, at);
        for (uint16_t i = 0; i < length; ++i) {
            key.name += char16_t(Get16(b, at + 2 + 2 * i));
        }
    } else {
        key.id = uint16_t(field);
    }
    return key;
}

// Entries of one directory table: (key, field) pairs.
std::vector<std::pair<Key, uint32_t>> ReadTable(const std::vector<uint8_t>& b, size_t base, uint32_t offset) {
    const size_t at = base + offset;
    // A directory table has a 16-byte header whose named and numbered counts at +12 and +14
    // together give the number of 8-byte entries that follow it.
    const size_t count = size_t(Get16(b, at + 12)) + Get16(b, at + 14);
    if (count > 65536) {
        throw ResourceError("the player's resource directory is damaged");
    }
    std::vector<std::pair<Key, uint32_t>> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = at + 16 + 8 * i;
        entries.emplace_back(ReadKey(b, base, Get32(b, e)), Get32(b, e + 4));
    }
    return entries;
}

Tree ReadTree(const std::vector<uint8_t>& b, const Image& im) {
    Tree tree;
    // Offset 16 is data directory index 2, the resource directory. A zero RVA or size means the
    // image has no resources, and an empty tree is returned.
    const uint32_t rva = Get32(b, im.dataDirectories + 16);
    const uint32_t size = Get32(b, im.dataDirectories + 20);
    if (rva == 0 || size == 0) {
        return tree;
    }
    const size_t base = FileOffset(b, im, rva, 16);
    for (const auto& [type, typeField] : ReadTable(b, base, 0)) {
        // Type and name entries must point to subdirectories (high bit set); only the third,
        // language, level may point to a data entry.
        if (!(typeField & 0x80000000u)) {
            throw ResourceError("the player's resource directory is damaged");
        }
        for (const auto& [name, nameField] : ReadTable(b, base, typeField & 0x7FFFFFFFu)) {
            if (!(nameField & 0x80000000u)) {
                throw ResourceError("the player's resource directory is damaged");
            }
            for (const auto& [language, dataField] : ReadTable(b, base, nameField & 0x7FFFFFFFu)) {
                if (dataField & 0x80000000u) {
                    throw ResourceError("the player's resource directory is deeper than three levels");
                }
                // A data entry is 16 bytes: data RVA, size, code page and a reserved word.
                const size_t entry = base + dataField;
                Leaf leaf;
                leaf.rva = Get32(b, entry);
                leaf.size = Get32(b, entry + 4);
                leaf.codePage = Get32(b, entry + 8);
                // The data moves into the new section with the tree: readers expect it inside the resource section.
                const size_t at = FileOffset(b, im, leaf.rva, leaf.size);
                leaf.bytes.assign(b.begin() + long(at), b.begin() + long(at + leaf.size));
                leaf.isNew = true;
                // Duplicate keys overwrite earlier ones, so the last entry read for a type, name
                // and language wins.
                tree[type][name][language.id] = leaf;
            }
        }
    }
    return tree;
}

// Lays the tree out as a resource section at sectionRva: tables, names, data entries, then the new data.
std::vector<uint8_t> WriteTree(const Tree& tree, uint32_t sectionRva) {
    // Each table is a 16-byte header plus 8 bytes per entry. Example: one type, one name and one
    // language need 3 * 24 = 72 bytes of tables, so the data entries start at 72 and the first
    // blob at AlignUp(72 + 16, 8) = 88.
    auto tableSize = [](size_t entries) { return 16 + 8 * entries; };
    // Pass 1: offsets of every table, string, data entry and new blob.
    size_t tables = tableSize(tree.size());
    for (const auto& [type, names] : tree) {
        tables += tableSize(names.size());
        for (const auto& [name, languages] : names) {
            tables += tableSize(languages.size());
        }
    }
    size_t strings = 0;
    size_t leaves = 0;
    for (const auto& [type, names] : tree) {
        // Each name is stored as a 2-byte length followed by 2 bytes per UTF-16 unit, with no
        // terminator.
        strings += type.isName ? 2 + 2 * type.name.size() : 0;
        for (const auto& [name, languages] : names) {
            strings += name.isName ? 2 + 2 * name.name.size() : 0;
            leaves += languages.size();
        }
    }
    const size_t stringsAt = tables;
    const size_t entriesAt = AlignUp(uint32_t(stringsAt + strings), 4);
    size_t blobAt = AlignUp(uint32_t(entriesAt + 16 * leaves), 8);

    // The buffer first covers tables, strings and data entries, so every Put below is in bounds;
    // blobs are appended past blobAt as they are met.
    std::vector<uint8_t> out(blobAt, 0);
    size_t nextTable = 0;
    size_t nextString = stringsAt;
    size_t nextEntry = entriesAt;
    // Offsets written in tables and key fields are relative to the section start, while data entry
    // RVAs are absolute image RVAs.
    auto writeKey = [&](size_t at, const Key& key) {
        if (!key.isName) {
            Put32(out, at, key.id);
            return;
        }
        Put32(out, at, 0x80000000u | uint32_t(nextString));
        Put16(out, nextString, uint16_t(key.name.size()));
        for (size_t i = 0; i < key.name.size(); ++i) {
            Put16(out, nextString + 2 + 2 * i, key.name[i]);
        }
        nextString += 2 + 2 * key.name.size();
    };
    // Tables are handed out in the order they are started, which matches the pass-1 total because
    // each map level starts exactly one table.
    auto startTable = [&](size_t named, size_t numbered) {
        const size_t at = nextTable;
        Put16(out, at + 12, uint16_t(named));
        Put16(out, at + 14, uint16_t(numbered));
        nextTable += tableSize(named + numbered);
        return at;
    };
    // Generic over the root and type maps, both keyed by Key, returning how many keys are names
    // and how many are numbers.
    auto counts = [](const auto& map) {
        size_t named = 0;
        for (const auto& [key, value] : map) {
            named += key.isName;
        }
        return std::pair{named, map.size() - named};
    };

    // Tables breadth first: the root, then each type's table followed by its names' tables.
    const auto [rootNamed, rootNumbered] = counts(tree);
    const size_t root = startTable(rootNamed, rootNumbered);
    size_t typeIndex = 0;
    for (const auto& [type, names] : tree) {
        const auto [named, numbered] = counts(names);
        const size_t typeTable = startTable(named, numbered);
        writeKey(root + 16 + 8 * typeIndex, type);
        Put32(out, root + 16 + 8 * typeIndex + 4, 0x80000000u | uint32_t(typeTable));
        ++typeIndex;
        size_t nameIndex = 0;
        for (const auto& [name, languages] : names) {
            // Languages are numeric keys only, so these tables have no named entries.
            const size_t nameTable = startTable(0, languages.size());
            writeKey(typeTable + 16 + 8 * nameIndex, name);
            Put32(out, typeTable + 16 + 8 * nameIndex + 4, 0x80000000u | uint32_t(nameTable));
            ++nameIndex;
            size_t languageIndex = 0;
            for (const auto& [language, leaf] : languages) {
                Put32(out, nameTable + 16 + 8 * languageIndex, language);
                Put32(out, nameTable + 16 + 8 * languageIndex + 4, uint32_t(nextEntry));
                ++languageIndex;
                uint32_t rva = leaf.rva;
                if (leaf.isNew) {
                    // Each new blob is padded to an 8-byte boundary before it is appended. Leaves
                    // without isNew keep their original RVA and size.
                    rva = sectionRva + uint32_t(blobAt);
                    out.resize(blobAt);
                    out.insert(out.end(), leaf.bytes.begin(), leaf.bytes.end());
                    blobAt = AlignUp(uint32_t(out.size()), 8);
                }
                Put32(out, nextEntry, rva);
                Put32(out, nextEntry + 4, leaf.isNew ? uint32_t(leaf.bytes.size()) : leaf.size);
                Put32(out, nextEntry + 8, leaf.codePage);
                nextEntry += 16;
            }
        }
    }
    // Pads the last blob so the section length is a multiple of 8.
    out.resize(blobAt);
    return out;
}

// The standard image checksum: 16-bit words summed with their carries, plus the file's length.
uint32_t ImageChecksum(const std::vector<uint8_t>& b, size_t checksumAt) {
    uint64_t sum = 0;
    // The condition amounts to i < b.size(). For an odd length, the final byte is summed with a
    // zero high byte.
    for (size_t i = 0; i + 1 < b.size() + 1; i += 2) {
        // The 4-byte CheckSum field is skipped as two words, so its current contents do not affect
        // the result.
        if (i == checksumAt || i == checksumAt + 2) {
            continue;
        }
        const uint16_t word = uint16_t(b[i] | (i + 1 < b.size() ? b[i + 1] << 8 : 0));
        sum += word;
        // Folding the carry after each word keeps the running sum within 17 bits.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + b.size());
}

// One node of a version resource: length, value length, type, key, then value and children, each 4-aligned.
std::vector<uint8_t> VersionNode(const std::u16string& key,
                                 const std::vector<uint8_t>& value,
                                 uint16_t valueLength,
                                 bool text,
                                 const std::vector<std::vector<uint8_t>>& children) {
    // The first 6 bytes hold wLength, wValueLength and wType, which are filled in last once the
    // full node size is known. The key follows as null-terminated UTF-16.
    std::vector<uint8_t> node(6, 0);
    for (char16_t c : key) {
        Append16(node, c);
    }
    Append16(node, 0);
    node.resize(AlignUp(uint32_t(node.size()), 4), 0);
    node.insert(node.end(), value.begin(), value.end());
    for (const auto& child : children) {
        node.resize(AlignUp(uint32_t(node.size()), 4), 0);
        node.insert(node.end(), child.begin(), child.end());
    }
    // wLength covers the header, key, value and children, but not any padding after the last
    // child.
    Put16(node, 0, uint16_t(node.size()));
    Put16(node, 2, valueLength);
    Put16(node, 4, text ? 1 : 0);
    return node;
}

std::vector<uint8_t> StringNode(const std::u16string& key, const std::string& value) {
    std::vector<uint8_t> bytes;
    const std::u16string wide = Utf16(value);
    for (char16_t c : wide) {
        Append16(bytes, c);
    }
    Append16(bytes, 0);
    // For text values, the value length counts UTF-16 units including the terminator, not bytes.
    return VersionNode(key, bytes, uint16_t(wide.size() + 1), true, {});
}

}  // namespace

// Parts that are not given stay 0, e.g. "1.2" gives {1, 2, 0, 0}. An empty text, an empty part
// ("1..2" or a trailing dot), a non-digit, a fifth part, or a number above 65535 throws
// invalid_argument.
void ParseVersion(const std::string& text, uint16_t (&parts)[4]) {
    size_t count = 0;
    size_t start = 0;
    for (uint16_t& part : parts) {
        part = 0;
    }
    while (start <= text.size()) {
        const size_t dot = std::min(text.find('.', start), text.size());
        const std::string digits = text.substr(start, dot - start);
        // The five-digit limit keeps stoul from overflowing before the 65535 range check.
        if (digits.empty() || digits.size() > 5 || count == 4 ||
            digits.find_first_not_of("0123456789") != std::string::npos || std::stoul(digits) > 65535) {
            throw std::invalid_argument("a version is 1 to 4 numbers 0..65535 joined by dots, not \"" + text + "\"");
        }
        parts[count++] = uint16_t(std::stoul(digits));
        start = dot + 1;
    }
}

std::vector<IconImage> ReadIcoFile(const std::vector<uint8_t>& ico) {
    // An .ico file starts with a reserved zero word, type 1 for icons, and the image count. Each
    // image then has a 16-byte directory entry.
    if (ico.size() < 6 || Get16(ico, 0) != 0 || Get16(ico, 2) != 1) {
        throw ResourceError("not an icon file (.ico): its header is missing");
    }
    const uint16_t count = Get16(ico, 4);
    if (count == 0 || ico.size() < 6 + 16 * size_t(count)) {
        throw ResourceError("the icon file lists no images, or more than it holds");
    }
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = 6 + 16 * i;
        const uint32_t size = Get32(ico, e + 8);
        const uint32_t offset = Get32(ico, e + 12);
        // The check is written as size > ico.size() - offset so the sum cannot overflow; offset is
        // checked against the size first.
        if (size == 0 || offset > ico.size() || size > ico.size() - offset) {
            throw ResourceError("image " + std::to_string(i + 1) + " of the icon file runs past its end");
        }
        // Entry bytes: width, height, colour count, a skipped reserved byte, then planes, bit
        // count, byte size and file offset.
        IconImage image{ico[e], ico[e + 1], ico[e + 2], Get16(ico, e + 4), Get16(ico, e + 6), {}};
        image.bytes.assign(ico.begin() + offset, ico.begin() + offset + size);
        images.push_back(std::move(image));
    }
    return images;
}

std::vector<uint8_t> VersionResource(const VersionInfo& v) {
    std::vector<uint8_t> fixed;
    Append32(fixed, 0xFEEF04BD);  // signature
    Append32(fixed, 0x00010000);  // structure version
    Append32(fixed, uint32_t(v.fileVersion[0]) << 16 | v.fileVersion[1]);
    Append32(fixed, uint32_t(v.fileVersion[2]) << 16 | v.fileVersion[3]);
    Append32(fixed, uint32_t(v.productVersion[0]) << 16 | v.productVersion[1]);
    Append32(fixed, uint32_t(v.productVersion[2]) << 16 | v.productVersion[3]);
    Append32(fixed, 0x3F);     // flags mask
    Append32(fixed, 0);        // flags
    // The last three words are the file subtype and the two halves of the file date, all left
    // zero. The whole fixed block is 13 DWORDs, 52 bytes.
    Append32(fixed, 0x40004);  // Windows NT, 32-bit interface
    Append32(fixed, 1);        // an application
    Append32(fixed, 0);
    Append32(fixed, 0);
    Append32(fixed, 0);

    std::vector<std::vector<uint8_t>> strings;
    const std::pair<const char16_t*, const std::string*> fields[] = {
        {u"CompanyName", &v.company},         {u"FileDescription", &v.description},
        {u"FileVersion", &v.fileVersionText}, {u"LegalCopyright", &v.copyright},
        {u"ProductName", &v.productName},     {u"ProductVersion", &v.productVersionText}};
    for (const auto& [key, value] : fields) {
        // Empty fields are left out of the string table entirely.
        if (!value->empty()) {
            strings.push_back(StringNode(key, *value));
        }
    }
    // The table key is the language and code page in hex, 0409 and 04B0 (1200), and must agree
    // with the Translation value written below.
    const std::vector<uint8_t> table = VersionNode(u"040904B0", {}, 0, true, strings);
    const std::vector<uint8_t> stringInfo = VersionNode(u"StringFileInfo", {}, 0, true, {table});
    std::vector<uint8_t> translation;
    Append16(translation, kLanguageUsEnglish);
    Append16(translation, kCodePageUnicode);
    const std::vector<uint8_t> var = VersionNode(u"Translation", translation, 4, false, {});
    const std::vector<uint8_t> varInfo = VersionNode(u"VarFileInfo", {}, 0, true, {var});
    return VersionNode(u"VS_VERSION_INFO", fixed, uint16_t(fixed.size()), false, {stringInfo, varInfo});
}

std::vector<uint8_t> AddResources(const std::vector<uint8_t>& source,
                                  const std::vector<IconImage>* icon,
                                  const VersionInfo* version) {
    // The caller's image is never modified; all edits go to this copy.
    std::vector<uint8_t> b = source;
    const Image im = ParseHeaders(b);
    Tree tree = ReadTree(b, im);

    if (icon) {
        // Icon images numbered after any the player has; the group, listed first by the shell, is number 1
        // unless the player has one.
        uint16_t nextId = 1;
        if (const auto it = tree.find(Key{false, kTypeIcon, {}}); it != tree.end() && !it->second.empty()) {
            // Numbered keys sort last, so prev(end) is the highest icon id; if the icon type holds
            // only named entries, that key's id is 0 and numbering starts at 1. Example: existing
            // icons 1 to 5 make the new images 6, 7 and so on.
            nextId = uint16_t(std::prev(it->second.end())->first.id + 1);
        }
        std::vector<uint8_t> group;
        // The group header repeats the .ico header (reserved 0, type 1, count). Each 14-byte entry
        // ends with the icon's resource id in place of a file offset.
        Append16(group, 0);
        Append16(group, 1);
        Append16(group, uint16_t(icon->size()));
        for (const IconImage& image : *icon) {
            const uint16_t id = nextId++;
            Leaf leaf;
            leaf.isNew = true;
            leaf.bytes = image.bytes;
            tree[Key{false, kTypeIcon, {}}][Key{false, id, {}}][kLanguageUsEnglish] = leaf;
            group.push_back(image.width);
            group.push_back(image.height);
            group.push_back(image.colorCount);
            group.push_back(0);
            Append16(group, image.planes);
            Append16(group, image.bitCount);
            Append32(group, uint32_t(image.bytes.size()));
            Append16(group, id);
        }
        Leaf groupLeaf;
        groupLeaf.isNew = true;
        groupLeaf.bytes = group;
        Names& groups = tree[Key{false, kTypeGroupIcon, {}}];
        // Erasing first drops group 1 in every language, so only the new US English group remains
        // under that id.
        groups.erase(Key{false, 1, {}});
        groups[Key{false, 1, {}}][kLanguageUsEnglish] = groupLeaf;
    }
    if (version) {
        Leaf leaf;
        leaf.isNew = true;
        leaf.bytes = VersionResource(*version);
        Names& versions = tree[Key{false, kTypeVersion, {}}];
        // Every existing version resource, in any name or language, is replaced by the single new
        // one.
        versions.clear();
        versions[Key{false, 1, {}}][kLanguageUsEnglish] = leaf;
    }

    // The new section after the last one, in the file and in memory.
    const size_t header = im.sectionTable + 40 * size_t(im.sectionCount);
    if (header + 40 > im.sizeOfHeaders) {
        throw ResourceError("the player's headers have no room for another section");
    }
    uint32_t firstRaw = UINT32_MAX;
    uint32_t endVirtual = 0;
    for (size_t i = 0; i < im.sectionCount; ++i) {
        const size_t s = im.sectionTable + 40 * i;
        // Sections without raw data have no meaningful file offset, so they do not bound the
        // header space.
        if (Get32(b, s + 16) != 0) {
            firstRaw = std::min(firstRaw, Get32(b, s + 20));
        }
        endVirtual = std::max(endVirtual, Get32(b, s + 12) + std::max(Get32(b, s + 8), Get32(b, s + 16)));
        if (std::memcmp(&b[s], ".rsrc\0\0\0", 8) == 0) {
            std::memcpy(&b[s], ".rsrc0\0\0", 8);  // the old copy stays mapped, unused
        }
    }
    if (header + 40 > firstRaw) {
        throw ResourceError("the player's headers have no room for another section");
    }
    // The new section starts at the first section-aligned RVA past every section's extent. Its raw
    // data goes at the end of the file, padded to the file alignment.
    const uint32_t rva = AlignUp(endVirtual, im.sectionAlignment);
    const std::vector<uint8_t> section = WriteTree(tree, rva);
    const uint32_t raw = AlignUp(uint32_t(b.size()), im.fileAlignment);
    const uint32_t rawSize = AlignUp(uint32_t(section.size()), im.fileAlignment);
    b.resize(raw, 0);
    b.insert(b.end(), section.begin(), section.end());
    b.resize(size_t(raw) + rawSize, 0);

    std::memcpy(&b[header], ".rsrc\0\0\0", 8);
    // VirtualSize is the unpadded tree size; SizeOfRawData is the size rounded to the file
    // alignment.
    Put32(b, header + 8, uint32_t(section.size()));
    Put32(b, header + 12, rva);
    Put32(b, header + 16, rawSize);
    Put32(b, header + 20, raw);
    Put32(b, header + 36, 0x40000040);  // initialized data, readable
    Put16(b, im.pe + 6, uint16_t(im.sectionCount + 1));
    // SizeOfImage must cover the new section rounded to the section alignment.
    Put32(b, im.optional + 56, AlignUp(rva + uint32_t(section.size()), im.sectionAlignment));  // size of image
    Put32(b, im.dataDirectories + 16, rva);
    Put32(b, im.dataDirectories + 20, uint32_t(section.size()));
    // The checksum is zeroed, then computed over the finished image and stored.
    Put32(b, im.optional + 64, 0);
    Put32(b, im.optional + 64, ImageChecksum(b, im.optional + 64));
    return b;
}

// One line per leaf as "type/name/language size", with ids and the language in decimal, e.g.
// "3/1/1033 1128". Non-ASCII name characters show as '?'.
std::vector<std::string> ListResources(const std::vector<uint8_t>& image) {
    const Image im = ParseHeaders(image);
    std::vector<std::string> lines;
    auto text = [](const Key& key) { return key.isName ? Narrow(key.name) : std::to_string(key.id); };
    for (const auto& [type, names] : ReadTree(image, im)) {
        for (const auto& [name, languages] : names) {
            for (const auto& [language, leaf] : languages) {
                // Called only for its check: it throws if a leaf's data lies outside its section.
                // The offset itself is discarded.
                FileOffset(image, im, leaf.rva, leaf.size);
                lines.push_back(text(type) + "/" + text(name) + "/" + std::to_string(language) + " " +
                                std::to_string(leaf.size));
            }
        }
    }
    return lines;
}

}  // namespace packager
