// Reading packages back for the packager's inspect and extract commands.
#include "Inspect.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Manifest.h"
#include "SafeOutput.h"
#include "SettingsCatalog.h"
#include "package/ItemRouting.h"
#include "package/PackageFiles.h"
#include "package/ProgramKind.h"
#include "package/XovExeAppender.h"

namespace packager {

using nlohmann::json;
using package::FieldType;

namespace {

// Bounds the backward search for the last session header. A file whose last header ends more than
// this many bytes before its end, or that has none, is reported as carrying no package.
constexpr int kMaxSearchBytes = 16384;

// The items of the session with this name (the last one of that name), read through the appender.
void ReadItems(const std::string& path, SessionInfo& session) {
    package::TXovExeAppender appender;
    // The appender reads the file at path, not the running program.
    appender.SetUseCurrentExeOnExtract(false);
    appender.SetExeFile(path);
    package::MemoryStream settings;
    // Runs once per item of the session and lists every item. The first "Ini information" item is
    // routed into settings; every other item, a second settings item included, is skipped through
    // ignore.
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
    // settings holds bytes only when a settings item was routed into it above.
    if (session.hasSettings) {
        session.settings = package::SettingsRecord::FromBytes(settings.Bytes());
    }
}

// Makes names printable on one line. A backslash is doubled, a line feed becomes \n, other control
// bytes and DEL become \xHH (a tab gives \x09), and bytes from 128 up pass unchanged.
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

std::string ToUtf8(const std::string& text) {
    return Latin1ToUtf8(text);
}

// The reader's errors speak of extraction; reading for inspect or set is not one.
std::string WithoutExtract(std::string text) {
    // Only the first occurrence is reworded: "X on extract from Y" becomes "X in Y". A message
    // without the phrase is returned as it came.
    const std::string phrase = " on extract from ";
    if (const size_t at = text.find(phrase); at != std::string::npos) {
        text.replace(at, phrase.size(), " in ");
    }
    return text;
}

}  // namespace

// Splits the Unix time into whole days and seconds of the day, then turns the days into a
// proleptic Gregorian date; nanoseconds are dropped.
std::string FormatFileTime(uint64_t fileTime) {
    int64_t seconds;
    uint32_t nanoseconds;
    package::UnixFromFileTime(fileTime, seconds, nanoseconds);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Floor division for times before 1970. -1 second gives days 0 and rest -1, corrected to day
    // -1 and 86399, which prints 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01.
    days += 719468;
    // An era is 400 years of 146097 days; negative day counts are rounded down to the earlier era.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // Year within the era, 0 to 399, from the day within the era, taking out the leap days of
    // every 4th, 100th and 400th year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0 to February as 11; 153 days make the five months from March to
    // July.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // Worked for 0 seconds: days 719468, era 4, doe 135080, yoe 369, doy 306, mp 10. That gives
    // day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const int64_t year = yoe + era * 400 + (month <= 2);
    char text[64];
    std::snprintf(text, sizeof(text), "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", (long long)year, (long long)month,
                  (long long)day, (long long)(rest / 3600), (long long)(rest / 60 % 60), (long long)(rest % 60));
    return text;
}

// Declared ahead so that ReadSessions can wrap it.
std::vector<SessionInfo> ReadSessionsOf(const std::string& path);

// Rewords the reader's PackageError messages only; errors of other types pass through unchanged.
std::vector<SessionInfo> ReadSessions(const std::string& path) {
    try {
        return ReadSessionsOf(path);
    } catch (const package::PackageError& e) {
        throw package::PackageError(WithoutExtract(e.what()));
    }
}

std::vector<SessionInfo> ReadSessionsOf(const std::string& path) {
    std::unique_ptr<package::ByteSource> source = package::StdFileSystem::Instance().OpenRead(path);
    const uint64_t size = source->Size();
    uint8_t candidate[package::kSessionHeaderSize];
    // True when a valid session header ends at end, and it leaves that header's bytes in
    // candidate. The code below parses candidate, so each parse must follow the readAt that found
    // it.
    auto readAt = [&](uint64_t end) {
        return end >= package::kSessionHeaderSize &&
               source->ReadAt(end - package::kSessionHeaderSize, candidate, package::kSessionHeaderSize) ==
                   package::kSessionHeaderSize &&
               package::IsValidSessionHeader(candidate);
    };
    // The last session: its header ends at most kMaxSearchBytes before the end of the file.
    uint64_t end = size;
    // Steps back one byte at a time from the end of the file.
    while (!readAt(end)) {
        if (end <= package::kSessionHeaderSize || size - end >= kMaxSearchBytes) {
            throw package::PackageError(path +
                                        " carries no package: it is no packed program (a bare player, or "
                                        "another file)");
        }
        --end;
    }
    std::vector<SessionInfo> sessions;
    // Walks from the last session backward: the byte where a session's first item lies is where an
    // earlier session's header would end. The chain stops at the first position where no valid
    // header ends.
    for (;;) {
        SessionInfo s;
        s.headerPos = end - package::kSessionHeaderSize;
        s.header = package::ParseSessionHeader(candidate, path);
        const int64_t first = package::FirstItemPosition(s.header, s.headerPos);
        sessions.push_back(std::move(s));
        // This readAt also fills candidate for the next pass of the loop.
        if (first < 0 || !readAt(uint64_t(first))) {
            break;
        }
        end = uint64_t(first);
    }
    // Collected from last to first; reversed into file order.
    std::reverse(sessions.begin(), sessions.end());
    std::set<std::string> read;
    for (SessionInfo& s : sessions) {
        // Items are read once per name, and only for sessions with a nonzero total. The others
        // keep an empty item list and hasSettings false.
        if (read.insert(s.header.name).second && s.header.totalSize != 0) {
            ReadItems(path, s);
        }
    }
    return sessions;
}

// Title is always shown, converted from the record's Latin-1 to UTF-8, followed only by the fields
// that differ from the defaults for that same title.
json ManifestSettings(const package::SettingsRecord& record) {
    const std::string title = record.Get(package::fields::Title);
    json out = json::object();
    out["Title"] = ToUtf8(title);
    out.update(DifferingSettings(record, DefaultSettings(title)));
    return out;
}

// Rebuilds the record from the defaults plus the shown manifest settings and returns what
// UnrepresentedBytes counts between the two; zero means the shown settings rebuild it exactly.
size_t UnshownBytes(const package::SettingsRecord& record) {
    package::SettingsRecord rebuilt = DefaultSettings(record.Get(package::fields::Title));
    ApplySettings(ManifestSettings(record), rebuilt);
    return UnrepresentedBytes(record, rebuilt);
}

package::ProgramKind TemplateKind(const std::string& path) {
    // Opened as the package is: only a regular file, so that a FIFO is refused instead of blocking.
    std::unique_ptr<package::ByteSource> source = package::StdFileSystem::Instance().OpenRead(path);
    // Reads at most the first 4096 bytes. The buffer is cut to what was read, so a short file is
    // judged on its real bytes only.
    std::vector<uint8_t> head(4096);
    head.resize(source->ReadAt(0, head.data(), head.size()));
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
        // Every version other than kVersionRelative is shown as absolute.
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
            js["settings"] = ManifestSettings(s.settings);
            // The count is listed only when it is nonzero.
            if (const size_t unshown = UnshownBytes(s.settings); unshown != 0) {
                js["settingsBytesNotShown"] = unshown;
            }
        }
        out["sessions"].push_back(js);
    }
    return out;
}

