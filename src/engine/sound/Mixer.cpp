// Mixing of the playing channels: nearest-sample rate conversion to 44.1 kHz, SOUNDINFO parts, loops and
// envelopes, then the owner's and the global transform.
#include "engine/sound/Mixer.h"

#include <algorithm>
#include <cmath>

namespace engine::sound {

namespace {

// The rate in half hertz, so that 5512 stands for 5512.5 Hz and the 44.1 kHz ratios stay whole.
uint64_t HalfRate(uint32_t rate) {
    // 22050 Hz gives 44100, and 88200 (2 * kRate) divided by that is 2, so two mixer samples step
    // one source frame; 5512 gives 11025, a ratio of 8.
    return rate == 5512 ? 11025 : uint64_t{rate} * 2;
}

// Each output side takes its own percent of the same side plus the cross share of the other, then
// the volume percent scales both. For example, ll 100, rl 0 and volume 50 halve the left side.
void Apply(const Transform& t, float& left, float& right) {
    const float v = static_cast<float>(t.volume) / 100.0f;
    const float l = (left * static_cast<float>(t.ll) + right * static_cast<float>(t.rl)) / 100.0f;
    const float r = (right * static_cast<float>(t.rr) + left * static_cast<float>(t.lr)) / 100.0f;
    left = l * v;
    right = r * v;
}

}  // namespace

uint64_t LengthAt44(const Pcm& pcm) {
    const uint64_t half = HalfRate(pcm.rate);
    // Computes frames * 88200 / half rate, rounded up. 1000 frames at 22050 Hz give 2000, and at
    // 5512 they give 8000. A rate of 0 yields 0 rather than dividing by zero.
    return half == 0 ? 0 : (uint64_t{pcm.Frames()} * 2 * Mixer::kRate + half - 1) / half;
}

void Mixer::AddSound(uint16_t id, Pcm pcm) {
    // A sound with an unplayable layout is still stored, but emptied, so HasSound reports it while
    // Start ignores it.
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.rate == 0) {
        pcm.samples.clear();
    }
    auto& slot = sounds_[id];
    // The first sound added under an id stays; later ones for the same id are dropped.
    if (!slot) {
        slot = std::make_unique<Pcm>(std::move(pcm));
    }
}

bool Mixer::Playing(uint16_t id) const {
    return std::any_of(channels_.begin(), channels_.end(), [id](const Channel& c) { return c.id == id; });
}

void Mixer::Start(uint16_t id, const swf::SoundInfo& info, uint64_t owner) {
    if (info.syncStop) {
        Stop(id);
        return;
    }
    auto it = sounds_.find(id);
    // syncNoMultiple refuses a second channel for an id that is already playing.
    if (it == sounds_.end() || it->second->Frames() == 0 || (info.syncNoMultiple && Playing(id))) {
        return;
    }
    Channel c;
    c.id = id;
    c.pcm = it->second.get();
    c.info = info;
    c.owner = owner;
    const uint64_t length = LengthAt44(*c.pcm);
    // The out point is clipped to the sound's length; an in point at or past the end leaves
    // nothing to play, so no channel is made.
    c.end44 = info.hasOutPoint ? std::min<uint64_t>(info.outPoint, length) : length;
    c.start44 = info.hasInPoint ? info.inPoint : 0;
    if (c.start44 >= c.end44) {
        return;
    }
    c.pos44 = c.start44;
    // A loop count of 0 still plays once.
    c.loopsLeft = std::max<uint32_t>(1, info.loops);
    channels_.push_back(std::move(c));
}

void Mixer::Stop(uint16_t id) {
    // Removes every channel of this id whatever its owner; streams are untouched.
    std::erase_if(channels_, [id](const Channel& c) { return c.id == id; });
}

void Mixer::StopOwner(uint64_t owner) {
    std::erase_if(channels_, [owner](const Channel& c) { return c.owner == owner; });
    // The owner's transform is kept, so a later sound of that owner uses it again.
    streams_.erase(owner);
}

