// Fixtures shared by the main window's in-process tests: a one-frame movie, a one-colour bitmap file, a border
// scheme block of six such pictures, and a main form made over a package of them.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TestFolder.h"
#include "forms/Application.h"
#include "package/ItemRouting.h"
#include "package/PackageWriter.h"
#include "package/SettingsRecord.h"
#include "package/Win32PackageFiles.h"
#include "player/MainForm.h"
#include "player/MainWindow.h"
#include "player/Preferences.h"
#include "swf/SwfWriter.h"

namespace window_fixtures {

// The same still movie as in the drag tests, fixed at 200 by 100.
inline std::vector<uint8_t> Movie() {
    swf::MovieWriter movie(200, 100, 12.0, 8);
    movie.SetBackground({0x10, 0x20, 0x30, 255});
    swf::ActionBuilder actions;
    actions.Stop();
    movie.Actions(actions);
    movie.ShowFrame();
    return movie.Build(false);
}

// A bottom-up 24-bit Windows bitmap file of one colour.
inline std::vector<uint8_t> BitmapFile(int width, int height, COLORREF color) {
    // Rows are padded to a multiple of 4 bytes: width 10 gives 30, rounded to 32; width 5 gives
    // 15, rounded to 16.
    const int stride = (width * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(stride * height);
    // 54 bytes of headers, a 14-byte file header followed by a 40-byte info header, with the
    // pixels right after them.
    std::vector<uint8_t> file(54 + imageSize, 0);
    // Writes v little-endian at `at`, the byte order of every field in the file.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
        }
    };
    file[0] = 'B';
    file[1] = 'M';
    // Fields at offsets 2, 10, 14, 18, 22, 26, 28 and 34: file size, pixel offset, info header
    // size, width, height, planes, bits per pixel and image size. The positive height makes the
    // rows bottom-up, and compression at offset 30 stays zero.
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageSize);
    // Every pixel has the same colour, so the row order does not matter. Bytes go blue, green,
    // red, and the padding bytes stay zero.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &file[54 + y * stride + x * 3];
            pixel[0] = GetBValue(color);
            pixel[1] = GetGValue(color);
            pixel[2] = GetRValue(color);
        }
    }
    return file;
}

