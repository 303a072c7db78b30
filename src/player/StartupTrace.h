// Timestamps of the start-up steps, for profiling the way to the first painted frame. Off unless the environment
// variable PROJECTOR_STARTUP_TRACE names a file: each mark then appends one line "<microseconds> <step>" to it,
// the microseconds on the performance counter's clock, which all processes of the machine share.
#pragma once

namespace player {

void StartupMark(const char* step) noexcept;

}  // namespace player
