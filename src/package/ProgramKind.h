// What kind of program a template file is: a 32-bit or 64-bit Windows program, or not a Windows program at all.
// The package appended to a template is the same whatever its width; this only names the template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace package {

enum class ProgramKind {
    NotWindows,    // no MZ stub, or no PE header where the stub points
    Windows32,     // PE32, i386
    Windows64,     // PE32+, x86-64
    WindowsOther,  // a PE image for another machine
};

// Reads the DOS stub, the PE signature, the machine and the optional header's magic from the first bytes of a file.
// `head` needs to hold the headers only (the first 4 KiB are plenty for any linker's output).
ProgramKind ProgramKindOf(std::span<const uint8_t> head);

// "32-bit Windows program (PE32, i386)" and the like.
const char* ProgramKindName(ProgramKind kind);

}  // namespace package
