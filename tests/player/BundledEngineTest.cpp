// The bundled movie engine with the stand-in control's module as its bytes: written, loaded and made into a control
// without registration, found as the control module, and gone again with its file and folder; and the failures
// that leave nothing behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "TestFolder.h"
#include "player/BundledEngine.h"
#include "player/MovieHost.h"
#include "player/PlayerInstallation.h"

namespace {

using player::BundledEngine;
using testing_support::FileExists;
using testing_support::FolderExists;
using testing_support::TestFolder;

struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

std::string EngineBytes() {
    return testing_support::ReadFileBytes(testing_support::BinFolder() + "\\Flash.ocx");
}

TEST(BundledEngine, HostsAControlFromItsOwnFileAndRemovesTheFileAfterwards) {
    ComApartment com;
    TestFolder folder;
    const std::string engineFolder = folder / "engine";
    const std::string enginePath = engineFolder + "\\Flash.ocx";
    HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    {
        HRESULT hr = E_FAIL;
        auto engine = BundledEngine::Start(folder.Path() + "\\", EngineBytes(), &hr);
        ASSERT_TRUE(engine) << std::hex << hr;
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(engine->Path(), enginePath);
        EXPECT_TRUE(FileExists(enginePath));
        ASSERT_NE(engine->Factory(), nullptr);
        // The control module lookup finds the engine, whatever other module of a control's name is loaded.
        EXPECT_EQ(player::FindFlashModule(), engine->Module());
        EXPECT_EQ(player::BundledEngineModule(), engine->Module());
        {
            auto host = player::MovieHost::Create(window, {}, &hr, engine->Factory());
            ASSERT_TRUE(host) << std::hex << hr;
            EXPECT_EQ(host->FlashVersion(), 0x0A0000) << "the version the engine implements";
            EXPECT_NE(host->Windowless(), nullptr);
        }
        EXPECT_NE(GetModuleHandleA(enginePath.c_str()), nullptr);
    }
    EXPECT_EQ(GetModuleHandleA(enginePath.c_str()), nullptr) << "unloaded once its control is gone";
    EXPECT_EQ(player::BundledEngineModule(), nullptr);
    EXPECT_FALSE(FileExists(enginePath));
    EXPECT_FALSE(FolderExists(engineFolder));
    DestroyWindow(window);
}

TEST(BundledEngine, FailuresLeaveNothingBehind) {
    struct Case {
        const char* name;
        std::string bytes;
        bool folderExists;
    } cases[] = {
        {"no module carried", "", true},
        {"bytes that are no module", std::string(4096, 'x'), true},
        {"a temporary folder that is gone", "MZ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const std::string base = c.folderExists ? folder.Path() : folder / "missing";
        HRESULT hr = S_OK;
        EXPECT_EQ(BundledEngine::Start(base, c.bytes, &hr), nullptr);
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        EXPECT_FALSE(FolderExists(base + "\\engine"));
        EXPECT_EQ(player::BundledEngineModule(), nullptr);
    }
}

}  // namespace