uint64_t Mixer::Stream::Played() const {
    // Converts mixer samples back to source frames, rounding down: pos44 88200 at 22050 Hz is
    // 44100 frames.
    return pos44 * HalfRate(rate) / (2 * kRate);
}

void Mixer::FeedStream(uint64_t owner, const Pcm& samples) {
    if (samples.channels < 1 || samples.channels > 2 || samples.rate == 0 || samples.Frames() == 0) {
        return;
    }
    Stream& s = streams_[owner];
    // A change of rate or channel count discards everything waiting along with the position, so
    // the new samples play from the start.
    if (s.rate != samples.rate || s.channels != samples.channels) {
        s = Stream{};
        s.rate = samples.rate;
        s.channels = samples.channels;
    }
    const size_t channels = static_cast<size_t>(s.channels);
    // Frames already played are let go.
    const uint64_t played = std::min<uint64_t>(s.Played() - s.dropped, s.samples.size() / channels);
    s.samples.erase(s.samples.begin(), s.samples.begin() + static_cast<ptrdiff_t>(played * channels));
    // dropped grows by what is erased, so absolute frame numbers (Played, end) stay comparable
    // with buffer offsets.
    s.dropped += played;
    s.samples.insert(s.samples.end(), samples.samples.begin(),
                     samples.samples.begin() + static_cast<ptrdiff_t>(samples.Frames() * channels));
    // Nobody mixing (a movie played without sound output) must not pile samples up: four seconds at most.
    const size_t limit = static_cast<size_t>(s.rate) * 4;
    // Frames over the limit are cut from the front, and pos44 jumps (rounding up) to the first
    // kept frame so Mix never indexes before the buffer. At 22050 Hz the limit is 88200 frames.
    if (s.samples.size() / channels > limit) {
        const size_t skip = s.samples.size() / channels - limit;
        s.samples.erase(s.samples.begin(), s.samples.begin() + static_cast<ptrdiff_t>(skip * channels));
        s.dropped += skip;
        const uint64_t half = HalfRate(s.rate);
        s.pos44 = (s.dropped * 2 * kRate + half - 1) / half;
    }
}

void Mixer::StopStream(uint64_t owner) {
    streams_.erase(owner);
}

size_t Mixer::StreamWaiting(uint64_t owner) const {
    auto it = streams_.find(owner);
    if (it == streams_.end()) {
        return 0;
    }
    const Stream& s = it->second;
    const uint64_t end = s.dropped + s.samples.size() / static_cast<size_t>(s.channels);
    // Clamped at zero when mixing has passed the end of what was fed.
    return static_cast<size_t>(end - std::min(end, s.Played()));
}

void Mixer::SetTransform(uint64_t owner, const Transform& transform) {
    transforms_[owner] = transform;
}

const Transform* Mixer::TransformOf(uint64_t owner) const {
    auto it = transforms_.find(owner);
    return it == transforms_.end() ? nullptr : &it->second;
}

void Mixer::Envelope(const swf::SoundInfo& info, uint64_t pos44, float& left, float& right) {
    const auto& points = info.envelope;
    if (points.empty()) {
        left = right = 32768.0f;
        return;
    }
    // Before the first point its levels hold, after the last point the last levels hold, and
    // between two points levels are linear in position. For example, from 0 at position 0 to 32768
    // at 44100, position 22050 gives 16384.
    if (pos44 <= points.front().position) {
        left = points.front().left;
        right = points.front().right;
        return;
    }
    for (size_t i = 1; i < points.size(); ++i) {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        if (pos44 < b.position) {
            // Points sharing a position take the later point's level rather than dividing by zero.
            const float f = b.position > a.position
                                ? static_cast<float>(pos44 - a.position) / static_cast<float>(b.position - a.position)
                                : 1.0f;
            left = static_cast<float>(a.left) + (static_cast<float>(b.left) - static_cast<float>(a.left)) * f;
            right = static_cast<float>(a.right) + (static_cast<float>(b.right) - static_cast<float>(a.right)) * f;
            return;
        }
    }
    left = points.back().left;
    right = points.back().right;
}

