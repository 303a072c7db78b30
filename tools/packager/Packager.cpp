// packager: builds a packaged movie from a manifest or from a movie alone, changes the settings of a packed
// program, shows and extracts packages, explains the settings and hashes passwords.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "EditSettings.h"
#include "Inspect.h"
#include "Manifest.h"
#include "SafeOutput.h"
#include "SchemeCommand.h"
#include "SettingsCatalog.h"
#include "Template.h"
#include "package/PackageWriter.h"
#include "package/PasswordHash.h"

#ifndef PROJECTOR_VERSION_TEXT
// The version text printed by --version, which is "0" unless the build defines
// PROJECTOR_VERSION_TEXT.
#define PROJECTOR_VERSION_TEXT "0"
#endif

namespace {

namespace fs = std::filesystem;

// Exit codes: 0 on success, 1 when work fails part way (read, write, resource or any other
// exception), 2 for wrong arguments and for errors in the manifest, settings or scheme
// description.
constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

// Printed in full to standard output for --help and after every usage problem on standard error.
const char* const kUsage =
    "usage:\n"
    "  packager quick MOVIE.swf -o OUT.exe [--title TEXT] [--icon FILE.ico] [--file-version X.Y.Z.W]\n"
    "                 [--company TEXT] [--copyright TEXT] [--64] [--projector PATH]\n"
    "  packager build MANIFEST.json -o OUT.exe [--64] [--projector PATH]\n"
    "  packager set PROGRAM.exe NAME=VALUE... [-o OUT.exe] [--session NAME]\n"
    "  packager settings [NAME]\n"
    "  packager inspect FILE [--json]\n"
    "  packager extract FILE DIR [--force]\n"
    "  packager hash-password TEXT\n"
    "  packager scheme DESCRIPTION.json -o OUT.bsk|OUT.bsc\n"
    "  packager --help | --version | COMMAND --help\n";

// The help of each command: what it does, its arguments and options (every option has a long form).
const std::map<std::string, std::string> kCommandHelp = {
    {"quick",
     "packager quick MOVIE.swf -o OUT.exe [--title TEXT] [--icon FILE.ico] [--file-version X.Y.Z.W]\n"
     "               [--company TEXT] [--copyright TEXT] [--64] [--projector PATH]\n"
     "  Packs one movie with the default settings: a frameless window of the movie's size and shape.\n"
     "  -o, --output OUT.exe   the program to write (replaced only when complete)\n"
     "  --title TEXT           window title (default: the movie's file name without extension)\n"
     "  --icon FILE.ico        the program's icon\n"
     "  --file-version X.Y.Z.W version information (file and product version; description: the title)\n"
     "  --company TEXT         company in the version information\n"
     "  --copyright TEXT       copyright in the version information\n"
     "  --64                   use the 64-bit player (default: the 32-bit one)\n"
     "  --projector PATH       the player to append to (default: the built player beside the packager)\n"},
    {"build",
     "packager build MANIFEST.json -o OUT.exe [--64] [--projector PATH]\n"
     "  Packs the movie, settings, plug-ins and files a manifest names (see docs/packager.md).\n"
     "  -o, --output OUT.exe   the program to write (replaced only when complete)\n"
     "  --64                   without \"projector\" in the manifest, use the 64-bit player\n"
     "  --projector PATH       the player to append to; replaces the manifest's \"projector\"\n"},
    {"set",
     "packager set PROGRAM.exe NAME=VALUE... [-o OUT.exe] [--session NAME]\n"
     "  Changes settings of a packed program; its other items are copied unchanged.\n"
     "  VALUE is JSON for numbers, arrays and fonts (WindowWidth=640, QualityByMode=[3,3]); colours also take\n"
     "  #RRGGBB; texts are taken as written (Title=My movie).\n"
     "  -o, --output OUT.exe   write a new program (default: change PROGRAM.exe in place, through a temporary\n"
     "                         file renamed over it when complete)\n"
     "  --session NAME         the session to edit (default: RazAriva, the one the player reads)\n"},
    {"settings",
     "packager settings [NAME]\n"
     "  Lists the settings with their type, default and meaning, grouped by task; with NAME, that setting.\n"},
    {"inspect",
     "packager inspect FILE [--json]\n"
     "  Lists the sessions and items of a packed program and its settings: Title and those that differ from\n"
     "  the packager's defaults. The JSON form's settings object builds the same settings record again.\n"
     "  --json                 print JSON\n"},
    {"extract",
     "packager extract FILE DIR [--force]\n"
     "  Writes every item into DIR (folder tags become subfolders; the settings record is\n"
     "  settings-record.bin). Nothing is written when an item cannot be read.\n"
     "  --force                overwrite files that exist in DIR (default: refuse and write nothing)\n"},
    {"scheme",
     "packager scheme DESCRIPTION.json -o OUT.bsk|OUT.bsc\n"
     "  Writes a skin file (.bsk: frame and caption button pictures) or a border scheme (.bsc: frame only) from\n"
     "  the pictures, colours and button pictures a JSON file lists (see docs/packager.md). Pack it with a\n"
     "  \":FrameScheme:\" file item and UseBorderScheme=1.\n"
     "  -o, --output OUT       the file to write; its extension chooses the kind unless the JSON names one\n"},
    {"hash-password",
     "packager hash-password TEXT\n"
     "  Prints the value the player compares a typed password with (PasswordHash).\n"},
};

// Reports a problem with the command line, followed by the whole usage text, and gives the usage
// exit code so callers can return it directly.
int Usage(const std::string& problem) {
    std::cerr << "packager: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// Thrown by the command functions for wrong arguments; main catches it before std::exception, so
// it leads to the usage text and exit 2 rather than exit 1.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of a command: flags, options with a value (short and long forms), and the other words.
struct Arguments {
    // Arguments in their order that are not options, such as the movie, manifest or NAME=VALUE
    // words.
    std::vector<std::string> words;
    // Keyed by the option's canonical name rather than as typed, so "-o a.exe" and "--output
    // a.exe" both store values["output"]; a repeated option keeps its last value.
    std::map<std::string, std::string> values;
    // Keyed by the flag exactly as typed, for example "--64".
    std::map<std::string, bool> flags;

    // Value returns an empty string for an absent option, so an option given an empty value ("-o
    // ''") counts as missing in the commands' checks.
    bool Flag(const std::string& name) const { return flags.contains(name); }
    std::string Value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? "" : it->second;
    }
};

// Scans left to right: an option from valueOptions takes the next argument as its value even if it
// starts with "-", a listed flag is recorded, and any other "-x" is an error. For example,
// ["m.swf", "-o", "a.exe", "--64"] gives words {m.swf}, values {output: a.exe} and flags {--64}.
Arguments Parse(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& valueOptions,
                const std::vector<std::string>& flagOptions) {
    Arguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (const auto it = valueOptions.find(a); it != valueOptions.end()) {
            // A value option given as the last argument has nothing to take.
            if (i + 1 >= args.size()) {
                throw UsageError(a + " needs a value");
            }
            parsed.values[it->second] = args[++i];
        } else if (std::find(flagOptions.begin(), flagOptions.end(), a) != flagOptions.end()) {
            parsed.flags[a] = true;
        } else if (a.starts_with("-") && a.size() > 1) {
            throw UsageError("unknown option " + a);
        } else {
            parsed.words.push_back(a);
        }
    }
    return parsed;
}

