// A random sequence of in-memory file table operations (set, get, rename, open, read, seek, size) on one table, plus
// the location prefix and escape decoders on the same bytes. Reads go into a buffer exactly as large as claimed, so
// AddressSanitizer sees any copy from outside the content.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hooks/LocationPrefix.h"
#include "hooks/VirtualFileTable.h"

namespace {

// Fixed folder paths for the prefix and escape decoders; two of the locations are empty strings,
// so the decoders also meet an empty folder.
class Folders : public hooks::LocationFolders {
public:
    std::string ProgramFolder() const override { return "C:\\p"; }
    std::string Documents() const override { return ""; }
    std::string ApplicationData() const override { return "C:\\a"; }
    std::string TemporaryFolder() const override { return "C:\\t"; }
    std::string CdromDrive() const override { return ""; }
};

// Reads the fuzz bytes from the front. Once they run out, Byte returns 0, so every read past the
// end is defined, and the main loop stops when at reaches size.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        return uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24;
    }
    // Length is 0 to 23 from one byte; at the end of input the text stops early, so it comes out
    // shorter rather than padded.
    std::string Text() {
        const size_t length = Byte() % 24;
        std::string s;
        for (size_t i = 0; i < length && at < size; ++i) {
            s.push_back(char(Byte()));
        }
        return s;
    }
};

}  // namespace

// handle starts at -2, a value Open never produced, so reads, seeks and sizes before any
// successful Open hit an unknown handle.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Folders folders;
    Input in{data, size};
    hooks::VirtualFileTable table(64);
    intptr_t handle = -2;
    while (in.at < in.size) {
        // Each step spends one byte choosing among nine operations; their arguments come from the
        // bytes that follow.
        switch (in.Byte() % 9) {
            case 0: {
                const std::string name = in.Text();
                // Content is 0 to 765 bytes (byte times 3), all holding one value.
                std::vector<uint8_t> content(in.Byte() * 3u, uint8_t(in.Byte()));
                table.Set(name, std::move(content));
                break;
            }
            case 1:
                table.Get(in.Text());
                break;
            case 2: {
                const std::string from = in.Text();
                table.Rename(from, in.Text());
                break;
            }
            case 3:
                if (auto h = table.Open(in.Text())) {
                    handle = *h;
                }
                break;
            case 4: {
                // Buffer of 0 to 1275 bytes (byte times 5); a zero byte gives an empty buffer, and
                // a zero length is passed.
                std::vector<uint8_t> buffer(in.Byte() * 5u);
                table.Read(handle, buffer.data(), uint32_t(buffer.size()));
                break;
            }
            case 5: {
                // The word is reinterpreted as signed, so backward seeks occur; the origin is byte
                // mod 4.
                const int32_t distance = int32_t(in.Word());
                table.Seek(handle, distance, in.Byte() % 4);
                break;
            }
            case 6:
                table.Size(handle);
                // After Size, handle becomes an arbitrary 32-bit value sign-extended to intptr_t,
                // so later reads and seeks also reach handles Open never returned.
                handle = intptr_t(int32_t(in.Word()));
                break;
            case 7: {
                std::string name = in.Text();
                hooks::ResolveLocationPrefix(name, in.Byte() % 4, in.Byte() & 1, folders);
                break;
            }
            case 8:
                hooks::DecodeEscapedName(in.Text(), in.Byte() % 4, folders);
                break;
        }
    }
    return 0;
}
