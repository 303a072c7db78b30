// Class, interface and event identifiers of the movie control the player hosts.
#pragma once

#include <windows.h>

namespace standin {

// {D27CDB6E-AE6D-11CF-96B8-444553540000}
constexpr CLSID kClsidShockwaveFlash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6C-AE6D-11CF-96B8-444553540000}: the default (dual) interface.
constexpr IID kIidShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// {D27CDB6D-AE6D-11CF-96B8-444553540000}: the event dispatch interface.
constexpr IID kDiidShockwaveFlashEvents = {0xD27CDB6D,
                                           0xAE6D,
                                           0x11CF,
                                           {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

constexpr wchar_t kClsidText[] = L"{D27CDB6E-AE6D-11CF-96B8-444553540000}";
constexpr wchar_t kProgId[] = L"ShockwaveFlash.ShockwaveFlash";
constexpr wchar_t kProgIdVersioned[] = L"ShockwaveFlash.ShockwaveFlash.10";

// Event dispatch identifiers.
constexpr DISPID kDispidOnReadyStateChange = -609;
constexpr DISPID kDispidOnProgress = 0x7A6;
constexpr DISPID kDispidFsCommand = 150;

}  // namespace standin
