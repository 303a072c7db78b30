// Rewriting one session of a package with a new settings item.
#include "EditSettings.h"

#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

#include "package/ItemRouting.h"
#include "package/PackageFiles.h"
#include "package/PackageFormat.h"

namespace packager {

using nlohmann::json;

namespace {

// Copies the bytes from offset from up to, but not including, offset to, one block at a time. A
// read that returns fewer bytes than asked throws, naming the offset of that block, and from equal
// to to writes nothing.
void CopyRange(package::ByteSource& source, uint64_t from, uint64_t to, package::OutputFile& out) {
    std::vector<uint8_t> block(package::kCopyBlockSize);
    while (from < to) {
        // The last block may be short: with a 4-byte block, copying 10 bytes writes 4, then 4,
        // then 2.
        const size_t want = size_t(std::min<uint64_t>(to - from, block.size()));
        if (source.ReadAt(from, block.data(), want) != want) {
            throw package::PackageError("Read error at offset " + std::to_string(from));
        }
        out.Write(block.data(), want);
        from += want;
    }
}

// Compresses the whole buffer in one zlib call at level 6. compressBound sizes the buffer for the
// worst case, and the vector is then cut to the length compress2 reports.
std::vector<uint8_t> Compress(std::span<const uint8_t> bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 6) != Z_OK) {
        throw package::PackageError("Compression error on the settings record");
    }
    out.resize(size);
    return out;
}

}  // namespace

// Text and stream fields take the text as it stands unless it begins with a double quote and
// parses as a JSON string: "a\tb", quotes included, gives a, tab, b, while an unterminated "ab
// keeps its quote. Every other field takes the parsed JSON, such as 12, [1,2] or true, and falls
// back to the raw text when parsing fails.
json SettingValue(const package::FieldInfo& field, const std::string& text) {
    if (field.type == package::FieldType::Text || field.type == package::FieldType::Stream) {
        if (text.starts_with("\"")) {
            try {
                const json value = json::parse(text);
                if (value.is_string()) {
                    return value;
                }
            } catch (const json::exception&) {
            }
        }
        return text;
    }
    try {
        return json::parse(text);
    } catch (const json::exception&) {
        return text;  // "#RRGGBB", or a mistake the field's check names
    }
}

// Searches from the back, so the last session of the name is taken. When that one lacks a settings
// item it throws instead of looking at earlier sessions of the same name.
const SessionInfo& SessionToEdit(const std::vector<SessionInfo>& sessions, const std::string& sessionName) {
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
        if (it->header.name == sessionName) {
            if (!it->hasSettings) {
                throw package::PackageError("session \"" + sessionName + "\" has no settings item");
            }
            return *it;
        }
    }
    throw package::PackageError("no session named \"" + sessionName + "\"");
}