// One line per item, and a percentage on the same line for large sessions.
class BuildProgress {
public:
    // Called by the writer with the item being added and its bytes done and total. A new name ends
    // the previous item's line and starts a new one. Large items then rewrite that line with "\r"
    // each time the percentage enters a new band of five: 12% and then 14% stay in band 2, and 15%
    // reprints.
    void operator()(const std::string& name, uint64_t done, uint64_t total) {
        if (name != current_) {
            if (!current_.empty()) {
                std::cerr << "\n";
            }
            current_ = name;
            shown_ = -1;
            std::cerr << "  adding " << name;
        }
        // An empty item counts as complete, which also avoids dividing by zero.
        const int percent = total == 0 ? 100 : int(done * 100 / total);
        if (total >= kLarge && percent / 5 != shown_ / 5) {
            shown_ = percent;
            std::cerr << "\r  adding " << name << "  " << percent << "%";
        }
        std::cerr.flush();
    }
    // Ends the last item's line; it must run before the final messages so they start on a line of
    // their own.
    void Finish() {
        if (!current_.empty()) {
            std::cerr << "\n";
        }
    }

private:
    // 4 << 20 is 4,194,304 bytes (4 MiB); smaller items show only their name.
    static constexpr uint64_t kLarge = 4 << 20;
    std::string current_;
    int shown_ = -1;
};

