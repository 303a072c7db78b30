// packager: builds a packaged movie from a manifest, inspects and extracts packages, hashes passwords.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Inspect.h"
#include "Manifest.h"
#include "package/PackageWriter.h"
#include "package/PasswordHash.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "usage:\n"
    "  packager build MANIFEST.json -o OUT.exe [--projector PATH]\n"
    "  packager inspect FILE [--json]\n"
    "  packager extract FILE DIR\n"
    "  packager hash-password TEXT\n";

int Usage(const std::string& problem) {
    std::cerr << "packager: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// One line per item, and a percentage on the same line for large sessions.
class BuildProgress {
public:
    void operator()(const std::string& name, uint64_t done, uint64_t total) {
        if (name != current_) {
            if (!current_.empty()) {
                std::cerr << "\n";
            }
            current_ = name;
            shown_ = -1;
            std::cerr << "  adding " << name;
        }
        const int percent = total == 0 ? 100 : int(done * 100 / total);
        if (total >= kLarge && percent / 5 != shown_ / 5) {
            shown_ = percent;
            std::cerr << "\r  adding " << name << "  " << percent << "%";
        }
        std::cerr.flush();
    }
    void Finish() {
        if (!current_.empty()) {
            std::cerr << "\n";
        }
    }

private:
    static constexpr uint64_t kLarge = 4 << 20;
    std::string current_;
    int shown_ = -1;
};

int Build(const std::vector<std::string>& args) {
    std::string manifest;
    std::string out;
    std::string projector;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--projector" && i + 1 < args.size()) {
            projector = args[++i];
        } else if (manifest.empty() && !args[i].starts_with("-")) {
            manifest = args[i];
        } else {
            return Usage("unexpected argument " + args[i]);
        }
    }
    if (manifest.empty() || out.empty()) {
        return Usage("build needs a manifest and -o OUT.exe");
    }
    packager::BuildPlan plan;
    try {
        plan = packager::LoadManifest(manifest, projector);
    } catch (const packager::ManifestError& e) {
        std::cerr << "packager: error in manifest " << manifest << ": " << e.what() << "\n";
        return kExitUsage;
    }
    // The output is created first: writing over one of the inputs would destroy it before it is read.
    std::vector<std::string> inputs = {plan.projectorPath};
    for (const package::PackageItem& item : plan.items) {
        inputs.push_back(item.sourcePath);
    }
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (!input.empty() && std::filesystem::equivalent(input, out, ec)) {
            std::cerr << "packager: the output " << out << " is one of the inputs (" << input << ")\n";
            return kExitUsage;
        }
    }
    std::cerr << "packager: building " << out << " from " << plan.projectorPath << "\n";
    BuildProgress progress;
    package::PackageWriter(package::StdFileSystem::Instance())
        .Write(plan.projectorPath, out, plan.session, plan.items,
               [&](const std::string& name, uint64_t done, uint64_t total) { progress(name, done, total); });
    progress.Finish();
    std::cerr << "packager: wrote " << plan.items.size() << " items in session \"" << plan.session.name << "\"\n";
    return kExitOk;
}

int Inspect(const std::vector<std::string>& args) {
    std::string file;
    bool asJson = false;
    for (const std::string& a : args) {
        if (a == "--json") {
            asJson = true;
        } else if (file.empty()) {
            file = a;
        } else {
            return Usage("unexpected argument " + a);
        }
    }
    if (file.empty()) {
        return Usage("inspect needs a file");
    }
    if (asJson) {
        std::cout << packager::InspectJson(file).dump(2) << "\n";
    } else {
        std::cout << packager::InspectText(file);
    }
    return kExitOk;
}

int Extract(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return Usage("extract needs a file and a folder");
    }
    for (const std::string& path : packager::ExtractAll(args[0], args[1])) {
        std::cout << path << "\n";
    }
    return kExitOk;
}

int HashPassword(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return Usage("hash-password needs one text");
    }
    const int32_t hash = package::PasswordHash(args[0]);
    std::printf("%d (0x%08X)\n", hash, unsigned(hash));
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage("no command");
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "build") {
            return Build(args);
        }
        if (command == "inspect") {
            return Inspect(args);
        }
        if (command == "extract") {
            return Extract(args);
        }
        if (command == "hash-password") {
            return HashPassword(args);
        }
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << kUsage;
            return kExitOk;
        }
        return Usage("unknown command " + command);
    } catch (const std::exception& e) {
        std::cerr << "packager: " << e.what() << "\n";
        return kExitError;
    }
}
