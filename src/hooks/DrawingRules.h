// The rules behind the drawing replacements that keep the movie control's text and hairlines opaque in a 32-bit
// picture: where a line point lands in a bitmap's pixels, how captured text goes into the target, which depth a
// display answers, and the scan of aligned words that finds the stored addresses. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "hooks/ImportScan.h"

namespace hooks {

// The pixel index of point (x, y) in a DIB section's pixels: rows from the bottom when `orientation` is positive
// (bottom-up), from the top otherwise. Nothing for a point outside the bitmap.
std::optional<size_t> LinePixelIndex(int32_t x, int32_t y, int32_t width, int32_t height, int32_t orientation);

// A colour value (red in the lowest byte) as an opaque pixel (blue in the lowest byte, alpha 255).
inline uint32_t OpaquePixelOf(uint32_t color) {
    return 0xFF000000u | ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

// Text drawn into a capture bitmap filled with 0xFFFFFFFF goes into the target: every pixel the text changed is
// copied with alpha 255, the others keep their value, alpha included.
void MergeCapturedText(uint32_t* target, const uint32_t* capture, size_t count);

// The colour depth a display context answers: 32 until the main window exists; with a display mode request of -1
// (back to the saved mode) the depth of the mode the player set; with any other negative request 16; else 32.
int32_t DisplayDepthAnswer(bool mainWindowExists, int32_t fullScreenDisplayMode, int32_t setModeBitsPerPixel);

// Called for each aligned word equal to targets[target]; a match counts whether or not it is then patched.
using WordMatch = std::function<void(uintptr_t at, size_t target)>;

// Reads the aligned words of [request.begin, request.end) that lie wholly in `readable` (pointer-sized values,
// request.width bytes, at every multiple of request.width from begin) and reports each that equals one of the
// targets, until request.limit matches. Returns the number of matches.
size_t ScanAlignedWords(const ScanRequest& request, std::span<const AddressRange> readable, const WordMatch& match);

}  // namespace hooks
