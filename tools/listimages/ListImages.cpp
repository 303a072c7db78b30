// listimages: writes the names of the image files in "image/" into "image/~list.txt" so that a movie can load them.
//
// The list holds every "*.ooooooooo" name with its own line feed, then the "*.png", "*.gif" and "*.jpg" names
// as one list separated by line feeds (none after the last). Each name is echoed on the console. When the tool has
// a console window of its own (started from the desktop, whose window would close at once) it waits for a key at
// the end; started from a command prompt or a script it does not. The only failure it reports is a list file it
// cannot create or open: writing the list would otherwise silently go nowhere.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/UniqueHandle.h"

#ifndef PROJECTOR_VERSION_TEXT
#define PROJECTOR_VERSION_TEXT "0"
#endif

namespace {

const char kListFileName[] = "~list.txt";

const char kHelp[] =
    "usage: listimages [--help] [--version]\n"
    "  Writes the names of the image files of the folder \"image\" (or, without one, of the current folder) into\n"
    "  \"~list.txt\" there: first every *.ooooooooo name, each on its own line, then the *.png, *.gif and *.jpg\n"
    "  names separated by line feeds. Each name is also shown here. Started with a console window of its own\n"
    "  (from the desktop), it waits for a key at the end.\n";

// True when no other program shares this console: the window opened for this tool and closes with it.
bool HasConsoleOfItsOwn() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

std::string ErrorText(DWORD error) {
    char* buffer = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer) {
        text.assign(buffer, length);
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "error " + std::to_string(error);
    }
    return text;
}

// Opens the list file for writing, either truncating it or appending to it. On failure tells the user which
// file and why, and returns no handle.
win::UniqueFile OpenListFile(bool append) {
    win::UniqueFile file(CreateFileA(kListFileName, append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        char fullPath[MAX_PATH * 2] = {};
        if (GetFullPathNameA(kListFileName, sizeof fullPath, fullPath, nullptr) == 0) {
            lstrcpynA(fullPath, kListFileName, sizeof fullPath);
        }
        std::fprintf(stderr, "listimages: cannot %s the list file \"%s\": %s\n", append ? "open" : "create", fullPath,
                     ErrorText(error).c_str());
    }
    return file;
}

bool WriteAll(HANDLE file, const char* data, DWORD size) {
    DWORD written = 0;
    return size == 0 || (WriteFile(file, data, size, &written, nullptr) && written == size);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "/?") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("listimages %s\n", PROJECTOR_VERSION_TEXT);
            return 0;
        }
        std::fprintf(stderr, "listimages: unknown argument %s\n%s", argv[i], kHelp);
        return 2;
    }
    // Without an "image/" folder the list is made from, and written into, the folder the tool started in.
    SetCurrentDirectoryA("image/");

    if (!OpenListFile(false)) {
        return 1;
    }

    struct Group {
        const char* pattern;
        bool ownLineFeed;  // each name ends with a line feed and does not count as an image name
    };
    const Group groups[] = {{"*.ooooooooo", true}, {"*.png", false}, {"*.gif", false}, {"*.jpg", false}};

    int imageNames = 0;
    for (const Group& group : groups) {
        WIN32_FIND_DATAA found;
        const win::UniqueFind search(FindFirstFileA(group.pattern, &found));
        const win::UniqueFile list = OpenListFile(true);
        if (!list) {
            return 1;
        }
        bool writeFailed = false;
        if (search) {
            do {
                const char* name = found.cFileName;
                const DWORD length = static_cast<DWORD>(lstrlenA(name));
                bool ok;
                if (group.ownLineFeed) {
                    ok = WriteAll(list.Get(), name, length) && WriteAll(list.Get(), "\n", 1);
                } else {
                    ok = (imageNames == 0 || WriteAll(list.Get(), "\n", 1)) && WriteAll(list.Get(), name, length);
                    ++imageNames;
                }
                if (!ok && !writeFailed) {
                    writeFailed = true;
                    std::fprintf(stderr, "listimages: cannot write the list file \"%s\": %s\n", kListFileName,
                                 ErrorText(GetLastError()).c_str());
                }
                std::printf("%s\n", name);
            } while (FindNextFileA(search.Get(), &found));
        }
        if (writeFailed) {
            return 1;
        }
    }

    std::fflush(stdout);
    if (HasConsoleOfItsOwn()) {
        std::system("pause");
    }
    return 0;
}