// With --projector, that path overrides the manifest and no default is searched for. Otherwise
// FindTemplate chooses the built 32- or 64-bit player and fills `looked` with the paths it tried,
// which are joined with ", " into the reason given when the manifest names no player either.
packager::ManifestOptions PlayerOptions(const std::string& projector, bool wide) {
    packager::ManifestOptions options;
    options.projectorOverride = projector;
    if (projector.empty()) {
        std::vector<std::string> looked;
        options.defaultProjector = packager::FindTemplate(wide, looked);
        std::string list;
        for (const std::string& path : looked) {
            list += (list.empty() ? "" : ", ") + path;
        }
        options.noDefaultReason = std::string("no built ") + (wide ? "64-bit" : "32-bit") +
                                  " player was found beside the packager (looked at " + list + ")";
    }
    return options;
}

// Prints the plan's warnings, refuses an output that is one of the inputs (exit 2), then writes
// into a temporary file that replaces the output only at Commit. An exception from the writer
// reaches main before Commit, so the existing output is left as it was. Returns 1 when the icon or
// version cannot be added.
int WritePlan(const packager::BuildPlan& plan, const std::string& out) {
    for (const std::string& warning : plan.warnings) {
        std::cerr << "packager: warning: " << warning << "\n";
    }
    // Writing over one of the inputs would destroy it before it is read.
    std::vector<std::string> inputs = {plan.projectorPath};
    for (const package::PackageItem& item : plan.items) {
        inputs.push_back(item.sourcePath);
    }
    for (const std::string& input : inputs) {
        std::error_code ec;
        // With an error code, equivalent gives false when a path does not exist, so an output that
        // does not exist yet passes; empty source paths are skipped.
        if (!input.empty() && fs::equivalent(input, out, ec)) {
            std::cerr << "packager: the output " << out << " is one of the inputs (" << input << ")\n";
            return kExitUsage;
        }
    }
    std::cerr << "packager: building " << out << " from " << plan.projectorPath << "\n";
    // Everything is written to output.TemporaryPath(); the path `out` changes only at
    // output.Commit() below.
    packager::ReplacingOutput output(out);
    BuildProgress progress;
    // The lambda holds the progress object by reference, so its current-line state carries over
    // between the writer's calls.
    const auto report = [&](const std::string& name, uint64_t done, uint64_t total) { progress(name, done, total); };
    package::PackageWriter writer(package::StdFileSystem::Instance());
    // Without an icon or version, the writer copies the player and appends the session in one
    // call.
    if (plan.icon.empty() && !plan.hasVersion) {
        writer.Write(plan.projectorPath, output.TemporaryPath(), plan.session, plan.items, report);
    } else {
        // The icon and version go into the player's image; the package follows the whole image.
        std::unique_ptr<package::ByteSource> player = package::StdFileSystem::Instance().OpenRead(plan.projectorPath);
        // The whole player is read into memory because AddResources works on the complete image; a
        // short read is treated as an error.
        std::vector<uint8_t> image(player->Size());
        if (player->ReadAt(0, image.data(), image.size()) != image.size()) {
            throw package::PackageError("Read error on " + plan.projectorPath);
        }
        try {
            // A null pointer tells AddResources to leave that resource out, so only the icon or
            // only the version can be added.
            image = packager::AddResources(image, plan.icon.empty() ? nullptr : &plan.icon,
                                           plan.hasVersion ? &plan.version : nullptr);
        } catch (const packager::ResourceError& e) {
            std::cerr << "packager: cannot add the icon or version to " << plan.projectorPath << ": " << e.what()
                      << "\n";
            return kExitError;
        }
        package::PackageWriter::CheckSession(plan.session, plan.items);
        std::unique_ptr<package::OutputFile> file = package::StdFileSystem::Instance().Create(output.TemporaryPath());
        file->Write(image.data(), image.size());
        writer.AppendSession(*file, plan.session, plan.items, report);
        file->Close();
    }
    // The progress line is ended before Commit and the summary, so the summary starts on its own
    // line.
    progress.Finish();
    output.Commit();
    std::cerr << "packager: wrote " << plan.items.size() << " items in session \"" << plan.session.name << "\"\n";
    return kExitOk;
}

