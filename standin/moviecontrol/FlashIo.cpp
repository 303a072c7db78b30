// Loading: the movie from a stream (load header plus SWF), movie files, and variable files or URLs. Files are
// looked up with FindFirstFileA, then read through CreateFileA (variable files) or CreateFileW (movie files),
// GetFileSize, ReadFile and CloseHandle, and URLs through CreateURLMoniker, all imported normally, so that the player's
// patches of this module's imports see every access. The shell utility library (path helpers) and the URL library are
// imported too, so both are loaded, as the player's patches expect.
#include <shlwapi.h>
#include <urlmon.h>
#include <windows.h>

#include <algorithm>
#include <cctype>

#include "FlashControl.h"
#include "StandinGuids.h"
#include "StandinLog.h"
#include "player/StartupTrace.h"
#include "swf/SwfMovie.h"

namespace standin {

namespace {

// The first four header bytes, read little-endian, must equal this value before the length field
// that follows is trusted.
constexpr uint32_t kLoadMagic = 0x55665566;  // "fUfU"
// This caps what ReadLocation returns. A file larger than this is refused outright, and a URL
// stream stops before the first chunk that would pass it.
constexpr size_t kMaxTextBytes = 16u * 1024 * 1024;

// Reads exactly n bytes unless the stream ends first; returns how many arrived.
HRESULT ReadFully(IStream* stream, uint8_t* out, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        // Each request is capped at 1 MiB so the count fits the ULONG that IStream::Read takes,
        // even when n is larger.
        ULONG chunk = static_cast<ULONG>(std::min<size_t>(n - got, 1u << 20));
        ULONG read = 0;
        HRESULT hr = stream->Read(out + got, chunk, &read);
        if (FAILED(hr)) {
            return hr;
        }
        // A zero-byte read counts as end of stream. Without this check, a stream at its end would
        // loop forever.
        if (read == 0) {
            break;
        }
        got += read;
    }
    // A short read still returns S_OK and only a failing Read passes its HRESULT on, so callers
    // must compare got with n themselves.
    return S_OK;
}

bool HasUrlScheme(const std::string& s) {
    size_t colon = s.find(':');
    // At least two characters must come before the first colon, so a one-letter drive such as
    // "C:\x" counts as a path.
    if (colon == std::string::npos || colon < 2) {
        return false;  // "C:" is a drive
    }
    // Every character before the colon must be a letter, '+' or '.'. So "ab1:x" or "my-scheme:x"
    // is not a URL and goes on to ResolvePath.
    return std::all_of(s.begin(), s.begin() + static_cast<ptrdiff_t>(colon),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '+' || c == '.'; });
}

// Compares case-insensitively over the prefix's length only; a string shorter than the prefix
// never matches.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (s.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Returns 0 to 15 for a hex digit in either case and -1 for anything else. ResolvePath relies on
// the -1 to keep a '%' that starts no escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

}  // namespace

STDMETHODIMP FlashControl::GetClassID(CLSID* clsid) {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = kClsidShockwaveFlash;
    return S_OK;
}

// IsDirty always reports clean, and Save and GetSizeMax return E_NOTIMPL, so these methods never
// write the control's state.
STDMETHODIMP FlashControl::IsDirty() {
    return S_FALSE;
}

