// The header of the main movie: its SWF version (the least player version it needs), stage, rate and background.
#pragma once

#include <cstddef>
#include <cstdint>

namespace player {

struct MovieHeader {
    int32_t Version = 0;  // only the low byte counts; 0 when the signature is not recognised
    uint32_t FileLength = 0;
    int32_t StageXMin = 0;
    int32_t StageXMax = 0;
    int32_t StageYMin = 0;
    int32_t StageYMax = 0;
    uint16_t FrameRate = 0;  // 8.8 fixed point
    uint16_t FrameCount = 0;
    uint32_t BackColor = 0;  // 0x00RRGGBB of a leading background-colour tag
};

// Reads the header of a SWF file ("FWS", or "CWS" whose bytes after the eighth are inflated). Never fails
// outward: reading stops silently at the first short or damaged byte, and the fields read so far keep their values.
MovieHeader ReadMovieHeader(const uint8_t* swf, size_t size);

// Whether bytes start as a Flash movie does ("FWS", "CWS" or "ZWS" and a version).
bool IsFlashMovie(const uint8_t* swf, size_t size);

// Frames per second the player drives the movie at: the header's rate from version 3 on, else 12.
float MovieFrameRateOf(const MovieHeader& header);

// Stage size in pixels (twips / 20).
int StageWidth(const MovieHeader& header);
int StageHeight(const MovieHeader& header);

}  // namespace player
