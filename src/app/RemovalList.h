// The remover's platform-free half: the removal list's lines, the self-removal batch file and the name of the
// registry section that holds the remover's texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class RegistryRoot { CurrentUser, ClassesRoot, LocalMachine, Users, CurrentConfig, DynData };

enum class RemovalKind {
    Folder,         // "D:" remove an empty folder
    File,           // "F:" delete a file
    IniValue,       // "I:" empty one key of an INI file
    RegistryKey,    // "R:" without a value name: the key with all its subkeys
    RegistryValue,  // "R:" with a value name: one value of the key
};

struct RemovalAction {
    RemovalKind kind = RemovalKind::File;
    std::string path;     // folder, file or INI file
    std::string section;  // INI section
    std::string key;      // INI key
    RegistryRoot root = RegistryRoot::CurrentUser;
    std::string keyPath;    // registry key below the root, levels separated by backslashes
    std::string valueName;  // registry value
};

constexpr size_t kMaxRegistryKeyPath = 255;

// One line of the list; nothing when the line has no effect.
std::optional<RemovalAction> ParseRemovalLine(std::string_view line);

// The list's lines split at CR LF, LF or CR, as a text file is read line by line.
std::vector<std::string> SplitLines(std::string_view text);

// The actions of a whole list in the order they are carried out: last line first.
std::vector<RemovalAction> ParseRemovalList(std::string_view text);

// The four lines of the batch file that deletes `exePath` once it can, then itself (CR LF after each line).
std::string BuildSelfRemovalBatch(std::string_view exePath, std::string_view batchPath);

// The section of the remover's texts: the executable's file name cut before the first ".exe" of its lower-case
// form; empty when the name holds no ".exe".
std::string RemoverSection(std::string_view exePath);

// Text in upper case (ASCII letters), as the command-line switches are compared.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

}  // namespace app
