// The stand-in control's sound output: the engine's mixed 44.1 kHz stereo blocks go to the wave device through
// waveOutWrite, double-buffered and refilled when the device hands a buffer back to the control's window. Without
// a wave device the movie plays silently, yet each frame's block still goes to waveOutWrite (which refuses it), so
// that what the host does to wave data shows in the log.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::sound {
class Mixer;
}

namespace standin {

class WaveOutput {
public:
    WaveOutput() = default;
    ~WaveOutput();
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // Opens the device for a movie with sounds; buffers it is done with come back as MM_WOM_DONE to `window`.
    void Open(HWND window);
    void Close();
    bool HasDevice() const { return opened_; }

    // Gives every buffer the device is not playing the next block while anything plays; one log line per write.
    void Feed(engine::sound::Mixer& mixer, std::vector<std::string>& log);
    // Without a device: one frame's worth of samples per frame step, to a waveOutWrite that refuses it.
    void FeedFrame(engine::sound::Mixer& mixer, double frameRate, std::vector<std::string>& log);

    static constexpr size_t kBuffers = 2;
    static constexpr size_t kBlockFrames = 4096;  // about 93 ms at 44.1 kHz

private:
    std::string Write(WAVEHDR& header, size_t bytes);

    HWAVEOUT device_ = nullptr;
    bool opened_ = false;
    bool wanted_ = false;  // a movie with sounds is loaded
    DWORD openError_ = 0;
    std::array<std::vector<int16_t>, kBuffers> data_;
    std::array<WAVEHDR, kBuffers> headers_{};
    std::array<bool, kBuffers> queued_{};
    std::vector<int16_t> frameBlock_;
    WAVEHDR frameHeader_{};
};

// The checksum the log shows: the sum of the bytes, 0 for a zeroed buffer.
uint64_t ByteSum(const uint8_t* data, size_t size);

}  // namespace standin