void Mixer::Mix(int16_t* out, size_t frames) {
    // Channels sum in floats and are clamped only once at the end, so loud overlaps clip in the
    // final sum rather than per channel.
    scratch_.assign(frames * 2, 0.0f);
    const Transform* global = TransformOf(kGlobalOwner);
    // One sample pair through its owner's transform and the global one, onto the mix.
    auto add = [&](size_t i, float left, float right, const Transform* own) {
        if (own) {
            Apply(*own, left, right);
        }
        if (global) {
            Apply(*global, left, right);
        }
        scratch_[2 * i] += left;
        scratch_[2 * i + 1] += right;
    };
    for (Channel& c : channels_) {
        const Pcm& pcm = *c.pcm;
        const uint64_t half = HalfRate(pcm.rate);
        const size_t pcmFrames = pcm.Frames();
        // The global owner skips the owner transform so the global transform is not applied twice.
        const Transform* own = c.owner == kGlobalOwner ? nullptr : TransformOf(c.owner);
        for (size_t i = 0; i < frames && c.loopsLeft > 0; ++i) {
            // Picks the nearest earlier source frame for this position, clamped to the last frame
            // because end44 is rounded up and can map one frame past it.
            const size_t index = std::min<size_t>(c.pos44 * half / (2 * kRate), pcmFrames - 1);
            float left = pcm.samples[index * static_cast<size_t>(pcm.channels)];
            // Mono is copied to both sides.
            float right = pcm.channels == 2 ? pcm.samples[index * 2 + 1] : left;
            if (!c.info.envelope.empty()) {
                float envLeft = 0, envRight = 0;
                Envelope(c.info, c.pos44, envLeft, envRight);
                // Envelope levels run from 0 to 32768, so 32768 leaves the sample unchanged.
                left *= envLeft / 32768.0f;
                right *= envRight / 32768.0f;
            }
            add(i, left, right, own);
            // At end44 the channel wraps to start44 and uses up a loop; when no loops are left it
            // stops mid-block and adds nothing to the rest of the block.
            if (++c.pos44 >= c.end44) {
                c.pos44 = c.start44;
                --c.loopsLeft;
            }
        }
    }
    // Finished channels are dropped only after the whole block is mixed, so the loop above never
    // erases while iterating.
    std::erase_if(channels_, [](const Channel& c) { return c.loopsLeft == 0; });
    // Streams play what they were handed and wait, silent, for more.
    for (auto& [owner, s] : streams_) {
        const uint64_t half = HalfRate(s.rate);
        const size_t channels = static_cast<size_t>(s.channels);
        const uint64_t end = s.dropped + s.samples.size() / channels;
        const Transform* own = owner == kGlobalOwner ? nullptr : TransformOf(owner);
        for (size_t i = 0; i < frames; ++i) {
            const uint64_t index = s.pos44 * half / (2 * kRate);
            // Running out of fed frames ends this block without advancing pos44, so the stream
            // resumes exactly there once more arrives.
            if (index >= end) {
                break;
            }
            // Absolute frame numbers become buffer offsets by subtracting dropped.
            const size_t at = static_cast<size_t>(index - s.dropped) * channels;
            float left = s.samples[at];
            float right = channels == 2 ? s.samples[at + 1] : left;
            add(i, left, right, own);
            ++s.pos44;
        }
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        // Each sum is clamped to the int16 range and rounded, written interleaved left then right.
        out[i] = static_cast<int16_t>(std::lround(std::clamp(scratch_[i], -32768.0f, 32767.0f)));
    }
}

}  // namespace engine::sound
