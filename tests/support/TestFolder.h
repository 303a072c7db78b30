// A temporary folder for one test, removed with everything in it at the end of the test.
#pragma once

#include <string>

namespace testing_support {

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return path_; }  // without a trailing backslash
    std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

    // Creates a file (and its folders) with the given bytes.
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    void MakeFolder(const std::string& relative) const;

private:
    std::string path_;
};

// Whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
void DeleteTree(const std::string& path);

// The folder that holds the running test program (and the other built programs).
std::string BinFolder();

}  // namespace testing_support
