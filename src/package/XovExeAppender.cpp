// The appender component: session search, item delivery, progress, and the writer side.
#include "package/XovExeAppender.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "package/PackageWriter.h"

namespace package {

namespace {

// Reads the bytes [offset, offset + count) or nothing; the backward session search reads 220-byte windows one byte
// apart, so a window of the file is kept and refilled towards the start of the file.
class BackwardReader {
public:
    explicit BackwardReader(ByteSource& source) : source_(source) {}

    // Refills so that the window ends at offset + count, which keeps the bytes just before it at
    // hand: reading 220 bytes at 100000 loads [34684, 100220), and the next window one byte back,
    // at 99999, is copied from memory without a read.
    bool Read(uint64_t offset, uint8_t* out, size_t count) {
        // A range that runs past the end of the file is refused before any read, so the window
        // never asks for bytes the file does not have.
        if (offset + count > source_.Size()) {
            return false;
        }
        if (offset < start_ || offset + count > start_ + filled_) {
            const uint64_t end = offset + count;
            start_ = end > kWindow ? end - kWindow : 0;
            filled_ = source_.ReadAt(start_, buffer_.get(), size_t(end - start_));
            // A short read leaves the window empty, so the next call reads again instead of using
            // part of a buffer.
            if (filled_ != end - start_) {
                filled_ = 0;
                return false;
            }
        }
        std::memcpy(out, buffer_.get() + (offset - start_), count);
        return true;
    }

private:
    static constexpr size_t kWindow = 65536;
    ByteSource& source_;
    std::unique_ptr<uint8_t[]> buffer_ = std::make_unique<uint8_t[]>(kWindow);
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

// Reads the items forwards through one window: an item's header, its stored bytes and, for small items, the next
// headers come from one read of the file. Nothing past the limit (the session header) is read.
class ForwardReader {
public:
    ForwardReader(ByteSource& source, uint64_t limit) : source_(source), limit_(limit) {}

    // The bytes [pos, pos + count) in one piece (count at most the window), or nullptr when they cannot be read.
    const uint8_t* Get(uint64_t pos, size_t count) {
        // A request that does not lie wholly in the window refills it starting at pos; if the part
        // of the file below limit_ is shorter than count, nullptr is returned, e.g. pos = limit -
        // 10 with count 20 fills only 10 bytes.
        if (pos < start_ || pos + count > start_ + filled_) {
            Fill(pos);
            if (count > filled_) {
                return nullptr;
            }
        }
        return buffer_.get() + (pos - start_);
    }

    // Up to count bytes from pos, as many as the window holds in one piece; none when nothing can be read.
    std::span<const uint8_t> Some(uint64_t pos, uint64_t count) {
        // Refills only when pos lies outside the bytes held; after a refill start_ is pos, so n is
        // at most filled_, and an empty window yields an empty span.
        if (pos < start_ || pos >= start_ + filled_) {
            Fill(pos);
        }
        const size_t n = size_t(std::min<uint64_t>(count, start_ + filled_ - pos));
        return {buffer_.get() + (pos - start_), filled_ == 0 ? 0 : n};
    }

private:
    void Fill(uint64_t pos) {
        start_ = pos;
        filled_ = 0;
        if (pos < limit_) {
            // Never reads at or past limit_, so a window near the session header is cut short
            // there.
            const size_t want = size_t(std::min<uint64_t>(kWindow, limit_ - pos));
            filled_ = source_.ReadAt(pos, buffer_.get(), want);
        }
    }

    static constexpr size_t kWindow = 65536;
    ByteSource& source_;
    uint64_t limit_;
    std::unique_ptr<uint8_t[]> buffer_{new uint8_t[kWindow]};
    uint64_t start_ = 0;
    size_t filled_ = 0;
};

// A zlib inflater over a bounded range of the package, taking its input straight from the reader's window; it never
// reads past the item's stored bytes. One inflater serves all the items of a session, reset for each.
class RangeInflater {
public:
    explicit RangeInflater(ForwardReader& reader) : reader_(reader) {
        std::memset(&stream_, 0, sizeof(stream_));
        initialized_ = inflateInit(&stream_) == Z_OK;
    }
    ~RangeInflater() {
        if (initialized_) {
            inflateEnd(&stream_);
        }
    }
    RangeInflater(const RangeInflater&) = delete;
    RangeInflater& operator=(const RangeInflater&) = delete;