// Built from InspectJson, so the text and the JSON show the same sessions, items and settings.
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
            out << "  Settings (Title, then those that differ from the packager's defaults):\n";
            for (const auto& [name, value] : s["settings"].items()) {
                // Texts are quoted and escaped; numbers, arrays and objects are shown as JSON.
                std::string shown = value.is_string() ? "\"" + Escaped(value.get<std::string>()) + "\"" : value.dump();
                // Integer colours also get their 32-bit hex form: -1 shows as 0xFFFFFFFF.
                if (name.ends_with("Color") && value.is_number_integer()) {
                    char hex[16];
                    std::snprintf(hex, sizeof(hex), " (0x%08X)", unsigned(value.get<int64_t>()));
                    shown += hex;
                }
                out << "    " << name << " = " << shown << "\n";
            }
            if (s.contains("settingsBytesNotShown")) {
                out << "  Note: " << s["settingsBytesNotShown"]
                    << " bytes of the record lie outside every field's value (filler, or bytes after the end of a "
                       "text); a manifest cannot set them\n";
            }
        }
    }
    return out.str();
}

// Reads the sessions before anything is created, so a file without a package leaves no folder. It
// then extracts each distinct session name with a nonzero total into the staging folder, looks for
// files it would overwrite, and moves the result into place.
std::vector<std::string> ExtractAll(const std::string& path, const std::string& folder, bool force) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(package::StdFileSystem::NativePath(folder));
    std::error_code ec;
    // An absent target is allowed and created later; an existing target must be a folder.
    if (fs::exists(target, ec) && !fs::is_directory(target, ec)) {
        throw package::PackageError("Cannot extract into " + folder + ": it is not a folder");
    }
    const std::vector<SessionInfo> sessions = ReadSessions(path);

    // Everything goes into a fresh folder beside the target first.
    const fs::path staging = TemporaryNameBeside((target.has_filename() ? target : target.parent_path()).string());
    fs::create_directories(staging, ec);
    if (ec) {
        throw package::PackageError("Cannot create folder " + staging.string() + ": " + ec.message());
    }
    // Removes the staging folder on every exit from this function, on errors and on success. After
    // a whole-folder rename the folder no longer exists and nothing is removed.
    struct Cleanup {
        fs::path folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{staging};

    std::vector<fs::path> written;  // relative to the staging folder
    std::set<fs::path> seen;
    std::set<std::string> done;
    const std::string stagingText = staging.string();
    for (const SessionInfo& s : sessions) {
        if (!done.insert(s.header.name).second || s.header.totalSize == 0) {
            continue;
        }
        package::TXovExeAppender appender;
        appender.SetUseCurrentExeOnExtract(false);
        appender.SetExeFile(path);
        appender.SetExtractPath(stagingText);
        // Runs before each item is written and may change the file name and folder the appender
        // writes it to.
        appender.OnExtractFile = [&](package::TXovExeAppender& a, std::string& fileName, std::string& directory,
                                     bool&) {
            // Folder tags (already checked to stay inside) become subfolders; role tags go to the folder itself.
            const std::string& tag = a.CurrentTag();
            fs::path relative;
            if (!tag.empty() && tag != "." && !package::IsRoleTag(tag)) {
                // The appender is given a backslash-separated folder. The same tag, converted to a
                // native path, is kept as the relative part for the checks below.
                directory = stagingText + "\\" + tag;
                relative = fs::path(package::StdFileSystem::NativePath(tag));
            }
            if (tag == package::kTagSettings) {
                fileName = kExtractedSettingsName;
            }
            // Normalized so that two spellings of the same path count once; a path already
            // recorded is not listed again.
            relative = (relative / package::StdFileSystem::NativePath(fileName)).lexically_normal();
            fs::create_directories((staging / relative).parent_path());
            if (seen.insert(relative).second) {
                written.push_back(relative);
            }
        };
        try {
            appender.Extract(s.header.name);
        } catch (const package::PackageError& e) {
            throw package::PackageError(std::string(e.what()) + "; nothing was extracted");
        }
    }

    // Existing files are looked for only after every item was extracted, so a refusal comes after
    // the whole package has been read.
    std::vector<std::string> existing;
    for (const fs::path& relative : written) {
        if (fs::exists(target / relative, ec)) {
            existing.push_back((target / relative).make_preferred().string());
        }
    }
    if (!existing.empty() && !force) {
        std::string list;
        // Lists the first five; with seven existing files the message ends "... and 2 more".
        for (size_t i = 0; i < existing.size() && i < 5; ++i) {
            list += "\n  " + existing[i];
        }
        if (existing.size() > 5) {
            list += "\n  ... and " + std::to_string(existing.size() - 5) + " more";
        }
        throw package::PackageError("extract would overwrite " + std::to_string(existing.size()) +
                                    " existing file(s); nothing was written (give --force to overwrite):" + list);
    }
    // A new target takes the whole staging folder in one rename. An existing target receives each
    // file separately, so its other files stay.
    if (!fs::exists(target, ec)) {
        fs::rename(staging, target, ec);
        if (ec) {
            throw package::PackageError("Cannot create folder " + folder + ": " + ec.message());
        }
    } else {
        for (const fs::path& relative : written) {
            fs::create_directories((target / relative).parent_path(), ec);
            // Reached only when no file existed or force was given; an existing file at the
            // destination is replaced.
            fs::rename(staging / relative, target / relative, ec);
            if (ec) {
                throw package::PackageError("Cannot write " + (target / relative).string() + ": " + ec.message());
            }
        }
    }
    std::vector<std::string> result;
    for (const fs::path& relative : written) {
        result.push_back((target / relative).make_preferred().string());
    }
    return result;
}

}  // namespace packager
