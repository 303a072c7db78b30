// The wave device behind the engine's mixer.
#include "FlashSound.h"

#include "engine/sound/Mixer.h"

namespace standin {

// A plain unsigned sum: bytes {1, 2, 255} give 258, and a size of zero gives 0.
uint64_t ByteSum(const uint8_t* data, size_t size) {
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += data[i];
    }
    return sum;
}

WaveOutput::~WaveOutput() {
    Close();
}

void WaveOutput::Open(HWND window) {
    // Any earlier device is closed first; wanted_ is set even if opening then fails, which is what
    // lets FeedFrame write without a device.
    Close();
    wanted_ = true;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = engine::sound::Mixer::kRate;
    format.wBitsPerSample = 16;
    // Stereo 16-bit samples make a block of 2 channels times 2 bytes, 4 bytes, and the byte rate
    // is the sample rate times 4.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = engine::sound::Mixer::kRate * 4;
    openError_ = waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(window), 0, CALLBACK_WINDOW);
    opened_ = openError_ == MMSYSERR_NOERROR;
    // On failure openError_ stays for the log lines and no buffers are prepared.
    if (!opened_) {
        device_ = nullptr;
        return;
    }
    for (size_t i = 0; i < kBuffers; ++i) {
        // Each buffer holds kBlockFrames stereo frames: 4096 times 2 is 8192 samples, 16384 bytes.
        data_[i].assign(kBlockFrames * 2, 0);
        headers_[i] = WAVEHDR{};
        headers_[i].lpData = reinterpret_cast<LPSTR>(data_[i].data());
        headers_[i].dwBufferLength = DWORD(data_[i].size() * sizeof(int16_t));
        waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
        queued_[i] = false;
    }
}

void WaveOutput::Close() {
    if (opened_) {
        // Reset hands back every queued buffer so the headers can be unprepared before the device
        // closes.
        waveOutReset(device_);
        for (WAVEHDR& header : headers_) {
            waveOutUnprepareHeader(device_, &header, sizeof(WAVEHDR));
        }
        waveOutClose(device_);
    }
    opened_ = false;
    wanted_ = false;
    device_ = nullptr;
    queued_.fill(false);
}

std::string WaveOutput::Write(WAVEHDR& header, size_t bytes) {
    const MMRESULT result = waveOutWrite(device_, &header, sizeof(WAVEHDR));
    std::string line = "sound write " + std::to_string(bytes) + " bytes sum " +
                       std::to_string(ByteSum(reinterpret_cast<const uint8_t*>(header.lpData), bytes)) + " -> " +
                       std::to_string(result);
    if (!opened_) {
        line += " (no device: open error " + std::to_string(openError_) + ")";
    }
    return line;
}

void WaveOutput::Feed(engine::sound::Mixer& mixer, std::vector<std::string>& log) {
    if (!opened_) {
        return;
    }
    for (size_t i = 0; i < kBuffers; ++i) {
        // A queued buffer is free again once the device has set WHDR_DONE, found by polling here
        // on every call.
        if (queued_[i] && (headers_[i].dwFlags & WHDR_DONE)) {
            queued_[i] = false;
        }
        // Nothing is mixed while no channel plays, so queued buffers just drain.
        if (queued_[i] || mixer.ChannelCount() == 0) {
            continue;
        }
        mixer.Mix(data_[i].data(), kBlockFrames);
        // The stale DONE flag is cleared before the rewrite so the buffer is not taken as free on
        // the next pass.
        headers_[i].dwFlags &= ~DWORD(WHDR_DONE);
        queued_[i] = true;
        log.push_back(Write(headers_[i], data_[i].size() * sizeof(int16_t)));
    }
}

void WaveOutput::FeedFrame(engine::sound::Mixer& mixer, double frameRate, std::vector<std::string>& log) {
    if (opened_ || !wanted_ || mixer.ChannelCount() == 0) {
        return;
    }
    // A zero or negative frame rate falls back to 12; at a rate of 44100 that gives 3675 frames,
    // 7350 samples.
    const size_t frames = size_t(engine::sound::Mixer::kRate / (frameRate > 0 ? frameRate : 12.0));
    frameBlock_.assign(frames * 2, 0);
    mixer.Mix(frameBlock_.data(), frames);
    frameHeader_ = WAVEHDR{};
    frameHeader_.lpData = reinterpret_cast<LPSTR>(frameBlock_.data());
    frameHeader_.dwBufferLength = DWORD(frameBlock_.size() * sizeof(int16_t));
    log.push_back(Write(frameHeader_, frameBlock_.size() * sizeof(int16_t)));
}

}  // namespace standin
