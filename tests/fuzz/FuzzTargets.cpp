// Fuzz target bodies: the package reader extracting into memory, and the settings record.
#include "FuzzTargets.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "package/PackageFormat.h"
#include "package/SettingsRecord.h"
#include "package/XovExeAppender.h"

namespace fuzz_targets {

namespace {

// Aborts instead of using assert, so the check still fires in builds compiled with NDEBUG, where
// assert does nothing.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The package is the input; output files go nowhere.
class FuzzFileSystem : public package::FileSystem {
public:
    // Keeps its own copy of the input. OpenRead ignores the name, so any file the reader opens,
    // including the path from CurrentExecutablePath, is this same package.
    FuzzFileSystem(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    std::unique_ptr<package::ByteSource> OpenRead(const std::string&) override {
        return std::make_unique<package::MemoryByteSource>(bytes_);
    }
    std::unique_ptr<package::OutputFile> Create(const std::string&) override { return std::make_unique<NullFile>(); }
    void Remove(const std::string&) noexcept override {}
    std::string CurrentExecutablePath() override { return "fuzz.exe"; }
    uint64_t LastWriteTime(const std::string&) override { return 0; }

private:
    // Drops the data but keeps the position. Write advances it by the count and Seek sets it, so a
    // reader that measures or rewinds its output still sees consistent offsets.
    class NullFile : public package::OutputFile {
    public:
        void Write(const void*, size_t count) override { position_ += count; }
        uint64_t Position() const override { return position_; }
        void Seek(uint64_t position) override { position_ = position; }
        void SetLastWriteTime(uint64_t) override {}
        void Close() override {}

    private:
        uint64_t position_ = 0;
    };
    std::vector<uint8_t> bytes_;
};

}  // namespace

// Runs two session names times advanced search on and off, so there are four extractions and the
// result is between 0 and 4.
int ExtractPackage(const uint8_t* data, size_t size) {
    FuzzFileSystem fs(data, size);
    int completed = 0;
    for (const char* session : {"RazAriva", "A"}) {
        for (bool advanced : {true, false}) {
            package::TXovExeAppender appender(fs);
            appender.SetAdvancedSessionSearch(advanced);
            std::vector<std::unique_ptr<package::MemoryStream>> streams;
            std::vector<uint32_t> sizes;
            // Runs once per item. The size is pushed before the route is chosen, so streams[i] and
            // sizes[i] always describe the same item.
            appender.OnExtractFile = [&](package::TXovExeAppender& a, std::string&, std::string&, bool& ignore) {
                // Alternate the three routes: memory, a (null) file, nowhere.
                sizes.push_back(a.CurrentSize());
                // Picks the route from the count of items so far. Items 0, 3 and 6 get a memory
                // stream, items 1 and 4 get no target (the null file), and items 2 and 5 are
                // ignored.
                switch (streams.size() % 3) {
                    case 0:
                        streams.push_back(std::make_unique<package::MemoryStream>());
                        a.SetTargetStream(streams.back().get());
                        break;
                    case 1:
                        streams.push_back(nullptr);
                        break;
                    default:
                        streams.push_back(nullptr);
                        ignore = true;
                }
            };
            // Only PackageError ends a pass quietly. Any other exception escapes to the fuzzer and
            // counts as a finding.
            try {
                appender.Extract(session);
                ++completed;
            } catch (const package::PackageError&) {
            }
            // A memory target never receives more than the item's size.
            for (size_t i = 0; i < streams.size(); ++i) {
                // A null entry has no stream to measure, so it passes.
                Check(!streams[i] || streams[i]->Bytes().size() <= sizes[i]);
            }
        }
    }
    return completed;
}

// Parses the input, then copies every named field into a default record and checks that each value
// read back matches.
void ReadRecord(const uint8_t* data, size_t size) {
    using namespace package;
    const SettingsRecord record = SettingsRecord::FromBytes(std::span(data, size));
    SettingsRecord copy;
    for (const FieldInfo& f : kSettingsFields) {
        // Fields without a name cannot be looked up through the name-based accessors, so they are
        // skipped.
        if (f.name.empty()) {
            continue;
        }
        switch (f.type) {
            case FieldType::Byte:
            case FieldType::Int32:
            case FieldType::Int32Array:
            case FieldType::ByteArray:
                // Compares each element separately, so an array field is checked at every index
                // and not only the first.
                for (size_t i = 0; i < SettingsRecord::ElementCount(f); ++i) {
                    const int64_t v = record.GetNumber(f.name, i);
                    copy.SetNumber(f.name, v, i);
                    Check(copy.GetNumber(f.name, i) == v);
                }
                break;
            case FieldType::Text: {
                const std::string text = record.Get<std::string>(f.name);
                // Whatever the input holds, a text value must fit within the field's maximum
                // length.
                Check(text.size() <= SettingsRecord::MaxTextLength(f));
                copy.Set<std::string>(f.name, text);
                Check(copy.Get<std::string>(f.name) == text);
                break;
            }
            case FieldType::FontBlocks:
                for (size_t i = 0; i < kFontBlockCount; ++i) {
                    // Font blocks are addressed by offset and size instead of by name. Only the
                    // length of the font name is checked; the copy is not compared.
                    const FontBlock font = record.Get(Field<FieldType::FontBlocks>{f.offset, f.size}, i);
                    Check(font.name.size() <= kFontNameSize);
                    copy.Set(Field<FieldType::FontBlocks>{f.offset, f.size}, i, font);
                }
                break;
            case FieldType::Stream:
                // Stream bytes are copied across unchecked; this only exercises GetBytes and Set
                // on arbitrary input.
                copy.Set(Field<FieldType::Stream>{f.offset, f.size}, record.GetBytes(f.name));
                break;
            default:
                break;
        }
    }
}

}  // namespace fuzz_targets
