// Reading packages back for the packager's inspect and extract commands.
#include "Inspect.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Manifest.h"
#include "package/PackageFiles.h"
#include "package/ProgramKind.h"
#include "package/XovExeAppender.h"

namespace packager {

using nlohmann::json;
using package::FieldType;

namespace {

constexpr int kMaxSearchBytes = 16384;

// The items of the session with this name (the last one of that name), read through the appender.
void ReadItems(const std::string& path, SessionInfo& session) {
    package::TXovExeAppender appender;
    appender.SetUseCurrentExeOnExtract(false);
    appender.SetExeFile(path);
    package::MemoryStream settings;
    appender.OnExtractFile = [&](package::TXovExeAppender& a, std::string&, std::string&, bool& ignore) {
        ItemInfo info;
        info.header.fileName = a.CurrentFileName();
        info.header.directory = a.CurrentDirectory();
        info.header.tag = a.CurrentTag();
        info.header.size = a.CurrentSize();
        info.header.storedSize = a.CurrentStoredSize();
        info.header.fileTime = a.CurrentFileTime();
        info.compressed = package::IsStoredCompressed(a.CurrentSize());
        session.items.push_back(std::move(info));
        if (a.CurrentTag() == "Ini information" && !session.hasSettings) {
            session.hasSettings = true;
            a.SetTargetStream(&settings);
        } else {
            ignore = true;
        }
    };
    appender.Extract(session.header.name);
    if (session.hasSettings) {
        session.settings = package::SettingsRecord::FromBytes(settings.Bytes());
    }
}

std::string Escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Texts of the package are 8-bit; JSON wants UTF-8: bytes above 127 are taken as Latin-1.
std::string ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::string FormatFileTime(uint64_t fileTime) {
    int64_t seconds;
    uint32_t nanoseconds;
    package::UnixFromFileTime(fileTime, seconds, nanoseconds);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2);
    char text[64];
    std::snprintf(text, sizeof(text), "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", (long long)year, (long long)month,
                  (long long)day, (long long)(rest / 3600), (long long)(rest / 60 % 60), (long long)(rest % 60));
    return text;
}

std::vector<SessionInfo> ReadSessions(const std::string& path) {
    std::unique_ptr<package::ByteSource> source = package::StdFileSystem::Instance().OpenRead(path);
    const uint64_t size = source->Size();
    uint8_t candidate[package::kSessionHeaderSize];
    auto readAt = [&](uint64_t end) {
        return end >= package::kSessionHeaderSize &&
               source->ReadAt(end - package::kSessionHeaderSize, candidate, package::kSessionHeaderSize) ==
                   package::kSessionHeaderSize &&
               package::IsValidSessionHeader(candidate);
    };
    // The last session: its header ends at most kMaxSearchBytes before the end of the file.
    uint64_t end = size;
    while (!readAt(end)) {
        if (end <= package::kSessionHeaderSize || size - end >= kMaxSearchBytes) {
            throw package::PackageError("Session not found on extract from " + path);
        }
        --end;
    }
    std::vector<SessionInfo> sessions;
    for (;;) {
        SessionInfo s;
        s.headerPos = end - package::kSessionHeaderSize;
        s.header = package::ParseSessionHeader(candidate, path);
        const int64_t first = package::FirstItemPosition(s.header, s.headerPos);
        sessions.push_back(std::move(s));
        if (first < 0 || !readAt(uint64_t(first))) {
            break;
        }
        end = uint64_t(first);
    }
    std::reverse(sessions.begin(), sessions.end());
    std::set<std::string> read;
    for (SessionInfo& s : sessions) {
        if (read.insert(s.header.name).second && s.header.totalSize != 0) {
            ReadItems(path, s);
        }
    }
    return sessions;
}

json NonZeroSettings(const package::SettingsRecord& record) {
    json out = json::object();
    for (const package::FieldInfo& f : package::kSettingsFields) {
        if (f.name.empty()) {
            continue;
        }
        const std::string name(f.name);
        switch (f.type) {
            case FieldType::Byte:
            case FieldType::Int32:
                if (const int64_t v = record.GetNumber(f.name); v != 0) {
                    out[name] = v;
                }
                break;
            case FieldType::Text:
                if (std::string t = record.Get<std::string>(f.name); !t.empty()) {
                    out[name] = ToUtf8(t);
                }
                break;
            case FieldType::Int32Array:
            case FieldType::ByteArray: {
                json values = json::array();
                bool any = false;
                for (size_t i = 0; i < package::SettingsRecord::ElementCount(f); ++i) {
                    const int64_t v = record.GetNumber(f.name, i);
                    any |= v != 0;
                    values.push_back(v);
                }
                if (any) {
                    while (!values.empty() && values.back() == 0) {
                        values.erase(values.size() - 1);
                    }
                    out[name] = values;
                }
                break;
            }
            case FieldType::Stream: {
                const auto bytes = record.GetBytes(f.name);
                size_t used = bytes.size();
                while (used > 0 && bytes[used - 1] == 0) {
                    --used;
                }
                if (used > 0) {
                    out[name] = ToUtf8(std::string(bytes.begin(), bytes.begin() + long(used)));
                }
                break;
            }
            case FieldType::FontBlocks: {
                json fonts = json::object();
                for (size_t i = 0; i < package::kFontBlockCount; ++i) {
                    const package::FontBlock font =
                        record.Get(package::Field<FieldType::FontBlocks>{f.offset, f.size}, i);
                    json o = json::object();
                    if (font.color)
                        o["Color"] = font.color;
                    if (font.height)
                        o["Height"] = font.height;
                    if (!font.name.empty())
                        o["Name"] = ToUtf8(font.name);
                    if (font.pitch)
                        o["Pitch"] = font.pitch;
                    if (font.size)
                        o["Size"] = font.size;
                    if (font.style)
                        o["Style"] = font.style;
                    if (!o.empty()) {
                        fonts[std::string(package::kFontBlockLabels[i])] = o;
                    }
                }
                if (!fonts.empty()) {
                    out[name] = fonts;
                }
                break;
            }
            default:
                break;
        }
    }
    return out;
}

package::ProgramKind TemplateKind(const std::string& path) {
    std::vector<uint8_t> head(4096);
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(size_t(in.gcount()));
    return package::ProgramKindOf(head);
}

json InspectJson(const std::string& path) {
    json out;
    out["file"] = ToUtf8(path);
    out["template"] = package::ProgramKindName(TemplateKind(path));
    out["sessions"] = json::array();
    for (const SessionInfo& s : ReadSessions(path)) {
        json js;
        js["name"] = ToUtf8(s.header.name);
        js["form"] = s.header.version == package::kVersionRelative ? "relative" : "absolute";
        js["creator"] = ToUtf8(s.header.creator);
        js["user"] = ToUtf8(s.header.user);
        js["itemCount"] = s.header.itemCount;
        js["totalSize"] = s.header.totalSize;
        js["headerOffset"] = s.headerPos;
        js["items"] = json::array();
        for (const ItemInfo& item : s.items) {
            js["items"].push_back({{"name", ToUtf8(item.header.fileName)},
                                   {"directory", ToUtf8(item.header.directory)},
                                   {"tag", ToUtf8(item.header.tag)},
                                   {"size", item.header.size},
                                   {"storedSize", item.header.storedSize},
                                   {"compressed", item.compressed},
                                   {"fileTime", item.header.fileTime},
                                   {"time", FormatFileTime(item.header.fileTime)}});
        }
        if (s.hasSettings) {
            js["settings"] = NonZeroSettings(s.settings);
        }
        out["sessions"].push_back(js);
    }
    return out;
}

std::string InspectText(const std::string& path) {
    std::ostringstream out;
    const json j = InspectJson(path);
    out << "Package " << path << "\n";
    out << "Template: " << j["template"].get<std::string>() << "\n";
    for (const json& s : j["sessions"]) {
        out << "Session \"" << s["name"].get<std::string>() << "\" (" << s["form"].get<std::string>() << "), "
            << s["itemCount"] << " items, " << s["totalSize"] << " bytes";
        if (!s["creator"].get<std::string>().empty()) {
            out << ", creator \"" << s["creator"].get<std::string>() << "\"";
        }
        out << "\n";
        for (const json& item : s["items"]) {
            out << "  \"" << Escaped(item["name"].get<std::string>()) << "\"  tag \""
                << Escaped(item["tag"].get<std::string>()) << "\"  directory \""
                << Escaped(item["directory"].get<std::string>()) << "\"  size " << item["size"] << "  stored "
                << item["storedSize"] << (item["compressed"].get<bool>() ? " (zlib)" : " (raw)") << "  "
                << item["time"].get<std::string>() << "\n";
        }
        if (s.contains("settings")) {
            out << "  Settings that differ from zero:\n";
            for (const auto& [name, value] : s["settings"].items()) {
                std::string shown = value.is_string() ? "\"" + Escaped(value.get<std::string>()) + "\"" : value.dump();
                if (name.find("Color") != std::string::npos && value.is_number_integer()) {
                    char hex[16];
                    std::snprintf(hex, sizeof(hex), " (0x%08X)", unsigned(value.get<int64_t>()));
                    shown += hex;
                }
                out << "    " << name << " = " << shown << "\n";
            }
        }
    }
    return out.str();
}

std::vector<std::string> ExtractAll(const std::string& path, const std::string& folder) {
    std::vector<std::string> written;
    std::set<std::string> done;
    for (const SessionInfo& s : ReadSessions(path)) {
        if (!done.insert(s.header.name).second || s.header.totalSize == 0) {
            continue;
        }
        package::TXovExeAppender appender;
        appender.SetUseCurrentExeOnExtract(false);
        appender.SetExeFile(path);
        appender.SetExtractPath(folder);
        appender.OnExtractFile = [&](package::TXovExeAppender& a, std::string& fileName, std::string& directory,
                                     bool&) {
            // Folder tags (already checked to stay inside) become subfolders; role tags go to the folder itself.
            const std::string& tag = a.CurrentTag();
            if (!tag.empty() && tag != "." && !package::IsRoleTag(tag)) {
                directory = folder + "\\" + tag;
            }
            const std::string full = directory + (directory.ends_with("\\") ? "" : "\\") + fileName;
            const std::filesystem::path parent =
                std::filesystem::path(package::StdFileSystem::NativePath(full)).parent_path();
            if (!parent.empty()) {
                std::filesystem::create_directories(parent);
            }
            written.push_back(full);
        };
        appender.Extract(s.header.name);
    }
    return written;
}

}  // namespace packager
