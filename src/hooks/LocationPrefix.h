// Location prefixes in the names the movie loads ("local%/img/a.jpg", "wtemp%/data.txt", "inmem%/vars.txt") and the
// "_xx" escapes that version 6 and later controls write for characters such as "%" and spaces.
#pragma once

#include <cstddef>
#include <string>

namespace hooks {

// The folders the prefixes stand for. The glue looks the shell folders up once and keeps them.
class LocationFolders {
public:
    virtual ~LocationFolders() = default;
    virtual std::string ProgramFolder() const = 0;    // the program's path up to its last backslash or slash
    virtual std::string Documents() const = 0;        // empty when it cannot be determined
    virtual std::string ApplicationData() const = 0;  // empty when it cannot be determined
    virtual std::string TemporaryFolder() const = 0;  // without a trailing backslash or slash
    virtual std::string CdromDrive() const = 0;       // "x:" for the first CD-ROM drive, or empty
    // 16-bit text to the system's 8-bit code page; the default keeps characters up to 255 and writes "?" for others.
    virtual std::string ToAnsi(const std::u16string& text) const;
};

enum class LocationPrefix { Local, MyDocuments, MyAppData, MySharedObjects, Temporary, Cdrom, InMemory };

// Replaces each "_" that has two more characters after it (from index `start` on) and those two hexadecimal digits by
// the byte they spell, then reads the bytes as UTF-8 (three- and two-byte forms; continuation bytes unchecked) and
// converts them to 8-bit text. A "_" followed by a character that is not a hexadecimal digit leaves the name as it
// was.
std::string DecodeEscapedName(const std::string& name, size_t start, const LocationFolders& folders);

// Redirects `name` (changed in place) when it holds one of the prefixes followed by "%", at index `start` or later:
// everything up to and including the "%" becomes the prefix's folder, slashes become backslashes. True when the name
// now names a real location; false for "inmem%" (the name is then the remainder, to be looked up among the virtual
// files) and when no prefix occurs. With `player6OrLater`, a prefix written as "_25" is decoded first.
bool ResolveLocationPrefix(std::string& name, size_t start, bool player6OrLater, const LocationFolders& folders);

}  // namespace hooks