// Source names where the bad input came from: "manifest PATH" for build and "arguments" for quick.
// The result is always exit 2.
int ManifestFailure(const std::string& source, const packager::ManifestError& e) {
    std::cerr << "packager: error in " << source << ": " << e.what() << "\n";
    return kExitUsage;
}

// Reads the manifest file, whose relative paths are resolved from the manifest's own folder, and
// writes its plan.
int Build(const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {{"-o", "output"}, {"--output", "output"}, {"--projector", "projector"}}, {"--64"});
    if (a.words.size() != 1 || a.Value("output").empty()) {
        throw UsageError("build needs a manifest and -o OUT.exe");
    }
    const std::string manifest = a.words[0];
    packager::BuildPlan plan;
    try {
        plan = packager::LoadManifest(manifest, PlayerOptions(a.Value("projector"), a.Flag("--64")));
    } catch (const packager::ManifestError& e) {
        return ManifestFailure("manifest " + manifest, e);
    }
    return WritePlan(plan, a.Value("output"));
}

// Turns the options into a manifest in memory, {"movie": ..., "settings": {"Title": ...}, "icon":
// ..., "version": {...}}, and sends it through the same ParseManifest and WritePlan path as build.
int Quick(const std::vector<std::string>& args) {
    const Arguments a = Parse(args,
                              {{"-o", "output"},
                               {"--output", "output"},
                               {"--title", "title"},
                               {"--icon", "icon"},
                               {"--file-version", "file"},
                               {"--company", "company"},
                               {"--copyright", "copyright"},
                               {"--projector", "projector"}},
                              {"--64"});
    if (a.words.size() != 1 || a.Value("output").empty()) {
        throw UsageError("quick needs a movie and -o OUT.exe");
    }
    // Paths are made absolute here because the manifest is parsed with an empty base folder.
    nlohmann::json manifest = {{"movie", fs::absolute(a.words[0]).string()}};
    if (a.values.contains("title")) {
        manifest["settings"] = {{"Title", a.Value("title")}};
    }
    if (a.values.contains("icon")) {
        manifest["icon"] = fs::absolute(a.Value("icon")).string();
    }
    for (const char* key : {"file", "company", "copyright"}) {
        if (a.values.contains(key)) {
            manifest["version"][key] = a.Value(key);
        }
    }
    // For example, "--company X" alone creates a version object with no "file", which is refused.
    if (manifest.contains("version") && !manifest["version"].contains("file")) {
        throw UsageError("--company and --copyright need --file-version");
    }
    packager::BuildPlan plan;
    try {
        plan = packager::ParseManifest(manifest, "", PlayerOptions(a.Value("projector"), a.Flag("--64")));
    } catch (const packager::ManifestError& e) {
        return ManifestFailure("arguments", e);
    }
    return WritePlan(plan, a.Value("output"));
}

