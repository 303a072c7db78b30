// The engine's sound mixer: channels of decoded sounds started by the timeline and by Sound objects, mixed on
// demand into 44.1 kHz 16-bit stereo blocks for whatever plays them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/sound/SoundDecoder.h"
#include "swf/SwfMovie.h"

namespace engine::sound {

// Volume in percent and the share in percent of each input channel in each output channel (ll: left to left, lr:
// left to right, ...), as Sound objects set them.
struct Transform {
    int32_t volume = 100;
    int32_t ll = 100, lr = 0, rl = 0, rr = 100;
};

class Mixer {
public:
    static constexpr uint32_t kRate = 44100;
    // Sounds of this owner take only the global transform; any other owner's transform applies first.
    static constexpr uint64_t kGlobalOwner = 0;

    // Keeps a decoded sound under its character id (an empty one marks a sound that cannot play).
    void AddSound(uint16_t id, Pcm pcm);
    bool HasSound(uint16_t id) const { return sounds_.count(id) != 0; }

    // Starts (or, with sync stop, stops) a sound; a sound not added, or empty, does nothing.
    void Start(uint16_t id, const swf::SoundInfo& info, uint64_t owner);
    void Stop(uint16_t id);
    void StopOwner(uint64_t owner);
    void StopAll() {
        channels_.clear();
        streams_.clear();
    }
    void SetTransform(uint64_t owner, const Transform& transform);

    // Streaming sound: a timeline hands over its samples frame by frame and they play one after another for that
    // owner (its clip). Samples in another rate or channel count than those waiting start the stream afresh; more
    // than a few seconds waiting drops the oldest. StopOwner and StopAll stop streams too.
    void FeedStream(uint64_t owner, const Pcm& samples);
    void StopStream(uint64_t owner);
    bool Streaming(uint64_t owner) const { return streams_.count(owner) != 0; }
    // Frames of a stream not yet mixed, at its own rate.
    size_t StreamWaiting(uint64_t owner) const;

    // Channels still playing, streams counted while their timeline plays.
    size_t ChannelCount() const { return channels_.size() + streams_.size(); }
    bool Playing(uint16_t id) const;

    // Writes `frames` stereo frames (left, right) of everything playing and moves the channels on; channels that
    // end are dropped. Silence when nothing plays.
    void Mix(int16_t* out, size_t frames);

private:
    struct Channel {
        uint16_t id = 0;
        const Pcm* pcm = nullptr;
        swf::SoundInfo info;
        uint64_t owner = 0;
        uint64_t start44 = 0, end44 = 0;  // the part played, in 44.1 kHz samples
        uint64_t pos44 = 0;
        uint32_t loopsLeft = 1;
    };
    // Envelope level (0 to 32768) of each side at a position.
    static void Envelope(const swf::SoundInfo& info, uint64_t pos44, float& left, float& right);
    const Transform* TransformOf(uint64_t owner) const;
    struct Stream {
        uint32_t rate = 0;
        int channels = 1;
        std::vector<int16_t> samples;  // interleaved; the first `dropped` frames of the stream are gone
        uint64_t dropped = 0;
        uint64_t pos44 = 0;       // 44.1 kHz samples played since the stream began
        uint64_t Played() const;  // frames of the stream played
    };

    std::map<uint16_t, std::unique_ptr<Pcm>> sounds_;
    std::vector<Channel> channels_;
    std::map<uint64_t, Stream> streams_;
    std::map<uint64_t, Transform> transforms_;
    std::vector<float> scratch_;
};

// Length of a sound in 44.1 kHz samples; 5512 Hz stands for the format's 5512.5 Hz.
uint64_t LengthAt44(const Pcm& pcm);

}  // namespace engine::sound