STDMETHODIMP FlashControl::Save(LPSTREAM, WINBOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::GetSizeMax(ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

STDMETHODIMP FlashControl::InitNew() {
    return S_OK;
}

STDMETHODIMP FlashControl::Load(LPSTREAM stream) {
    try {
        // Any exception LoadStream does not catch itself, such as a failed resize of the buffer,
        // becomes E_OUTOFMEMORY, so none leaves the COM method.
        return LoadStream(stream);
    } catch (...) {
        LogLine("load -> error " + HexResult(E_OUTOFMEMORY));
        return E_OUTOFMEMORY;
    }
}

HRESULT FlashControl::LoadStream(IStream* stream) {
    if (!stream) {
        LogLine("load -> error " + HexResult(E_POINTER));
        return E_POINTER;
    }
    uint8_t header[8];
    size_t got = 0;
    HRESULT hr = ReadFully(stream, header, sizeof header, got);
    // A stream shorter than the 8-byte header gives E_INVALIDARG, unless the read itself failed,
    // in which case its own HRESULT is returned.
    if (FAILED(hr) || got < sizeof header) {
        hr = FAILED(hr) ? hr : E_INVALIDARG;
        LogLine("load -> error " + HexResult(hr) + " (no load header)");
        return hr;
    }
    // Byte 3 is widened before the 24-bit shift so it cannot land in the sign bit of an int; the
    // lower three bytes fit an int as promoted.
    uint32_t magic = header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<uint32_t>(header[3]) << 24);
    uint32_t length = header[4] | (header[5] << 8) | (header[6] << 16) | (static_cast<uint32_t>(header[7]) << 24);
    if (magic != kLoadMagic) {
        LogLine("load -> error " + HexResult(E_INVALIDARG) + " (wrong load header)");
        return E_INVALIDARG;
    }
    // Under 8 bytes there is no room for a SWF header. The upper bound is the parser's limit, and
    // both are checked before any buffer grows.
    if (length < 8 || length > swf::kMaxMovieBytes) {
        LogLine("load -> error " + HexResult(E_INVALIDARG) + " (implausible length " + std::to_string(length) + ")");
        return E_INVALIDARG;
    }
    // Grows as the data arrives, so a length field larger than the stream claims no memory it does not fill.
    std::vector<uint8_t> swfBytes;
    while (swfBytes.size() < length) {
        size_t old = swfBytes.size();
        // Each step asks for as much again as has arrived, at least 64 KiB. For a length of 200
        // KiB the requests are 64, 64, then 72 KiB (128 already read, capped by the 72 left).
        size_t want = std::min<size_t>(length - old, std::max<size_t>(old, 64 * 1024));
        swfBytes.resize(old + want);
        hr = ReadFully(stream, swfBytes.data() + old, want, got);
        // The buffer shrinks back to what actually arrived, so its size always equals the bytes
        // read and a short read leaves no zeroed tail.
        swfBytes.resize(old + got);
        if (FAILED(hr) || got < want) {
            break;
        }
    }
    // A stream that ends early without failing gives STG_E_READFAULT, and the partial data is
    // dropped.
    if (FAILED(hr) || swfBytes.size() < length) {
        hr = FAILED(hr) ? hr : STG_E_READFAULT;
        LogLine("load -> error " + HexResult(hr) + " (" + std::to_string(swfBytes.size()) + " of " +
                std::to_string(length) + " bytes)");
        return hr;
    }
    return LoadMovieBytes(std::move(swfBytes), "stream");
}

// The movie is parsed before movie_ is replaced, so a movie that fails to parse leaves the
// previous movie, player and timer untouched.
HRESULT FlashControl::LoadMovieBytes(std::vector<uint8_t> swfBytes, const char* origin) {
    std::shared_ptr<swf::Movie> movie;
    try {
        movie = std::make_shared<swf::Movie>(swf::ParseMovie(swfBytes));
        player::StartupMark("control: movie parsed");
    } catch (const swf::FormatError& e) {
        LogLine(std::string("load ") + origin + " " + std::to_string(swfBytes.size()) + " bytes -> error " +
                HexResult(E_FAIL) + " (" + e.what() + ")");
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        LogLine(std::string("load ") + origin + " -> error " + HexResult(E_OUTOFMEMORY));
        return E_OUTOFMEMORY;
    } catch (...) {
        LogLine(std::string("load ") + origin + " -> error " + HexResult(E_FAIL));
        return E_FAIL;
    }
    movie_ = movie;
    player_.Load(movie);
    player::StartupMark("control: movie started");
    // The wave device is opened only when the movie defines a sound character, and closed
    // otherwise, so a silent movie loaded after one with sound calls Close.
    const bool hasSound = std::any_of(movie->characters.begin(), movie->characters.end(),
                                      [](const auto& entry) { return entry.second == swf::CharacterKind::kSound; });
    if (hasSound) {
        wave_.Open(auxWindow_);
    } else {
        wave_.Close();
    }
    viewSet_ = false;
    ResetView();
    // The stage's natural size in HIMETRIC, for hosts that ask for the extent.
    extent_.cx = MulDiv((movie->stage.xMax - movie->stage.xMin) / 20, 2540, 96);
    // Stage bounds are in twips, 20 per pixel, converted at 96 pixels and 2540 HIMETRIC per inch.
    // A 550-pixel-wide stage (11000 twips) gives MulDiv(550, 2540, 96) = 14552, and a
    // 400-pixel-tall one gives 10583.
    extent_.cy = MulDiv((movie->stage.yMax - movie->stage.yMin) / 20, 2540, 96);
    // A frame rate of zero or less falls back to 12 frames a second.
    double rate = movie->frameRate > 0 ? movie->frameRate : 12.0;
    // The frame time is rounded to whole milliseconds, at least 1: 12 fps gives 83.3 + 0.5,
    // truncated to 83 ms; 24 fps gives 42 ms.
    UINT period = static_cast<UINT>(std::max(1.0, 1000.0 / rate + 0.5));
    // SetTimer with an id already used on the same window replaces that timer, so reloading does
    // not stack frame timers.
    SetTimer(auxWindow_, kFrameTimerId, period, nullptr);
    // The start is posted, not handled here, so it runs from the window's message loop after this
    // load has returned.
    PostMessageW(auxWindow_, StartMessage(), 0, 0);
    LogLine(std::string("load ") + origin + " " + std::to_string(swfBytes.size()) + " bytes -> ok version " +
            std::to_string(movie->version) + " frames " + std::to_string(movie->frames.size()) + " rate " +
            swf::FormatNumber(rate));
    // Progress 100 and then ready state 4 (complete) go to the host before the control asks to be
    // redrawn.
    FireNumberEvent(kDispidOnProgress, 100);
    FireNumberEvent(kDispidOnReadyStateChange, 4);
    Invalidate();
    return S_OK;
}

std::string FlashControl::ResolvePath(const std::string& location) {
    std::string path = location;
    if (StartsWithNoCase(path, "file:")) {
        std::string rest = path.substr(5);
        size_t slashes = 0;
        while (slashes < rest.size() && (rest[slashes] == '/' || rest[slashes] == '\\')) {
            ++slashes;
        }
        std::string tail = rest.substr(slashes);
        if (tail.size() >= 2 && tail[1] == ':') {
            path = tail;  // file:///C:/x
        } else if (slashes == 2) {
            path = "\\\\" + tail;  // file://host/share
        } else {
            path = (slashes ? "\\" : "") + tail;
        }
        // Escapes that stand for a byte are decoded; a "%" that is no escape (as in "local%") stays.
        std::string decoded;
        for (size_t i = 0; i < path.size(); ++i) {
            // An escape needs two hex digits after the '%'. Decoding runs before slashes are
            // turned into backslashes, so "%2F" ends up as a backslash too.
            if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
                decoded.push_back(static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2])));
                i += 2;
            } else {
                decoded.push_back(path[i]);
            }
        }
        path = decoded;
    }
    std::replace(path.begin(), path.end(), '/', '\\');
    if (!path.empty() && PathIsRelativeA(path.c_str())) {
        // Relative names are relative to the host program's file, as the module file name reports it.
        char host[MAX_PATH];
        // A module name that fills MAX_PATH is not used. The path then stays relative and is
        // opened against the current directory.
        DWORD n = GetModuleFileNameA(nullptr, host, MAX_PATH);
        if (n > 0 && n < MAX_PATH && PathRemoveFileSpecA(host)) {
            path = std::string(host) + "\\" + path;
        }
    }
    return path;
}