// A border scheme block: six pictures (background, top corner, bottom corner, top edge, bottom edge, side edge),
// the transparent colour, its tolerance and the shape flag.
inline std::vector<uint8_t> BorderScheme() {
    std::vector<uint8_t> scheme = {0x0F, 0x17, 0xCB, 0xF0};
    // Prefixes each picture with its byte length in four little-endian bytes. The 4 by 3 picture
    // has 12-byte rows, so it is 36 + 54 = 90 bytes and is preceded by 5A 00 00 00.
    auto block = [&](const std::vector<uint8_t>& picture) {
        const uint32_t size = static_cast<uint32_t>(picture.size());
        for (int i = 0; i < 4; ++i) {
            scheme.push_back(static_cast<uint8_t>(size >> (8 * i)));
        }
        scheme.insert(scheme.end(), picture.begin(), picture.end());
    };
    // Pictures follow the order listed above, each with its own size and colour.
    block(BitmapFile(4, 3, RGB(128, 128, 128)));
    block(BitmapFile(10, 8, RGB(255, 0, 0)));
    block(BitmapFile(12, 6, RGB(0, 0, 255)));
    block(BitmapFile(4, 8, RGB(0, 255, 0)));
    block(BitmapFile(5, 6, RGB(255, 255, 0)));
    block(BitmapFile(7, 4, RGB(255, 0, 255)));
    scheme.insert(scheme.end(), {0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    return scheme;
}

// A main form in this process over a package of the record, the movie and, when `scheme` is set, a border scheme;
// the stand-in control logs to `work`. Each test program names its window, application and package.
class MainFormFixture : public ::testing::Test {
protected:
    // Keeps the pointers, not copies, so the three strings must outlive the fixture.
    MainFormFixture(const char* title, const char* applicationId, const char* packageName)
        : title_(title), applicationId_(applicationId), packageName_(packageName) {}

    // Like the drag tests' SetUp, but it also points PROJECTOR_STANDIN_LOG at a file in `work`,
    // which Log reads. Tests set `scheme`, `arguments`, `commandMode` or `record` before calling
    // Start.
    void SetUp() override {
        oldTmp = Variable("TMP");
        oldTemp = Variable("TEMP");
        SetEnvironmentVariableA("TMP", temp.Path().c_str());
        SetEnvironmentVariableA("TEMP", temp.Path().c_str());
        SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", (work / "standin.log").c_str());
        player::InitializeSystemValues();
        app.Initialize();
        record.Set(package::fields::Title, title_);
        record.Set(package::fields::ApplicationId, applicationId_);
        record.Set(package::fields::WorkingFolderMode, 1);
        record.Set(package::fields::Opaque, 1);
        record.Set(package::fields::NoFrame, 1);
        record.Set(package::fields::DefaultMouseInteraction, 1);
        record.Set(package::fields::DefaultDisplayRight, 1);
        // The input preferences are the user's to choose, so the defaults above decide them.
        record.Set(package::fields::MouseInteractionMode, 2);
        record.Set(package::fields::KeyboardInteractionMode, 2);
        record.Set(package::fields::DisplayRightMode, 2);
        record.Set(package::fields::HorizontalPlacement, 2);
        record.Set(package::fields::VerticalPlacement, 2);
        record.Set(package::fields::BackgroundColor, package::kMovieBackgroundColor);
    }
    // TearDown does not destroy the form; only the environment and the queued WM_QUIT messages are
    // undone here.
    void TearDown() override {
        SetEnvironmentVariableA("PROJECTOR_STANDIN_LOG", nullptr);
        SetEnvironmentVariableA("TMP", oldTmp.c_str());
        SetEnvironmentVariableA("TEMP", oldTemp.c_str());
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // Packs the record and the movie, makes the form and shows it.
    void Start() {
        // A third item is added only when a scheme was given. It takes index 2, while the movie
        // and the settings always keep 0 and 1.
        std::vector<package::PackageItem> items(2 + (scheme.empty() ? 0 : 1));
        if (!scheme.empty()) {
            items[2].bytes = scheme;
            items[2].fileName = schemeName;
            items[2].tag = package::kTagFrameScheme;
        }
        const auto movie = Movie();
        items[0].bytes.assign(movie.begin(), movie.end());
        items[0].fileName = "movie.swf";
        items[0].tag = package::kTagMovie;
        items[1].bytes.assign(record.Bytes().begin(), record.Bytes().end());
        items[1].fileName = "projector.ini";
        items[1].tag = package::kTagSettings;
        work.WriteFile("image.bin", "MZ stand-in program image");
        package::SessionOptions session;
        session.name = "RazAriva";
        const std::string packagePath = work / packageName_;
        package::PackageWriter(package::Win32FileSystem::Instance())
            .Write(work / "image.bin", packagePath, session, items);
        player::StartupOptions options;
        options.exePath = packagePath;
        options.packagePath = packagePath;
        // Passed through unchanged, so a test can start the form with its own command line and
        // mode.
        options.arguments = arguments;
        options.commandMode = commandMode;
        form = std::make_unique<player::MainForm>(app, options);
        form->Load();
        // Startup must not have failed before creation is checked.
        ASSERT_FALSE(form->StartupFailed());
        ASSERT_TRUE(form->CreationComplete());
        form->Show();
        app.ProcessMessages();
        // Cached after Show for the tests; both stay valid as long as `form`.
        window = form->Window();
        state = &form->State();
        ASSERT_NE(window, nullptr);
    }
    // Returns an empty string when the form has written no log.
    std::string Log() const {
        return testing_support::FileExists(work / "standin.log") ? testing_support::ReadFileBytes(work / "standin.log")
                                                                 : std::string();
    }

    // The same lookup as in the drag tests: an empty string when the variable is missing or longer
    // than the buffer.
    static std::string Variable(const char* name) {
        char buffer[2048] = {};
        const DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
        return length < sizeof buffer ? std::string(buffer, length) : std::string();
    }

    std::string oldTmp, oldTemp;
    std::vector<uint8_t> scheme;
    std::string schemeName = "frame.bsc";
    std::vector<std::string> arguments;
    bool commandMode = false;
    testing_support::TestFolder temp;
    testing_support::TestFolder work;
    forms::Application app;
    package::SettingsRecord record;
    std::unique_ptr<player::MainForm> form;
    player::MainWindow* window = nullptr;
    player::WindowState* state = nullptr;

private:
    const char* title_;
    const char* applicationId_;
    const char* packageName_;
};

}  // namespace window_fixtures