// Copies the chosen session's record, applies each NAME=VALUE in order, and writes the program
// again with the new record. It then reads the result back and compares it before replacing
// anything. A name given twice is applied twice, so the later value wins and both changes are
// listed.
int Set(const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {{"-o", "output"}, {"--output", "output"}, {"--session", "session"}}, {});
    if (a.words.size() < 2) {
        throw UsageError("set needs a program and at least one NAME=VALUE");
    }
    const std::string program = a.words[0];
    // Without -o the program is changed in place, still through a temporary file.
    const std::string out = a.Value("output").empty() ? program : a.Value("output");
    const std::string sessionName = a.Value("session").empty() ? packager::kDefaultSessionName : a.Value("session");

    const std::vector<packager::SessionInfo> sessions = packager::ReadSessions(program);
    const packager::SessionInfo& session = packager::SessionToEdit(sessions, sessionName);
    package::SettingsRecord record = session.settings;
    std::vector<std::string> changes;
    for (size_t i = 1; i < a.words.size(); ++i) {
        const std::string& word = a.words[i];
        const size_t equals = word.find('=');
        // An empty name ("=5") is refused; an empty value ("Title=") is passed on for the field's
        // conversion to judge.
        if (equals == std::string::npos || equals == 0) {
            throw UsageError("expected NAME=VALUE, found \"" + word + "\"");
        }
        const std::string name = word.substr(0, equals);
        const package::FieldInfo* field = package::SettingsRecord::Find(name);
        if (!field) {
            std::cerr << "packager: " << name << ": unknown setting" << packager::DidYouMean(name) << "\n";
            return kExitUsage;
        }
        // The value before the change, used for the "NAME: old -> new" line printed after Commit.
        const nlohmann::json before = packager::FieldValue(record, *field);
        try {
            // SettingValue turns the text into JSON according to the field's type. The empty
            // prefix makes errors name the setting alone, for example "WindowWidth: ..." rather
            // than "settings.WindowWidth: ...".
            packager::ApplySettings({{name, packager::SettingValue(*field, word.substr(equals + 1))}}, record, "");
        } catch (const packager::ManifestError& e) {
            return ManifestFailure("settings", e);
        }
        changes.push_back(name + ": " + before.dump() + " -> " + packager::FieldValue(record, *field).dump());
    }

    std::error_code ec;
    // Decided before writing and used only for the final message; an output that does not exist
    // yet is not equivalent, so it reads "wrote".
    const bool inPlace = fs::equivalent(program, out, ec);
    packager::ReplacingOutput output(out);
    packager::WriteWithSettings(program, output.TemporaryPath(), sessions, session, record);
    // The new program must read back with exactly the new record before it replaces anything.
    const std::vector<packager::SessionInfo> check = packager::ReadSessions(output.TemporaryPath());
    const packager::SessionInfo& edited = packager::SessionToEdit(check, sessionName);
    // Compares the record read back byte for byte with the record that was applied; a mismatch
    // throws before Commit, so the output is not replaced.
    if (!std::equal(edited.settings.Bytes().begin(), edited.settings.Bytes().end(), record.Bytes().begin())) {
        throw package::PackageError("the rewritten program does not read back; " + out + " was not changed");
    }
    output.Commit();
    for (const std::string& change : changes) {
        std::cerr << "  " << change << "\n";
    }
    std::cerr << "packager: " << (inPlace ? "changed " : "wrote ") << out << "\n";
    return kExitOk;
}

// Shows a setting's type and default from the defaults record, its meaning when the catalog has
// one, and, with full, its group, offset and size in bytes.
void PrintSetting(const package::FieldInfo& field, const package::SettingsRecord& defaults, bool full) {
    const packager::FieldHelp* help = packager::FindHelp(field.name);
    nlohmann::json value = packager::FieldValue(defaults, field);
    // The defaults are built with an empty title, so Title's default is described in words rather
    // than shown as "".
    std::string shown = field.name == "Title" ? "the movie's file name without extension" : value.dump();
    if (field.name == "BackgroundColor" && value == package::kMovieBackgroundColor) {
        shown = "0x1FFFFFFF (the movie's own background colour)";
    }
    std::cout << "  " << field.name << "  " << packager::TypeText(field) << ", default " << shown << "\n";
    if (help) {
        std::cout << "      " << help->meaning << "\n";
    }
    if (full) {
        std::cout << "      group " << (help ? packager::GroupName(help->group) : "") << ", offset " << field.offset
                  << ", " << field.size << " bytes\n";
    }
}

int Settings(const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {}, {});
    if (a.words.size() > 1) {
        throw UsageError("settings takes at most one name");
    }
    // An empty movie title, because there is no movie to name here.
    const package::SettingsRecord defaults = packager::DefaultSettings("");
    if (a.words.size() == 1) {
        const package::FieldInfo* field = package::SettingsRecord::Find(a.words[0]);
        if (!field) {
            std::cerr << "packager: " << a.words[0] << ": unknown setting" << packager::DidYouMean(a.words[0]) << "\n";
            return kExitUsage;
        }
        PrintSetting(*field, defaults, true);
        return kExitOk;
    }
    // Steps through the groups by integer cast, so it relies on the enum's values from Window to
    // Preferences being consecutive. Each catalog name is dereferenced after Find, so every
    // catalog row must name a field of the record.
    for (int g = int(packager::Group::Window); g <= int(packager::Group::Preferences); ++g) {
        const auto group = packager::Group(g);
        std::cout << packager::GroupTitle(group) << " [" << packager::GroupName(group) << "]\n";
        for (const packager::FieldHelp& row : packager::SettingsCatalog()) {
            if (row.group == group) {
                PrintSetting(*package::SettingsRecord::Find(row.name), defaults, false);
            }
        }
        std::cout << "\n";
    }
    return kExitOk;
}

