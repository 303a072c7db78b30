// Writes sessions of the appended package.
#include "package/PackageWriter.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace package {

namespace {

// Builds a package by copying a program image into a new file and appending one session: each item
// as a header followed by its raw or zlib-deflated bytes, then a session header pointing back at
// the first item. An item's stored size is known only after compression. So AppendSession writes a
// zeroed placeholder header, streams the data, then seeks back to fill the header in, which needs
// OutputFile's Position and Seek. Write checks the texts before creating the output and removes
// the file on any failure after that. kBlock sizes the copy and compression buffers.
constexpr size_t kBlock = 65536;

// The item's bytes, from its file or from memory.
std::unique_ptr<ByteSource> OpenItem(FileSystem& fs, const PackageItem& item) {
    // A non-empty sourcePath wins. The in-memory bytes are used only when it is empty.
    if (!item.sourcePath.empty()) {
        return fs.OpenRead(item.sourcePath);
    }
    return std::make_unique<MemoryByteSource>(item.bytes);
}

}  // namespace

void PackageWriter::CheckSession(const SessionOptions& options, const std::vector<PackageItem>& items) {
    if (options.name.size() > kMaxSessionNameLength) {
        throw PackageError("Session name too long");
    }
    if (options.creator.size() > kMaxCreatorLength) {
        throw PackageError("Creator name too long");
    }
    if (options.key.size() > kMaxKeyLength) {
        throw PackageError("Key too long");
    }
    if (options.user.size() > kMaxUserLength) {
        throw PackageError("User name too long");
    }
    for (const PackageItem& item : items) {
        for (const std::string* text : {&item.fileName, &item.directory, &item.tag}) {
            if (text->size() > kMaxItemTextLength) {
                throw PackageError("Text longer than 255 characters in item \"" + item.fileName + "\": " + *text);
            }
        }
    }
}

void PackageWriter::CopyImage(const std::string& sourcePath, OutputFile& out) {
    std::unique_ptr<ByteSource> source = fileSystem_.OpenRead(sourcePath);
    auto block = std::make_unique<uint8_t[]>(kBlock);
    uint64_t pos = 0;
    // A zero-byte read before the end throws rather than looping forever.
    while (pos < source->Size()) {
        const size_t n = source->ReadAt(pos, block.get(), kBlock);
        if (n == 0) {
            throw PackageError("Read error on " + sourcePath);
        }
        out.Write(block.get(), n);
        pos += n;
    }
}

