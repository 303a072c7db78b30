// The tone the stand-in plays for a movie with sound.
#include "FlashSound.h"

#include <cmath>

namespace standin {

uint64_t ByteSum(const uint8_t* data, size_t size) {
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += data[i];
    }
    return sum;
}

ToneOutput::~ToneOutput() {
    Stop();
}

void ToneOutput::Start() {
    Stop();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 11025;
    format.wBitsPerSample = 8;
    format.nBlockAlign = 1;
    format.nAvgBytesPerSec = 11025;
    openError_ = waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    opened_ = openError_ == MMSYSERR_NOERROR;
    if (!opened_) {
        device_ = nullptr;
    }
    written_ = 0;
}

void ToneOutput::Stop() {
    if (opened_) {
        waveOutReset(device_);
        for (size_t i = 0; i < written_ && i < kBuffers; ++i) {
            waveOutUnprepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
        }
        waveOutClose(device_);
    }
    opened_ = false;
    device_ = nullptr;
    written_ = kBuffers;
}

std::string ToneOutput::WriteNext() {
    if (written_ >= kBuffers) {
        return "";
    }
    const size_t index = written_++;
    std::vector<uint8_t>& data = data_[index];
    data.resize(kBufferBytes);
    // A 441 Hz square wave around the 8-bit silence level 128.
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = ((i / 12) % 2) ? 160 : 96;
    }
    WAVEHDR& header = headers_[index];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(data.data());
    header.dwBufferLength = DWORD(data.size());
    if (opened_) {
        waveOutPrepareHeader(device_, &header, sizeof(WAVEHDR));
    }
    // Without a wave device the buffer still goes to waveOutWrite, which refuses the missing device; what the host
    // does to the data before that call is what the log shows.
    const MMRESULT result = waveOutWrite(device_, &header, sizeof(WAVEHDR));
    std::string line = "sound write " + std::to_string(data.size()) + " bytes sum " +
                       std::to_string(ByteSum(data.data(), data.size())) + " -> " + std::to_string(result);
    if (!opened_) {
        line += " (no device: open error " + std::to_string(openError_) + ")";
    }
    return line;
}

}  // namespace standin