int Inspect(const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {}, {"--json"});
    if (a.words.size() != 1) {
        throw UsageError("inspect needs one file");
    }
    // --json prints the JSON form indented by two spaces; the text form is printed as InspectText
    // returns it.
    if (a.Flag("--json")) {
        std::cout << packager::InspectJson(a.words[0]).dump(2) << "\n";
    } else {
        std::cout << packager::InspectText(a.words[0]);
    }
    return kExitOk;
}

// Prints each path that ExtractAll reports, one per line.
int Extract(const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {}, {"--force"});
    if (a.words.size() != 2) {
        throw UsageError("extract needs a file and a folder");
    }
    for (const std::string& path : packager::ExtractAll(a.words[0], a.words[1], a.Flag("--force"))) {
        std::cout << path << "\n";
    }
    return kExitOk;
}

// Takes its arguments without Parse, so a text starting with "-" is hashed as it is; only "--help"
// and "-h" are caught first, by main.
int HashPassword(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        throw UsageError("hash-password needs one text");
    }
    const int32_t hash = package::PasswordHash(args[0]);
    // The same 32 bits are shown signed and as hex, so a hash of -1 prints "-1 (0xFFFFFFFF)".
    std::printf("%d (0x%08X)\n", hash, unsigned(hash));
    return kExitOk;
}

// Parses the description JSON and builds the file from it, resolving pictures from the
// description's own folder. The kind comes from the output's extension unless the JSON names one.
// The result is written through a temporary file that replaces the output only when complete.
int Scheme(const std::vector<std::string>& args) {
    const Arguments a = Parse(args, {{"-o", "output"}, {"--output", "output"}}, {});
    if (a.words.size() != 1 || a.Value("output").empty()) {
        throw UsageError("scheme needs a description file and -o OUT");
    }
    const fs::path description = a.words[0];
    std::ifstream in(description, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + description.string());
    }
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        std::cerr << "packager: error in " << description.string() << ": " << e.what() << "\n";
        return kExitUsage;
    }
    const std::string output = a.Value("output");
    // extension() keeps the dot and is lowercased here, so "OUT.BSK" becomes ".bsk" and is passed
    // on as "bsk"; without an extension an empty kind is passed.
    std::string kind = fs::path(output).extension().string();
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::tolower(c); });
    skin::Bytes bytes;
    try {
        bytes = packager::BuildScheme(json, description.parent_path(), kind.empty() ? "" : kind.substr(1));
    } catch (const packager::SchemeDescriptionError& e) {
        std::cerr << "packager: error in " << description.string() << ": " << e.what() << "\n";
        return kExitUsage;
    }
    packager::ReplacingOutput out(output);
    {
        // The stream lives in its own block so the file is closed before Commit replaces the
        // output with it.
        std::ofstream file(out.TemporaryPath(), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing makes a failed write show up here as an error rather than as a short file that
        // is then committed.
        if (!file.flush()) {
            throw std::runtime_error("cannot write " + output);
        }
    }
    out.Commit();
    std::cout << output << ": " << bytes.size() << " bytes\n";
    return kExitOk;
}

}  // namespace

// Handles the general --help and --version, finds the command, answers the command's --help, and
// maps the command's exceptions to exit codes.
int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage("no command");
    }
    const std::string command = argv[1];
    // The arguments after the command word; each command parses its own.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage << "\nThe manual: docs/packager.md. `packager COMMAND --help` explains one command.\n";
        return kExitOk;
    }
    if (command == "--version") {
        std::cout << "packager " << PROJECTOR_VERSION_TEXT << "\n";
        return kExitOk;
    }
    static const std::map<std::string, int (*)(const std::vector<std::string>&)> kCommands = {
        {"quick", Quick},
        {"build", Build},
        {"set", Set},
        {"settings", Settings},
        {"inspect", Inspect},
        {"extract", Extract},
        {"hash-password", HashPassword},
        {"scheme", Scheme}};
    const auto it = kCommands.find(command);
    if (it == kCommands.end()) {
        return Usage("unknown command " + command);
    }
    // A "--help" or "-h" anywhere stops the command, even where it would be an option's value:
    // "quick m.swf --title --help" prints help instead of building.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        std::cout << kCommandHelp.at(command);
        return kExitOk;
    }
    // UsageError is caught first for the usage text and exit 2; any other exception prints its
    // message and gives exit 1.
    try {
        return it->second(args);
    } catch (const UsageError& e) {
        return Usage(e.what());
    } catch (const std::exception& e) {
        std::cerr << "packager: " << e.what() << "\n";
        return kExitError;
    }
}
