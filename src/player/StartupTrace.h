// Timestamps of the start-up steps, for profiling the way to the first painted frame. Off unless the environment
// variable PROJECTOR_STARTUP_TRACE names a file: each mark then appends one line "<microseconds> <cpu> <step>" to
// it, the microseconds on the performance counter's clock, which all processes of the machine share, and <cpu> the
// process's processor time (user and kernel) so far, in microseconds, which waiting for a busy machine's cores does
// not stretch. The player and the movie control module built here both mark their steps into the same file.
#pragma once

namespace player {

void StartupMark(const char* step) noexcept;

}  // namespace player