std::optional<std::vector<uint8_t>> FlashControl::ReadLocation(const std::string& location, const char* kind) {
    // Any scheme other than file: is fetched through a URL moniker. Drive paths, plain names and
    // file: URLs are read from disk through ResolvePath.
    if (HasUrlScheme(location) && !StartsWithNoCase(location, "file:")) {
        // The byte-by-byte widening is only a fallback; when the ANSI code page conversion reports
        // a length, its result replaces it.
        std::wstring wide(location.begin(), location.end());
        int n = MultiByteToWideChar(CP_ACP, 0, location.c_str(), static_cast<int>(location.size()), nullptr, 0);
        if (n > 0) {
            wide.resize(static_cast<size_t>(n));
            MultiByteToWideChar(CP_ACP, 0, location.c_str(), static_cast<int>(location.size()), wide.data(), n);
        }
        win::ComPtr<IMoniker> moniker;
        HRESULT hr = CreateURLMoniker(nullptr, wide.c_str(), moniker.Put());
        win::ComPtr<IBindCtx> ctx;
        win::ComPtr<IStream> stream;
        if (SUCCEEDED(hr)) {
            hr = CreateBindCtx(0, ctx.Put());
        }
        if (SUCCEEDED(hr)) {
            hr = moniker->BindToStorage(ctx.Get(), nullptr, IID_IStream, stream.PutVoid());
        }
        std::vector<uint8_t> data;
        if (SUCCEEDED(hr) && stream) {
            uint8_t buf[16384];
            for (;;) {
                ULONG read = 0;
                HRESULT rh = stream->Read(buf, sizeof buf, &read);
                // Reading stops at end of stream, on a read error, or before a chunk that would
                // pass kMaxTextBytes. Whatever was gathered is still returned as a success.
                if (FAILED(rh) || read == 0 || data.size() + read > kMaxTextBytes) {
                    break;
                }
                data.insert(data.end(), buf, buf + read);
            }
        }
        if (FAILED(hr) || !stream) {
            LogLine(std::string("url ") + kind + " " + Quoted(location) + " -> error " +
                    HexResult(FAILED(hr) ? hr : E_FAIL));
            return std::nullopt;
        }
        LogLine(std::string("url ") + kind + " " + Quoted(location) + " -> " + std::to_string(data.size()) + " bytes");
        return data;
    }
    std::string path = ResolvePath(location);
    // Like the real control, a file is looked up before it is opened; the open decides.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    // Movie files are opened through the wide-character call, after converting the ANSI path;
    // variable files are opened through the ANSI call.
    if (std::string(kind) == "movie") {
        const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
        std::wstring wide(length > 0 ? length : 1, L'\0');
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
        file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        LogLine(std::string("file ") + kind + " " + Quoted(path) + " -> error " + std::to_string(GetLastError()));
        return std::nullopt;
    }
    DWORD size = GetFileSize(file, nullptr);
    std::vector<uint8_t> data;
    // An unreadable size or one above kMaxTextBytes rejects the file before any buffer is
    // allocated; the handle is still closed below.
    bool ok = size != INVALID_FILE_SIZE && size <= kMaxTextBytes;
    if (ok) {
        data.resize(size);
        DWORD total = 0;
        while (total < size) {
            DWORD read = 0;
            // A failed or zero-byte read ends the loop early and the vector is cut to what
            // arrived, so a file that shrinks while being read still succeeds with fewer bytes.
            if (!ReadFile(file, data.data() + total, size - total, &read, nullptr) || read == 0) {
                break;
            }
            total += read;
        }
        data.resize(total);
    }
    CloseHandle(file);
    if (!ok) {
        LogLine(std::string("file ") + kind + " " + Quoted(path) + " -> error size " + std::to_string(size));
        return std::nullopt;
    }
    LogLine(std::string("file ") + kind + " " + Quoted(path) + " -> " + std::to_string(data.size()) + " bytes");
    return data;
}

}  // namespace standin
