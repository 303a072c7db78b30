// The remover's platform-free half: the removal list's lines, the self-removal batch file and the name of the
// registry section that holds the remover's texts.
#include "app/RemovalList.h"

#include <algorithm>

namespace app {

// Only 'a' to 'z' change, so bytes above 127 pass through unchanged and the result does not depend
// on the locale. The length never changes, so an index found in the result is also valid in the
// input.
std::string UpperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string LowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

namespace {

// Only the full root names match, in any letter case; a short form finds no entry and gives
// nothing.
std::optional<RegistryRoot> RootNamed(std::string_view name) {
    static const struct {
        const char* name;
        RegistryRoot root;
    } kRoots[] = {
        {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},     {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
        {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},   {"HKEY_USERS", RegistryRoot::Users},
        {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig}, {"HKEY_DYN_DATA", RegistryRoot::DynData},
    };
    const std::string upper = UpperCase(name);
    for (const auto& entry : kRoots) {
        if (upper == entry.name) {
            return entry.root;
        }
    }
    return std::nullopt;
}

// Two bars are needed, as in path|section|key. For example, "c:\a.ini|Main|Size" gives path
// "c:\a.ini", section "Main" and key "Size". Bars after the second one belong to the key, and the
// key may be empty; an empty path or section rejects the line.
std::optional<RemovalAction> ParseIniLine(std::string_view argument) {
    const size_t firstBar = argument.find('|');
    if (firstBar == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t secondBar = argument.find('|', firstBar + 1);
    if (secondBar == std::string_view::npos) {
        return std::nullopt;
    }
    RemovalAction action;
    action.kind = RemovalKind::IniValue;
    action.path = std::string(argument.substr(0, firstBar));
    action.section = std::string(argument.substr(firstBar + 1, secondBar - firstBar - 1));
    action.key = std::string(argument.substr(secondBar + 1));
    if (action.path.empty() || action.section.empty()) {
        return std::nullopt;
    }
    return action;
}

// The form is root/key/path, optionally followed by |value. For example,
// "hkey_current_user/Software/X|Size" gives root CurrentUser, keyPath "Software\X" and valueName
// "Size". With no bar, or nothing after it, the kind is RegistryKey. Only the first bar splits, so
// later bars stay in the value name. A line that starts with a bar has no root and is dropped here
// at once.
std::optional<RemovalAction> ParseRegistryLine(std::string_view argument) {
    if (!argument.empty() && argument.front() == '|') {
        return std::nullopt;
    }
    RemovalAction action;
    std::string_view keySpec = argument;
    const size_t bar = argument.find('|');
    if (bar != std::string_view::npos) {
        keySpec = argument.substr(0, bar);
        action.valueName = std::string(argument.substr(bar + 1));
    }
    action.kind = action.valueName.empty() ? RemovalKind::RegistryKey : RemovalKind::RegistryValue;
    // With no slash, the whole spec is taken as the root name, keyPath stays empty, and the line
    // is rejected below.
    const size_t slash = keySpec.find('/');
    const std::string_view rootName = keySpec.substr(0, slash);
    const std::optional<RegistryRoot> root = RootNamed(rootName);
    if (!root) {
        return std::nullopt;
    }
    action.root = *root;
    if (slash != std::string_view::npos) {
        action.keyPath = std::string(keySpec.substr(slash + 1));
    }
    // A key path cut short would name another key, and an empty one the whole root: neither is what the line
    // names, so such lines do nothing.
    if (action.keyPath.empty() || action.keyPath.size() > kMaxRegistryKeyPath) {
        return std::nullopt;
    }
    std::replace(action.keyPath.begin(), action.keyPath.end(), '/', '\\');
    return action;
}

}  // namespace

std::optional<RemovalAction> ParseRemovalLine(std::string_view line) {
    if (line.size() < 2) {
        return std::nullopt;
    }
    // The prefix is compared in upper case, so "d:" acts like "D:". The argument after it is
    // neither trimmed nor changed.
    const std::string prefix = UpperCase(line.substr(0, 2));
    const std::string_view argument = line.substr(2);
    if (prefix == "D:" || prefix == "F:") {
        if (argument.empty()) {
            return std::nullopt;
        }
        RemovalAction action;
        action.kind = prefix == "D:" ? RemovalKind::Folder : RemovalKind::File;
        action.path = std::string(argument);
        return action;
    }
    if (prefix == "I:") {
        return ParseIniLine(argument);
    }
    if (prefix == "R:") {
        return ParseRegistryLine(argument);
    }
    return std::nullopt;
}

// For example, "a\r\nb\rc\n" gives "a", "b" and "c". A break at the very end adds no empty line,
// while a blank line in between gives an empty string, which ParseRemovalLine drops because it is
// shorter than 2.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
    return lines;
}

std::vector<RemovalAction> ParseRemovalList(std::string_view text) {
    const std::vector<std::string> lines = SplitLines(text);
    std::vector<RemovalAction> actions;
    // The list is walked from its last line, so things made last are undone first. For example,
    // "D:c:\app" followed by "F:c:\app\x" deletes the file before it tries the folder, which can
    // then be empty.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (std::optional<RemovalAction> action = ParseRemovalLine(*it)) {
            actions.push_back(std::move(*action));
        }
    }
    return actions;
}

namespace {

// A percent sign in a batch file starts a variable reference; doubled it stands for itself.
std::string BatchLiteral(std::string_view text) {
    std::string result;
    for (char c : text) {
        // For example, "100%" becomes "100%%".
        result += c;
        if (c == '%') {
            result += '%';
        }
    }
    return result;
}

}  // namespace

// The label and the goto form a loop: the batch deletes the executable and checks again until the
// file is gone, which lets it wait for the running program to exit. Only after that does it delete
// itself.
std::string BuildSelfRemovalBatch(std::string_view exePath, std::string_view batchPath) {
    const std::string exe = BatchLiteral(exePath);
    const std::string bat = BatchLiteral(batchPath);
    std::string text;
    text += ":f\r\n";
    text += "del \"" + exe + "\r\n";
    text += "if exist \"" + exe + "\" goto f\r\n";
    text += "del \"" + bat + "\r\n";
    return text;
}

std::string RemoverSection(std::string_view exePath) {
    // The cut is after the last backslash or colon. For example, "C:\Games\Demo.EXE" gives
    // "Demo.EXE", whose lower-case form has ".exe" at 4, so the section is "Demo". The index from
    // the lower-case copy fits the original because LowerCase keeps the length.
    const size_t slash = exePath.find_last_of("\\:");
    const std::string_view name = slash == std::string_view::npos ? exePath : exePath.substr(slash + 1);
    const size_t cut = LowerCase(name).find(".exe");
    if (cut == std::string::npos) {
        return {};
    }
    return std::string(name.substr(0, cut));
}

}  // namespace app