    // Sets the item's byte range; inflateReset runs only from the second item on, because the
    // first one uses the stream just set up by inflateInit.
    void Start(uint64_t start, uint64_t length) {
        position_ = start;
        remaining_ = length;
        ended_ = false;
        stream_.next_in = nullptr;
        stream_.avail_in = 0;
        ok_ = initialized_ && (!started_ || inflateReset(&stream_) == Z_OK);
        started_ = true;
    }

    // Fills out with up to count bytes; fewer when the stream ends, breaks or runs out of stored bytes.
    size_t Read(uint8_t* out, size_t count) {
        stream_.next_out = out;
        stream_.avail_out = uInt(count);
        // Takes more input from the reader's window only when zlib has used up what it was given,
        // and never more than remaining_, so bytes of the next item are never fed to the stream.
        while (ok_ && !ended_ && stream_.avail_out > 0) {
            if (stream_.avail_in == 0) {
                if (remaining_ == 0) {
                    break;
                }
                const std::span<const uint8_t> input = reader_.Some(position_, remaining_);
                if (input.empty()) {
                    break;
                }
                position_ += input.size();
                remaining_ -= input.size();
                stream_.next_in = const_cast<Bytef*>(input.data());
                stream_.avail_in = uInt(input.size());
            }
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended_ = true;
            } else if (rc != Z_OK) {
                // Any result other than Z_OK or Z_STREAM_END marks the stream as broken, and every
                // later Read returns 0.
                ok_ = false;
            }
        }
        return count - stream_.avail_out;
    }