void PackageWriter::AppendSession(OutputFile& out,
                                  const SessionOptions& options,
                                  const std::vector<PackageItem>& items,
                                  const WriteProgress& progress) {
    CheckSession(options, items);

    // Open every item first: sizes make the session total, and a missing file fails before anything is written.
    std::vector<std::unique_ptr<ByteSource>> sources;
    uint64_t total = 0;
    for (const PackageItem& item : items) {
        sources.push_back(OpenItem(fileSystem_, item));
        if (sources.back()->Size() > std::numeric_limits<uint32_t>::max()) {
            throw PackageError("File too large for a package: " + item.fileName);
        }
        total += sources.back()->Size();
    }
    if (total > std::numeric_limits<uint32_t>::max()) {
        throw PackageError("Session too large for a package: more than 4 GiB");
    }

    // Items made in memory (the settings record) get the time of writing, or the SOURCE_DATE_EPOCH of a
    // reproducible build, so that one manifest packs to the same bytes every time.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    int64_t writingTime = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long value = std::strtoll(fixed, &end, 10);
        // The value is accepted only when the whole text is a non-negative decimal number. Text
        // such as "12abc" or "-5" leaves the clock time in place.
        if (*fixed != '\0' && *end == '\0' && value >= 0) {
            writingTime = value;
        }
    }
    const uint64_t now = FileTimeFromUnix(writingTime, 0);
    // Captured before any item is written, so the session header can point back to the first item
    // header.
    const uint64_t firstItemPos = out.Position();
    auto input = std::make_unique<uint8_t[]>(kBlock);
    auto output = std::make_unique<uint8_t[]>(kBlock);
    uint64_t done = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const PackageItem& item = items[i];
        ByteSource& source = *sources[i];
        ItemHeader header;
        header.fileName = item.fileName;
        header.directory = item.directory;
        header.tag = item.tag;
        header.size = uint32_t(source.Size());
        header.fileTime = item.fileTime;
        // Precedence runs from an explicit fileTime, to the source file's last-write time, to the
        // writing time.
        if (header.fileTime == 0 && !item.sourcePath.empty()) {
            header.fileTime = fileSystem_.LastWriteTime(item.sourcePath);
        }
        if (header.fileTime == 0) {
            header.fileTime = now;
        }

        // The header carries the stored size, known only after compressing: write it last.
        const uint64_t headerPos = out.Position();
        uint8_t headerBytes[kItemHeaderSize] = {};
        // A placeholder that reserves the header's bytes. It is overwritten once the data below is
        // written.
        out.Write(headerBytes, kItemHeaderSize);

        z_stream z;
        std::memset(&z, 0, sizeof(z));
        const bool compress = IsStoredCompressed(header.size);
        if (compress && deflateInit(&z, options.compressionLevel) != Z_OK) {
            throw PackageError("Compression error on " + item.fileName);
        }
        uint64_t stored = 0;
        uint64_t pos = 0;
        try {
            for (;;) {
                // Reads only while bytes remain. A size-0 item takes a single pass with n of 0 and
                // last already true, so it writes no data and never compresses, since it is below
                // the threshold.
                const size_t n = pos < header.size ? source.ReadAt(pos, input.get(), kBlock) : 0;
                if (n == 0 && pos < header.size) {
                    throw PackageError("Read error on " + (item.sourcePath.empty() ? item.fileName : item.sourcePath));
                }
                pos += n;
                const bool last = pos >= header.size;
                if (!compress) {
                    out.Write(input.get(), n);
                    stored += n;
                } else {
                    z.next_in = input.get();
                    z.avail_in = uInt(n);
                    int rc;
                    do {
                        z.next_out = output.get();
                        z.avail_out = uInt(kBlock);
                        rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                        if (rc == Z_STREAM_ERROR) {
                            throw PackageError("Compression error on " + item.fileName);
                        }
                        const size_t produced = kBlock - z.avail_out;
                        out.Write(output.get(), produced);
                        stored += produced;
                    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
                }
                done += n;
                if (progress) {
                    progress(item.fileName, done, total);
                }
                if (last) {
                    break;
                }
            }
        } catch (...) {
            // The zlib stream is released on every failure path before rethrowing.
            if (compress) {
                deflateEnd(&z);
            }
            throw;
        }
        if (compress) {
            deflateEnd(&z);
        }
        // Compressed output can exceed its input, so the stored size gets its own 32-bit check.
        if (stored > std::numeric_limits<uint32_t>::max()) {
            throw PackageError("File too large for a package: " + item.fileName);
        }
        header.storedSize = uint32_t(stored);
        const uint64_t end = out.Position();
        SerializeItemHeader(header, headerBytes);
        // Returns to the placeholder, writes the final header, then resumes at the end for the
        // next item.
        out.Seek(headerPos);
        out.Write(headerBytes, kItemHeaderSize);
        out.Seek(end);
    }

    const uint64_t headerPos = out.Position();
    SessionHeader session;
    session.version = options.absoluteOffset ? kVersionAbsolute : kVersionRelative;
    if (options.absoluteOffset) {
        if (firstItemPos > std::numeric_limits<uint32_t>::max()) {
            throw PackageError("Package too large for an absolute session offset");
        }
        session.firstItemField = int64_t(firstItemPos);
    } else {
        // headerPos never precedes firstItemPos, so the relative field is zero or negative. For
        // example, items starting at 5000 with the header at 9000 give -4000.
        const int64_t relative = int64_t(firstItemPos) - int64_t(headerPos);
        if (relative < std::numeric_limits<int32_t>::min()) {
            throw PackageError("Session too large for a relative session offset");
        }
        session.firstItemField = relative;
    }
    // Counts the bytes of item headers and data between the first item and the session header,
    // clamped to 32 bits.
    session.dataSize = uint32_t(std::min<uint64_t>(headerPos - firstItemPos, std::numeric_limits<uint32_t>::max()));
    session.itemCount = uint32_t(items.size());
    session.totalSize = uint32_t(total);
    session.creator = options.creator;
    session.name = options.name;
    session.key = options.key;
    session.user = options.user;
    uint8_t sessionBytes[kSessionHeaderSize];
    SerializeSessionHeader(session, sessionBytes);
    out.Write(sessionBytes, kSessionHeaderSize);
}

void PackageWriter::Write(const std::string& imagePath,
                          const std::string& outPath,
                          const SessionOptions& options,
                          const std::vector<PackageItem>& items,
                          const WriteProgress& progress) {
    // Checked here as well, so over-long texts fail before the output file is created.
    CheckSession(options, items);
    std::unique_ptr<OutputFile> out = fileSystem_.Create(outPath);
    try {
        CopyImage(imagePath, *out);
        AppendSession(*out, options, items, progress);
        out->Close();
    } catch (...) {
        // Drops the output object before removing the partial file, then rethrows the original
        // error.
        out.reset();
        fileSystem_.Remove(outPath);
        throw;
    }
}

}  // namespace package