// Steps through the session's items from its first item to its header, finds its one settings item
// and creates outPath only then. The output is the bytes before that item, the new item, the rest
// of the session, an updated session header and every byte after the old header.
void WriteWithSettings(const std::string& inPath,
                       const std::string& outPath,
                       const std::vector<SessionInfo>& sessions,
                       const SessionInfo& session,
                       const package::SettingsRecord& record) {
    package::FileSystem& files = package::StdFileSystem::Instance();
    std::unique_ptr<package::ByteSource> source = files.OpenRead(inPath);
    const uint64_t headerPos = session.headerPos;
    // A negative position means the header's first-item field points before the start of the file.
    const int64_t first = package::FirstItemPosition(session.header, headerPos);
    if (first < 0) {
        throw package::PackageError("the session header of \"" + session.header.name + "\" points outside the file");
    }

    // The settings item: where its header starts and its data ends.
    uint64_t pos = uint64_t(first);
    uint64_t settingsPos = 0;
    uint64_t settingsEnd = 0;
    package::ItemHeader settingsHeader;
    int settingsItems = 0;
    for (uint32_t i = 0; i < session.header.itemCount; ++i) {
        uint8_t bytes[package::kItemHeaderSize];
        // Each item header must fit before the session header, read in full and pass the format
        // check, so any gap or filler between items stops the edit.
        if (pos + package::kItemHeaderSize > headerPos ||
            source->ReadAt(pos, bytes, package::kItemHeaderSize) != package::kItemHeaderSize ||
            !package::IsValidItemHeader(bytes)) {
            throw package::PackageError("item " + std::to_string(i + 1) + " of session \"" + session.header.name +
                                        "\" does not start where the previous one ends; set cannot edit this package");
        }
        const package::ItemHeader item = package::ParseItemHeader(bytes);
        // For example, an item whose header starts at 1000 with 500 stored bytes ends at 1000 +
        // kItemHeaderSize + 500, which is where the next item must begin.
        const uint64_t end = pos + package::kItemHeaderSize + item.storedSize;
        if (end > headerPos) {
            throw package::PackageError("item \"" + item.fileName + "\" runs past its session");
        }
        // Every settings item is counted, but only the last one's place is kept. The count check
        // after the loop refuses the edit unless there was exactly one.
        if (item.tag == package::kTagSettings) {
            ++settingsItems;
            settingsPos = pos;
            settingsEnd = end;
            settingsHeader = item;
        }
        pos = end;
    }
    if (settingsItems != 1) {
        throw package::PackageError("session \"" + session.header.name + "\" has " + std::to_string(settingsItems) +
                                    " settings items; set edits a session with exactly one");
    }

    const std::vector<uint8_t> stored = Compress(record.Bytes());
    // New item size minus old. The header size is the same on both sides, so a record that stored
    // 300 bytes and now stores 280 gives a growth of -20.
    const int64_t growth = int64_t(package::kItemHeaderSize + stored.size()) - int64_t(settingsEnd - settingsPos);
    // Every byte after this session moves by growth. A later session in the absolute form is
    // refused unless growth is zero.
    for (const SessionInfo& later : sessions) {
        if (later.headerPos > headerPos && later.header.version == package::kVersionAbsolute && growth != 0) {
            throw package::PackageError("a later session (\"" + later.header.name +
                                        "\") records absolute offsets; set cannot move it");
        }
    }
    // The session total counts unpacked sizes, and the old record's size is swapped for
    // kSettingsRecordSize. A total of 5000 with an old record of 4000 becomes 1000 plus
    // kSettingsRecordSize.
    const uint64_t total = uint64_t(session.header.totalSize) - settingsHeader.size + package::kSettingsRecordSize;
    if (total > std::numeric_limits<uint32_t>::max()) {
        throw package::PackageError("Session too large for a package: more than 4 GiB");
    }

    // The output file is created only after every check above has passed.
    std::unique_ptr<package::OutputFile> out = files.Create(outPath);
    CopyRange(*source, 0, settingsPos, *out);
    // The item keeps its name, tag and directory; only its two sizes and its time are replaced.
    settingsHeader.size = uint32_t(package::kSettingsRecordSize);
    settingsHeader.storedSize = uint32_t(stored.size());
    // The time of the change, or the SOURCE_DATE_EPOCH of a reproducible build, as the writer does.
    int64_t changed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long value = std::strtoll(fixed, &end, 10);
        // The variable counts only when strtoll consumes all of it and gives a non-negative value.
        // An empty value, "12x" or "-5" leaves the clock's time.
        if (*fixed != '\0' && *end == '\0' && value >= 0) {
            changed = value;
        }
    }
    settingsHeader.fileTime = package::FileTimeFromUnix(changed, 0);
    uint8_t itemBytes[package::kItemHeaderSize];
    package::SerializeItemHeader(settingsHeader, itemBytes);
    out->Write(itemBytes, sizeof(itemBytes));
    out->Write(stored.data(), stored.size());
    // The items after the settings item, up to the old session header, are copied unchanged.
    CopyRange(*source, settingsEnd, headerPos, *out);

    const uint64_t newHeaderPos = out->Position();
    package::SessionHeader header = session.header;
    header.totalSize = uint32_t(total);
    // The item data spans from the first item to the new header. A span beyond 32 bits is capped
    // at the largest uint32.
    header.dataSize =
        uint32_t(std::min<uint64_t>(newHeaderPos - uint64_t(first), std::numeric_limits<uint32_t>::max()));
    // The relative form stores the first item as an offset back from its own header, for example
    // 1000 - 9000 = -8000. The absolute form keeps its field, since nothing before the settings
    // item moves.
    if (header.version == package::kVersionRelative) {
        header.firstItemField = first - int64_t(newHeaderPos);
    }
    uint8_t sessionBytes[package::kSessionHeaderSize];
    package::SerializeSessionHeader(header, sessionBytes);
    out->Write(sessionBytes, sizeof(sessionBytes));
    // The rest of the file, later sessions and trailing data included, is copied after the new
    // header.
    CopyRange(*source, headerPos + package::kSessionHeaderSize, source->Size(), *out);
    out->Close();
}

}  // namespace packager
