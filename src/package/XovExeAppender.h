// The appender component: reads a named session of the package appended to an executable and hands each item
// to its handlers (to a file, to a memory stream, or nowhere); its writer side appends a session of files.
//
// Reading trusts no word of the package: every size, count and position is checked against the file before it
// is used, item names and folder tags that would leave the target folder are refused, and nothing is allocated
// by a header's word (items are copied in 64 KiB blocks). Errors are PackageError with the texts below.
//
// Handlers run synchronously inside Extract and receive the component as Sender; during extraction they may read
// the Current* state and set TargetStream (never owned by the component) to receive the item in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "package/PackageFiles.h"
#include "package/PackageFormat.h"

namespace package {

// Where the last session header starts: searched backwards from the end of the file, as the reader does, over at
// most maxSearch bytes of trailing data; -1 when the file carries no package.
int64_t FindLastSessionHeader(ByteSource& source, uint64_t maxSearch = 16384);

class TXovExeAppender {
public:
    using ExtractFileEvent =
        std::function<void(TXovExeAppender& sender, std::string& fileName, std::string& directory, bool& ignore)>;
    using ProgressEvent =
        std::function<void(TXovExeAppender& sender, const std::string& fileName, int percentage, bool& abort)>;
    using ScanFileEvent =
        std::function<void(TXovExeAppender& sender, const std::string& fileName, bool& ignore, uint32_t& fileSize)>;
    using AppendFileEvent = std::function<void(TXovExeAppender& sender, const std::string& fileName, bool& ignore)>;

    // The file system defaults to the C library's; the player passes the Win32 one.
    explicit TXovExeAppender(FileSystem& fileSystem = StdFileSystem::Instance());
    virtual ~TXovExeAppender() = default;
    TXovExeAppender(const TXovExeAppender&) = delete;
    TXovExeAppender& operator=(const TXovExeAppender&) = delete;

    // Properties.
    const std::string& ExeFile() const { return exeFile_; }
    void SetExeFile(std::string value) { exeFile_ = std::move(value); }
    const std::string& OutFile() const { return outFile_; }
    void SetOutFile(std::string value) { outFile_ = std::move(value); }
    const std::string& ExtractPath() const { return extractPath_; }
    void SetExtractPath(std::string value) { extractPath_ = std::move(value); }
    const std::vector<std::string>& Files() const { return files_; }
    void SetFiles(const std::vector<std::string>& value) { files_ = value; }
    const std::vector<std::string>& Tags() const { return tags_; }
    void SetTags(const std::vector<std::string>& value) { tags_ = value; }
    const std::string& Creator() const { return creator_; }
    void SetCreator(std::string value);  // "Creator name too long" above 63 characters
    const std::string& Key() const { return key_; }
    void SetKey(std::string value);  // "Key too long" above 23 characters
    const std::string& User() const { return user_; }
    void SetUser(std::string value);  // "User name too long" above 35 characters
    bool UseCurrentExeOnExtract() const { return useCurrentExeOnExtract_; }
    void SetUseCurrentExeOnExtract(bool value) { useCurrentExeOnExtract_ = value; }
    bool AdvancedSessionSearch() const { return advancedSessionSearch_; }
    void SetAdvancedSessionSearch(bool value) { advancedSessionSearch_ = value; }
    int MaxSearchBytes() const { return maxSearchBytes_; }
    void SetMaxSearchBytes(int value) { maxSearchBytes_ = value; }

    // Events.
    ScanFileEvent OnScanFile;
    AppendFileEvent OnAppendFile;
    ExtractFileEvent OnExtractFile;
    ProgressEvent OnProgress;
    ProgressEvent OnProgressFile;

    // State for the handlers during extraction.
    const std::string& CurrentFileName() const { return currentFileName_; }
    const std::string& CurrentDirectory() const { return currentDirectory_; }
    const std::string& CurrentTag() const { return currentTag_; }
    uint32_t CurrentSize() const { return currentSize_; }
    uint32_t CurrentStoredSize() const { return currentStoredSize_; }
    uint64_t CurrentFileTime() const { return currentFileTime_; }
    ByteSink* TargetStream() const { return targetStream_; }
    void SetTargetStream(ByteSink* stream) { targetStream_ = stream; }
    uint32_t SessionBytes() const { return sessionBytes_; }
    uint64_t BytesDone() const { return bytesDone_; }
    uint64_t ItemBytesDone() const { return itemBytesDone_; }

    // Reads the named session and delivers its items. An abort from a progress handler ends it quietly.
    void Extract(const std::string& sessionName);

    // Writer side: copies ExeFile to OutFile and appends one session holding Files (each with the tag of the same
    // index in Tags, empty when missing), named after the file and recording the file's folder as its directory.
    void Append(const std::string& sessionName);

    // Fire OnProgress / OnProgressFile; return the Abort value the handler set (false without a handler).
    virtual bool DoProgress();
    virtual bool DoProgressFile();

private:
    struct Session {
        uint64_t headerPos;
        uint64_t firstItemPos;
        SessionHeader header;
    };
    Session FindSession(ByteSource& source, const std::string& sessionName, const std::string& path);
    uint64_t FindFirstItem(ByteSource& source,
                           uint64_t pos,
                           uint64_t limit,
                           const std::string& path,
                           uint8_t (&buffer)[kItemHeaderSize]);
    struct ItemCopy;
    // Returns false when a progress handler aborted.
    bool CopyItem(ItemCopy& copy, uint64_t dataPos, ByteSink& sink, const std::string& errorName);

    FileSystem& fileSystem_;
    std::string exeFile_;
    std::string outFile_;
    std::string extractPath_;
    std::vector<std::string> files_;
    std::vector<std::string> tags_;
    std::string creator_;
    std::string key_;
    std::string user_;
    bool useCurrentExeOnExtract_ = true;
    bool advancedSessionSearch_ = true;
    int maxSearchBytes_ = 16384;

    std::string currentFileName_;
    std::string currentDirectory_;
    std::string currentTag_;
    uint32_t currentSize_ = 0;
    uint32_t currentStoredSize_ = 0;
    uint64_t currentFileTime_ = 0;
    ByteSink* targetStream_ = nullptr;
    uint32_t sessionBytes_ = 0;
    uint64_t bytesDone_ = 0;
    uint64_t itemBytesDone_ = 0;
};

}  // namespace package