    // After the item's size was delivered: true when the stream ends exactly here (with a good Adler-32).
    bool EndsHere() {
        if (!ok_) {
            return false;
        }
        uint8_t extra;
        // Asks for one more byte: a stream that ends exactly at the item's size yields no byte and
        // reports Z_STREAM_END, while a longer stream yields the byte and is refused.
        return Read(&extra, 1) == 0 && ended_;
    }

private:
    ForwardReader& reader_;
    uint64_t position_ = 0;
    uint64_t remaining_ = 0;
    z_stream stream_;
    bool initialized_ = false;
    bool started_ = false;
    bool ok_ = false;
    bool ended_ = false;
};

// Deletes a partly written output file unless the item was finished.
class PartialFileGuard {
public:
    PartialFileGuard(FileSystem& fs, std::unique_ptr<OutputFile> file, std::string path)
        : fs_(fs), file_(std::move(file)), path_(std::move(path)) {}
    // A guard still holding the file means the item was not finished, because of an exception or
    // an abort from a progress handler, so the partial file is closed and removed.
    ~PartialFileGuard() {
        if (file_) {
            file_.reset();
            fs_.Remove(path_);
        }
    }
    OutputFile& File() { return *file_; }
    // Sets the time before closing, because the time is set through the open handle; releasing
    // file_ stops the destructor from removing the finished file.
    void Finish(uint64_t fileTime) {
        file_->SetLastWriteTime(fileTime);
        file_->Close();
        file_.reset();
    }

private:
    FileSystem& fs_;
    std::unique_ptr<OutputFile> file_;
    std::string path_;
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// What the extraction of a session keeps from item to item: the read window, the inflater and the output block.
struct TXovExeAppender::ItemCopy {
    ItemCopy(ByteSource& source, uint64_t limit) : reader(source, limit), inflater(reader) {}
    ForwardReader reader;
    RangeInflater inflater;
    std::unique_ptr<uint8_t[]> block{new uint8_t[kCopyBlockSize]};
};

TXovExeAppender::TXovExeAppender(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

void TXovExeAppender::SetCreator(std::string value) {
    // Each setter checks the length before keeping the value, so a value that is too long throws
    // and the old value stays.
    if (value.size() > kMaxCreatorLength) {
        throw PackageError("Creator name too long");
    }
    creator_ = std::move(value);
}

void TXovExeAppender::SetKey(std::string value) {
    if (value.size() > kMaxKeyLength) {
        throw PackageError("Key too long");
    }
    key_ = std::move(value);
}

void TXovExeAppender::SetUser(std::string value) {
    if (value.size() > kMaxUserLength) {
        throw PackageError("User name too long");
    }
    user_ = std::move(value);
}

bool TXovExeAppender::DoProgress() {
    bool abort = false;
    if (OnProgress) {
        // Reports the percent of the session's total size done so far; a handler that sets abort
        // ends the extraction at the next check.
        OnProgress(*this, currentFileName_, MulDiv(100, int64_t(bytesDone_), sessionBytes_), abort);
    }
    return abort;
}

bool TXovExeAppender::DoProgressFile() {
    bool abort = false;
    if (OnProgressFile) {
        // Reports the percent of the current item's size written so far.
        OnProgressFile(*this, currentFileName_, MulDiv(100, int64_t(itemBytesDone_), currentSize_), abort);
    }
    return abort;
}

TXovExeAppender::Session TXovExeAppender::FindSession(ByteSource& source,
                                                      const std::string& sessionName,
                                                      const std::string& path) {
    const uint64_t fileSize = source.Size();
    const std::string notFound = "Session not found on extract from " + path;
    BackwardReader reader(source);
    uint8_t candidate[kSessionHeaderSize];
    // A limit of zero or below leaves the byte-by-byte search no room, so only headers found at
    // exact positions are accepted.
    const uint64_t maxSearch = maxSearchBytes_ > 0 ? uint64_t(maxSearchBytes_) : 0;

    // readPos is the position just after the candidate header.
    uint64_t readPos = fileSize;
    if (readPos < kSessionHeaderSize || !reader.Read(readPos - kSessionHeaderSize, candidate, kSessionHeaderSize)) {
        throw PackageError(notFound);
    }
    for (;;) {
        bool valid = IsValidSessionHeader(candidate);
        // The byte-by-byte backward search runs only when advanced search is on, and stops 128
        // bytes from the start of the file or after maxSearch bytes from the end.
        while (!valid && advancedSessionSearch_ && readPos > 128 && fileSize - readPos < maxSearch &&
               readPos > kSessionHeaderSize) {
            --readPos;
            if (!reader.Read(readPos - kSessionHeaderSize, candidate, kSessionHeaderSize)) {
                throw PackageError(notFound);
            }
            valid = IsValidSessionHeader(candidate);
        }
        if (!valid) {
            throw PackageError(notFound);
        }
        const uint64_t headerPos = readPos - kSessionHeaderSize;
        SessionHeader header = ParseSessionHeader(candidate, path);
        // A negative first-item position means the header's sizes cannot fit before it in the
        // file.
        const int64_t first = FirstItemPosition(header, headerPos);
        if (first < 0) {
            throw PackageError("Session header points outside the file on extract from " + path);
        }
        if (header.name == sessionName) {
            return Session{headerPos, uint64_t(first), std::move(header)};
        }
        // The previous session's header ends where this session's items begin.
        readPos = uint64_t(first);
        // No byte-by-byte search runs for an earlier session unless its header at the chained
        // position is refused first; the search then steps back from there.
        if (readPos < kSessionHeaderSize || !reader.Read(readPos - kSessionHeaderSize, candidate, kSessionHeaderSize)) {
            throw PackageError(notFound);
        }
    }
}

uint64_t TXovExeAppender::FindFirstItem(ByteSource& source,
                                        uint64_t pos,
                                        uint64_t limit,
                                        const std::string& path,
                                        uint8_t (&buffer)[kItemHeaderSize]) {
    // Some writers leave bytes between the previous session (or the image) and the first item header.
    static constexpr uint8_t kMagicBytes[4] = {0xA3, 0x61, 0x4A, 0x6A};
    const std::string formatError = "File prefix format error on extract from " + path;
    for (;;) {
        // The magic at the very first byte belongs to the header just refused; look for the next one.
        const uint8_t* found = std::search(buffer + 1, buffer + kItemHeaderSize, kMagicBytes, kMagicBytes + 4);
        if (found != buffer + kItemHeaderSize) {
            // Moves pos to the match so that the next read takes the header that starts there.
            pos += uint64_t(found - buffer);
        } else {
            pos += kItemHeaderSize - 3;  // a magic cut by the end of the buffer is found next time
        }
        // Every candidate header must lie wholly before the session header, otherwise the package
        // format is refused.
        if (pos + kItemHeaderSize > limit || source.ReadAt(pos, buffer, kItemHeaderSize) != kItemHeaderSize) {
            throw PackageError(formatError);
        }
        if (IsValidItemHeader(buffer)) {
            return pos;
        }
    }
}

bool TXovExeAppender::CopyItem(ItemCopy& copy, uint64_t dataPos, ByteSink& sink, const std::string& errorName) {
    // Whether the item was stored compressed is told from its size field, as the writer marks it
    // there.
    const bool compressed = IsStoredCompressed(currentSize_);
    if (compressed) {
        copy.inflater.Start(dataPos, currentStoredSize_);
    }
    uint64_t remaining = currentSize_;
    uint64_t readPos = dataPos;
    while (remaining > 0) {
        const size_t want = size_t(std::min<uint64_t>(remaining, kCopyBlockSize));
        const uint8_t* data = copy.block.get();
        if (compressed) {
            if (copy.inflater.Read(copy.block.get(), want) != want) {
                throw PackageError("Extract error on " + errorName);
            }
        } else if ((data = copy.reader.Get(readPos, want)) == nullptr) {
            throw PackageError("Extract error on " + errorName);
        }
        readPos += want;
        sink.Write(data, want);
        remaining -= want;
        itemBytesDone_ += want;
        // The progress handler is asked after each block of at most kCopyBlockSize bytes, and an
        // abort returns false so that the caller stops at once.
        if (DoProgressFile()) {
            return false;
        }
    }
    // The output was complete, so the stream must also end here with nothing left over; otherwise
    // the item is treated as damaged.
    if (compressed && !copy.inflater.EndsHere()) {
        throw PackageError("Extract error on " + errorName);
    }
    return true;
}

void TXovExeAppender::Extract(const std::string& sessionName) {
    if (sessionName.size() > kMaxSessionNameLength) {
        throw PackageError("Session name too long");
    }
    // Either the running program or exeFile_ is read, depending on the option.
    const std::string path = useCurrentExeOnExtract_ ? fileSystem_.CurrentExecutablePath() : exeFile_;
    std::unique_ptr<ByteSource> source = fileSystem_.OpenRead(path);
    const Session session = FindSession(*source, sessionName, path);

    sessionBytes_ = session.header.totalSize;
    // A session whose total size is zero is left without a progress call or an item.
    if (sessionBytes_ == 0) {
        return;
    }
    bytesDone_ = 0;

    // Items lie between the first item header and the session header.
    const uint64_t limit = session.headerPos;
    // Each item needs at least its header between the first item and the session header, so a
    // count larger than that room is refused before anything is written.
    if (session.header.itemCount > (limit - session.firstItemPos) / kItemHeaderSize) {
        throw PackageError("Item count " + std::to_string(session.header.itemCount) +
                           " is more than the package can hold on extract from " + path);
    }
    const std::string formatError = "File prefix format error on extract from " + path;
    ItemCopy copy(*source, limit);
    uint8_t headerBytes[kItemHeaderSize];
    uint64_t pos = session.firstItemPos;
    for (uint32_t index = 0; index < session.header.itemCount; ++index) {
        // The position check keeps a header from reaching into the session header, whose bytes the
        // reader will not read anyway.
        const uint8_t* header = pos + kItemHeaderSize > limit ? nullptr : copy.reader.Get(pos, kItemHeaderSize);
        if (!header) {
            throw PackageError(formatError);
        }
        if (!IsValidItemHeader(std::span<const uint8_t, kItemHeaderSize>(header, kItemHeaderSize))) {
            // Only the first item may be preceded by other bytes, and only with advanced search;
            // the header is copied out because FindFirstItem reads into its own buffer.
            if (index > 0 || !advancedSessionSearch_) {
                throw PackageError(formatError);
            }
            std::memcpy(headerBytes, header, kItemHeaderSize);
            pos = FindFirstItem(*source, pos, limit, path, headerBytes);
            header = headerBytes;
        }
        ItemHeader item = ParseItemHeader(std::span<const uint8_t, kItemHeaderSize>(header, kItemHeaderSize));
        const uint64_t dataPos = pos + kItemHeaderSize;
        const std::string itemName = Quoted(item.fileName) + " (tag " + Quoted(item.tag) + ")";
        // An item stored without compression must have as many stored bytes as its size says.
        if (!IsStoredCompressed(item.size) && item.storedSize != item.size) {
            throw PackageError("Item " + itemName + " has a stored size that does not match its size on extract from " +
                               path);
        }
        if (item.storedSize > limit - dataPos) {
            throw PackageError("Item " + itemName + " runs past the end of the package on extract from " + path);
        }
        // A role tag is allowed even when it is not a safe relative path; every other tag and
        // every file name must pass.
        if (!IsSafeRelativePath(item.fileName) || (!IsRoleTag(item.tag) && !IsSafeRelativePath(item.tag))) {
            throw PackageError("Item " + itemName + " would be written outside the target folder on extract from " +
                               path);
        }

        currentFileName_ = std::move(item.fileName);
        currentDirectory_ = std::move(item.directory);
        currentTag_ = std::move(item.tag);
        currentSize_ = item.size;
        currentStoredSize_ = item.storedSize;
        currentFileTime_ = item.fileTime;
        // Cleared for each item, so a stream set by an OnExtractFile handler applies to that item
        // only.
        targetStream_ = nullptr;

        if (DoProgress()) {
            return;
        }
        // extractPath_, when set, replaces the folder stored with every item; the handler may
        // still change it.
        std::string directory = extractPath_.empty() ? currentDirectory_ : extractPath_;
        bool ignore = false;
        if (OnExtractFile) {
            OnExtractFile(*this, currentFileName_, directory, ignore);
        }
        // Adds a backslash unless the folder is empty or ends with a drive colon or a backslash,
        // so "C:" + "a.txt" stays "C:a.txt".
        if (!directory.empty() && directory.back() != ':' && directory.back() != '\\') {
            directory += '\\';
        }
        const std::string outPath = directory + currentFileName_;

        if (!ignore) {
            itemBytesDone_ = 0;
            if (targetStream_) {
                if (DoProgressFile() || !CopyItem(copy, dataPos, *targetStream_, outPath)) {
                    return;
                }
            } else {
                // The guard removes the new file if copying throws or is aborted, so no
                // half-written item is left behind.
                PartialFileGuard output(fileSystem_, fileSystem_.Create(outPath), outPath);
                if (DoProgressFile() || !CopyItem(copy, dataPos, output.File(), outPath)) {
                    return;
                }
                output.Finish(currentFileTime_);
            }
        }
        // Moves to the next header even for an ignored item, and counts its size as done so that
        // session progress still reaches 100.
        pos = dataPos + currentStoredSize_;
        bytesDone_ += currentSize_;
        if (DoProgress()) {
            return;
        }
    }
}

int64_t FindLastSessionHeader(ByteSource& source, uint64_t maxSearch) {
    // The tail is read in one piece and searched in memory.
    const uint64_t size = source.Size();
    // Reads the last maxSearch bytes plus one header: with size 10000, maxSearch 1000 and header
    // size H, the tail starts at 9000 - H.
    const uint64_t tailSize = std::min<uint64_t>(size, maxSearch + kSessionHeaderSize);
    std::vector<uint8_t> tail(tailSize);
    if (tailSize < kSessionHeaderSize || source.ReadAt(size - tailSize, tail.data(), tail.size()) != tail.size()) {
        return -1;
    }
    // Tries end positions from the last one down, so the header found is the one nearest the end
    // of the file; -1 means none was found or the tail could not be read.
    for (size_t end = tail.size(); end >= kSessionHeaderSize; --end) {
        if (IsValidSessionHeader(
                std::span<const uint8_t, kSessionHeaderSize>(&tail[end - kSessionHeaderSize], kSessionHeaderSize))) {
            return int64_t(size - tail.size() + end - kSessionHeaderSize);
        }
    }
    return -1;
}

void TXovExeAppender::Append(const std::string& sessionName) {
    SessionOptions options;
    options.name = sessionName;
    options.creator = creator_;
    options.key = key_;
    options.user = user_;

    std::vector<PackageItem> items;
    for (size_t i = 0; i < files_.size(); ++i) {
        const std::string& file = files_[i];
        bool ignore = false;
        // Opening the file also proves it exists before any handler runs; its size is kept in 32
        // bits.
        uint32_t fileSize = uint32_t(fileSystem_.OpenRead(file)->Size());
        if (OnScanFile) {
            OnScanFile(*this, file, ignore, fileSize);
        }
        if (ignore) {
            continue;
        }
        // Either handler can drop the file; OnAppendFile runs only for files that OnScanFile kept.
        if (OnAppendFile) {
            OnAppendFile(*this, file, ignore);
        }
        if (ignore) {
            continue;
        }
        PackageItem item;
        item.sourcePath = file;
        const size_t slash = file.find_last_of("\\/");
        item.fileName = slash == std::string::npos ? file : file.substr(slash + 1);
        // The folder keeps its trailing separator, and a bare name gets an empty folder.
        item.directory = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
        // Tags pair with files_ by index, so a file without a matching tag gets an empty one, and
        // skipped files do not shift the pairing.
        item.tag = i < tags_.size() ? tags_[i] : std::string();
        items.push_back(std::move(item));
    }
    PackageWriter writer(fileSystem_);
    writer.Write(exeFile_, outFile_, options, items);
}

}  // namespace package
