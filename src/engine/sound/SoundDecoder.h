// Decoding of a movie's event sounds (DefineSound) to 16-bit PCM: uncompressed 8- and 16-bit samples, the movie
// format's ADPCM and MP3.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "swf/SwfMovie.h"

namespace engine::sound {

// Decoded samples: interleaved when stereo.
struct Pcm {
    uint32_t rate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// The sample rate a DefineSound's rate field names (5512, 11025, 22050 or 44100).
uint32_t RateOfIndex(uint8_t rateIndex);

// Uncompressed samples, little-endian when 16-bit, unsigned when 8-bit. A trailing partial frame is dropped;
// `frameLimit` (when non-zero) caps the frames decoded.
Pcm DecodeUncompressed(std::span<const uint8_t> data, bool is16Bit, bool stereo, uint32_t frameLimit);

// ADPCM: a 2-bit code size (2 to 5 bits) then packets of 4096 frames, each starting with a 16-bit sample and a 6-bit
// step index per channel. Stops where the bits run out or after `frameLimit` frames (when non-zero).
Pcm DecodeAdpcm(std::span<const uint8_t> data, bool stereo, uint32_t frameLimit);

// MP3 frames (without the DefineSound's leading seek count). Returns false and says why on a stream that yields
// no samples; `frameLimit` (when non-zero) caps the frames decoded.
bool DecodeMp3(std::span<const uint8_t> data, uint32_t frameLimit, Pcm& out, std::string& error);

// A DefineSound's samples, whatever its format; false with a reason for a format this player cannot decode or a
// sound whose data is damaged.
bool Decode(const swf::SoundDefinition& sound, Pcm& out, std::string& error);

// A timeline's streaming sound, decoded block by block as its frames play. The MP3 decoder keeps its state from
// one block to the next, so that frames split across blocks decode whole; after a jump, Restart forgets it.
class StreamDecoder {
public:
    explicit StreamDecoder(const swf::StreamHead& head);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // The samples of one SoundStreamBlock: uncompressed samples, an ADPCM stream of its own, or MP3 frames after
    // the block's sample count and seek samples. Empty for a damaged block or a format that is not decoded.
    Pcm Decode(std::span<const uint8_t> block);
    void Restart();

private:
    struct Mp3;
    swf::StreamHead head_;
    std::unique_ptr<Mp3> mp3_;
};

}  // namespace engine::sound
