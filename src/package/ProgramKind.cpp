// The template's architecture from its PE headers.
#include "package/ProgramKind.h"

namespace package {

namespace {

// Little-endian 16-bit read, the byte order of PE headers; the caller must keep at + 1 inside b.
uint32_t Read16(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
}

uint32_t Read32(std::span<const uint8_t> b, size_t at) {
    return Read16(b, at) | Read16(b, at + 2) << 16;
}

constexpr size_t kNewHeaderOffset = 0x3C;  // e_lfanew in the DOS header
constexpr uint32_t kMachineI386 = 0x014C;
constexpr uint32_t kMachineAmd64 = 0x8664;
constexpr uint32_t kMagicPe32 = 0x010B;
constexpr uint32_t kMagicPe32Plus = 0x020B;

}  // namespace

ProgramKind ProgramKindOf(std::span<const uint8_t> head) {
    // The stub must be at least 0x40 bytes long so that the four e_lfanew bytes at 0x3C..0x3F can
    // be read.
    if (head.size() < kNewHeaderOffset + 4 || head[0] != 'M' || head[1] != 'Z') {
        return ProgramKind::NotWindows;
    }
    // Held as 64 bits so that pe + 26 cannot wrap for any 32-bit offset. For example, e_lfanew
    // 0x80 puts the machine at 0x84 and the magic at 0x98, so head must hold at least 154 bytes.
    const uint64_t pe = Read32(head, kNewHeaderOffset);
    // Signature (4), file header (20), then the optional header's magic (2).
    if (pe + 26 > head.size()) {
        return ProgramKind::NotWindows;
    }
    if (head[pe] != 'P' || head[pe + 1] != 'E' || head[pe + 2] != 0 || head[pe + 3] != 0) {
        return ProgramKind::NotWindows;
    }
    const uint32_t machine = Read16(head, size_t(pe) + 4);
    const uint32_t magic = Read16(head, size_t(pe) + 24);
    // The machine and the magic must agree. A mismatched pair, such as i386 with PE32+, falls
    // through to WindowsOther.
    if (machine == kMachineI386 && magic == kMagicPe32) {
        return ProgramKind::Windows32;
    }
    if (machine == kMachineAmd64 && magic == kMagicPe32Plus) {
        return ProgramKind::Windows64;
    }
    return ProgramKind::WindowsOther;
}

const char* ProgramKindName(ProgramKind kind) {
    switch (kind) {
        case ProgramKind::Windows32:
            return "32-bit Windows program (PE32, i386)";
        case ProgramKind::Windows64:
            return "64-bit Windows program (PE32+, x86-64)";
        case ProgramKind::WindowsOther:
            return "Windows program for another processor";
        case ProgramKind::NotWindows:
            break;
    }
    // Reached for NotWindows and for any value outside the enumerators.
    return "not a Windows program";
}

}  // namespace package
