// libFuzzer target: the sound decoders and the mixer. The first byte chooses the DefineSound's format, rate and
// sample layout, the next two a sample count; the rest is the sound's data. Decoded sounds are mixed once with a
// loop, in and out points and an envelope taken from the same bytes. The same data, cut into blocks as long as the
// second byte says, is also a streaming sound of that format, decoded block by block and mixed as it arrives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sound/Mixer.h"
#include "engine/sound/SoundDecoder.h"

namespace {

void Stream(const uint8_t* data, size_t size) {
    swf::StreamHead head;
    head.format = static_cast<uint8_t>((data[0] >> 4) % 4);
    head.rateIndex = (data[0] >> 2) & 3;
    head.is16Bit = data[0] & 2;
    head.stereo = data[0] & 1;
    engine::sound::StreamDecoder decoder(head);
    engine::sound::Mixer mixer;
    const size_t block = 1 + data[1];
    std::vector<int16_t> out(2 * 512);
    for (size_t at = 3; at < size; at += block) {
        const size_t n = std::min(block, size - at);
        mixer.FeedStream(1, decoder.Decode({data + at, n}));
        mixer.Mix(out.data(), 512);
        if (data[2] & 4 && at % 7 == 0) {
            decoder.Restart();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    Stream(data, size);
    swf::SoundDefinition sound;
    sound.id = 1;
    sound.format = static_cast<uint8_t>((data[0] >> 4) % 4);
    sound.rateIndex = (data[0] >> 2) & 3;
    sound.is16Bit = data[0] & 2;
    sound.stereo = data[0] & 1;
    sound.sampleCount = static_cast<uint32_t>(data[1] | (data[2] << 8)) * 16;
    sound.data.assign(data + 3, data + size);
    engine::sound::Pcm pcm;
    std::string error;
    if (!engine::sound::Decode(sound, pcm, error)) {
        return 0;
    }
    engine::sound::Mixer mixer;
    mixer.AddSound(1, pcm);
    swf::SoundInfo info;
    info.loops = 1 + data[1] % 3;
    info.hasInPoint = data[2] & 1;
    info.inPoint = data[1];
    info.hasOutPoint = data[2] & 2;
    info.outPoint = static_cast<uint32_t>(data[2]) * 64;
    info.envelope = {{0, 32768, 0}, {static_cast<uint32_t>(data[0]) * 8, 0, 32768}};
    mixer.Start(1, info, 1);
    mixer.SetTransform(1, {data[1], 100, data[2], 50, 100});
    std::vector<int16_t> out(2 * 2048);
    for (int i = 0; i < 4 && mixer.ChannelCount() > 0; ++i) {
        mixer.Mix(out.data(), 2048);
    }
    return 0;
}
