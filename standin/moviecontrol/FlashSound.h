// The stand-in control's sound: a movie that defines a sound plays a short tone through waveOutWrite, one buffer per
// frame step, so that whatever the host does to the wave data shows in the log.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

class ToneOutput {
public:
    ToneOutput() = default;
    ~ToneOutput();
    ToneOutput(const ToneOutput&) = delete;
    ToneOutput& operator=(const ToneOutput&) = delete;

    // Starts a new stream of at most kBuffers buffers (a load); stops the one before.
    void Start();
    void Stop();
    // Writes the next buffer while the stream has one left; returns the log line ("" when nothing was written).
    std::string WriteNext();

    static constexpr size_t kBuffers = 6;
    static constexpr size_t kBufferBytes = 1102;  // 0.1 s of 8-bit mono at 11025 Hz

private:
    HWAVEOUT device_ = nullptr;
    bool opened_ = false;
    DWORD openError_ = 0;
    size_t written_ = kBuffers;
    std::array<std::vector<uint8_t>, kBuffers> data_;
    std::array<WAVEHDR, kBuffers> headers_{};
};

// The checksum the log shows: the sum of the bytes, 0 for a zeroed buffer.
uint64_t ByteSum(const uint8_t* data, size_t size);

}  // namespace standin
