// Sound decoders: every read is checked against the data's length.
#include "engine/sound/SoundDecoder.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <memory>

namespace engine::sound {

namespace {

// MSB-first bit reader that reports running out instead of reading past the end.
class Bits {
public:
    explicit Bits(std::span<const uint8_t> data) : data_(data) {}
    // Bits left are the data's bits minus the position; callers ask Has before every Read so Read
    // stays within the data.
    bool Has(size_t bits) const { return data_.size() * 8 - pos_ >= bits; }
    uint32_t Read(int bits) {
        uint32_t v = 0;
        for (int i = 0; i < bits; ++i) {
            // Bits come from the top of each byte downwards: pos_ / 8 picks the byte and 7 - pos_
            // % 8 the bit, so reading 2 bits at the start takes the first byte's two highest bits.
            v = (v << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1);
            ++pos_;
        }
        return v;
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// Indexed by AdpcmState::index, which Step and DecodeAdpcm keep between 0 and 88, the table's
// range.
constexpr std::array<int, 89> kStepSizes = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Step index changes by the magnitude part of a code, for 2, 3, 4 and 5-bit codes.
const int kIndex2[] = {-1, 2};
const int kIndex3[] = {-1, -1, 2, 4};
const int kIndex4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
const int kIndex5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Indexed by code size minus 2. Each table has one entry per magnitude value, 2 to the power (bits
// - 1), matching the mask code & (sign - 1) in Step.
const int* const kIndexTables[] = {kIndex2, kIndex3, kIndex4, kIndex5};

struct AdpcmState {
    int sample = 0;
    int index = 0;
    // The top bit of a code is its sign and the rest its magnitude. diff starts at step >> (bits -
    // 1), and each set magnitude bit adds a larger share of step, the highest bit adding step
    // itself. For example, a 4-bit code 0101 with step 16 adds 2 + 16 + 4 = 22 to sample, and
    // index rises by kIndex4[5] = 4.
    void Step(uint32_t code, int bits) {
        const int step = kStepSizes[static_cast<size_t>(index)];
        const uint32_t sign = 1u << (bits - 1);
        int diff = step >> (bits - 1);
        for (int b = bits - 2; b >= 0; --b) {
            if (code & (1u << b)) {
                diff += step >> (bits - 2 - b);
            }
        }
        // Both the sample and the step index are clamped, so the sample stays in the int16 range
        // and the next step stays inside kStepSizes.
        sample = std::clamp(code & sign ? sample - diff : sample + diff, -32768, 32767);
        index = std::clamp(index + kIndexTables[bits - 2][code & (sign - 1)], 0, 88);
    }
};

}  // namespace

uint32_t RateOfIndex(uint8_t rateIndex) {
    // Only the two low bits are used, so any index maps into the table.
    static const uint32_t kRates[] = {5512, 11025, 22050, 44100};
    return kRates[rateIndex & 3];
}

Pcm DecodeUncompressed(std::span<const uint8_t> data, bool is16Bit, bool stereo, uint32_t frameLimit) {
    Pcm pcm;
    pcm.channels = stereo ? 2 : 1;
    // The division leaves out a trailing partial frame; a frameLimit of 0 means no limit.
    const size_t bytesPerFrame = (is16Bit ? 2u : 1u) * static_cast<size_t>(pcm.channels);
    size_t frames = data.size() / bytesPerFrame;
    if (frameLimit != 0) {
        frames = std::min<size_t>(frames, frameLimit);
    }
    const size_t count = frames * static_cast<size_t>(pcm.channels);
    pcm.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // 16-bit samples are little-endian byte pairs. 8-bit samples are unsigned around 128 and
        // scaled by 256, so 0 gives -32768, 128 gives 0 and 255 gives 32512.
        pcm.samples[i] = is16Bit ? static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8))
                                 : static_cast<int16_t>((data[i] - 128) * 256);
    }
    return pcm;
}

Pcm DecodeAdpcm(std::span<const uint8_t> data, bool stereo, uint32_t frameLimit) {
    Pcm pcm;
    pcm.channels = stereo ? 2 : 1;
    const size_t channels = static_cast<size_t>(pcm.channels);
    Bits bits(data);
    if (!bits.Has(2)) {
        return pcm;
    }
    // The first two bits give the code size, 2 to 5 bits, for the whole sound.
    const int codeBits = static_cast<int>(bits.Read(2)) + 2;
    const auto full = [&] { return frameLimit != 0 && pcm.Frames() >= frameLimit; };
    AdpcmState state[2];
    // Each block starts, per channel, with a 16-bit first sample and a 6-bit step index (22 bits),
    // followed by frames of codes with the channels interleaved in each frame. A block header that
    // does not fit ends decoding.
    while (!full() && bits.Has(22 * channels)) {
        for (size_t c = 0; c < channels; ++c) {
            // The cast sign-extends the 16 raw bits to a signed sample.
            state[c].sample = static_cast<int16_t>(bits.Read(16));
            state[c].index = static_cast<int>(bits.Read(6)) & 0x3F;
            state[c].index = std::min(state[c].index, 88);
            pcm.samples.push_back(static_cast<int16_t>(state[c].sample));
        }
        // Counting starts at 1 because the header sample is the block's first frame. A frame of
        // codes that is only partly present is not decoded, so trailing padding bits are ignored.
        // frameLimit is checked per frame and can end decoding mid-block.
        for (int i = 1; i < 4096 && !full() && bits.Has(static_cast<size_t>(codeBits) * channels); ++i) {
            for (size_t c = 0; c < channels; ++c) {
                state[c].Step(bits.Read(codeBits), codeBits);
                pcm.samples.push_back(static_cast<int16_t>(state[c].sample));
            }
        }
    }
    return pcm;
}

namespace {

using Mp3Handle = std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)>;

// A decoder in feed mode giving 16-bit samples at the MP3 rates; none when the library cannot make one.
Mp3Handle NewMp3Decoder() {
    // The library is initialised once per process, the first time a decoder is asked for; if that
    // fails, every later call gets no decoder.
    static const bool initialised = mpg123_init() == MPG123_OK;
    int result = MPG123_OK;
    Mp3Handle handle(initialised ? mpg123_new(nullptr, &result) : nullptr, mpg123_delete);
    if (!handle) {
        return handle;
    }
    // MPG123_QUIET keeps the library from printing its own messages.
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // All output formats are cleared and then each listed rate is allowed in mono or stereo as
    // signed 16-bit. Any format the decoder reports therefore delivers int16 samples, which the
    // readers copy straight into Pcm.
    mpg123_format_none(handle.get());
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
        mpg123_format(handle.get(), rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // Feed mode takes its input from memory through mpg123_feed rather than from a file.
    if (mpg123_open_feed(handle.get()) != MPG123_OK) {
        handle.reset();
    }
    return handle;
}

}  // namespace

bool DecodeMp3(std::span<const uint8_t> data, uint32_t frameLimit, Pcm& out, std::string& error) {
    out = Pcm{};
    Mp3Handle handle = NewMp3Decoder();
    if (!handle) {
        error = "MP3 decoder unavailable";
        return false;
    }
    int result = MPG123_OK;
    // The whole sound is fed at once, so the read loop below runs until the decoder needs more
    // input.
    if (mpg123_feed(handle.get(), data.data(), data.size()) != MPG123_OK) {
        error = "MP3 data refused";
        return false;
    }
    bool haveFormat = false;
    // Each read takes up to 4608 int16 values; done counts bytes, hence the division by
    // sizeof(int16_t) when copying.
    std::vector<int16_t> chunk(4608);
    for (;;) {
        size_t done = 0;
        result = mpg123_read(handle.get(), chunk.data(), chunk.size() * sizeof(int16_t), &done);
        // A format report fixes rate and channels and adds no samples to out; samples are kept
        // only once a format is known.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            // A stream that changes its format half-way is cut there.
            if (haveFormat && (out.rate != static_cast<uint32_t>(rate) || out.channels != channels)) {
                break;
            }
            out.rate = static_cast<uint32_t>(rate);
            out.channels = channels;
            haveFormat = true;
            continue;
        }
        if (done > 0 && haveFormat) {
            out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + done / sizeof(int16_t));
            if (frameLimit != 0 && out.Frames() >= frameLimit) {
                // Trimmed to exactly frameLimit frames, since the last chunk can overshoot.
                out.samples.resize(static_cast<size_t>(frameLimit) * static_cast<size_t>(out.channels));
                break;
            }
        }
        if (result != MPG123_OK) {
            break;  // MPG123_NEED_MORE: all data fed is decoded; anything else is damage past the good frames
        }
    }
    if (out.samples.empty()) {
        error = "no MP3 frames";
        return false;
    }
    return true;
}

bool Decode(const swf::SoundDefinition& sound, Pcm& out, std::string& error) {
    const std::span<const uint8_t> data(sound.data);
    switch (sound.format) {
        case 0:  // native byte order: every target is little-endian
        // Formats 0 and 3 share the uncompressed path, 1 is ADPCM and 2 is MP3; sampleCount caps
        // the frames decoded.
        case 3:
            out = DecodeUncompressed(data, sound.is16Bit, sound.stereo, sound.sampleCount);
            break;
        case 1:
            out = DecodeAdpcm(data, sound.stereo, sound.sampleCount);
            break;
        case 2:
            // Two bytes of seek samples precede the frames.
            if (data.size() < 2 || !DecodeMp3(data.subspan(2), sound.sampleCount, out, error)) {
                // DecodeMp3 sets its own message, so only the too-short case reaches here without
                // one.
                if (error.empty()) {
                    error = "MP3 sound too short";
                }
                return false;
            }
            // MP3 returns before the rate below is set, keeping the rate the decoder reported.
            return true;
        default:
            error = "sound format " + std::to_string(sound.format) + " is not supported";
            return false;
    }
    // Uncompressed and ADPCM sounds take their rate from the definition's rate index.
    out.rate = RateOfIndex(sound.rateIndex);
    if (out.samples.empty()) {
        error = "sound has no samples";
        return false;
    }
    return true;
}

// Kept between blocks so an MP3 frame split across blocks still decodes, and so a format found in
// one block applies to the next.
struct StreamDecoder::Mp3 {
    Mp3Handle handle = NewMp3Decoder();
    bool haveFormat = false;
    uint32_t rate = 0;
    int channels = 0;
};

StreamDecoder::StreamDecoder(const swf::StreamHead& head) : head_(head) {}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::Restart() {
    // Drops the MP3 decoder and its known format, so the next MP3 block gets a fresh one; other
    // formats keep no state between blocks.
    mp3_.reset();
}

Pcm StreamDecoder::Decode(std::span<const uint8_t> block) {
    Pcm out;
    switch (head_.format) {
        case 0:
        case 3:
            // Uncompressed and ADPCM blocks decode on their own, with no frame limit.
            out = DecodeUncompressed(block, head_.is16Bit, head_.stereo, 0);
            break;
        case 1:
            out = DecodeAdpcm(block, head_.stereo, 0);
            break;
        case 2: {
            // The block's sample count and seek samples (two 16-bit numbers), then MP3 frames.
            if (block.size() < 4) {
                return out;
            }
            // Created on the first MP3 block. Its handle is null when the library cannot make a
            // decoder, and then every block returns empty.
            if (!mp3_) {
                mp3_ = std::make_unique<Mp3>();
            }
            Mp3& d = *mp3_;
            if (!d.handle || mpg123_feed(d.handle.get(), block.data() + 4, block.size() - 4) != MPG123_OK) {
                return out;
            }
            std::vector<int16_t> chunk(4608);
            // A block holds a frame's worth of sound; anything beyond a second is damage.
            const size_t cap = 48000 * 2;
            for (;;) {
                size_t done = 0;
                const int result = mpg123_read(d.handle.get(), chunk.data(), chunk.size() * sizeof(int16_t), &done);
                if (result == MPG123_NEW_FORMAT) {
                    long rate = 0;
                    int channels = 0, encoding = 0;
                    mpg123_getformat(d.handle.get(), &rate, &channels, &encoding);
                    if (d.haveFormat && (d.rate != static_cast<uint32_t>(rate) || d.channels != channels)) {
                        d.handle.reset();  // a stream that changes its format half-way goes silent
                        break;
                    }
                    d.rate = static_cast<uint32_t>(rate);
                    d.channels = channels;
                    d.haveFormat = true;
                    continue;
                }
                if (done > 0 && d.haveFormat) {
                    out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + done / sizeof(int16_t));
                }
                if (result != MPG123_OK || out.samples.size() > cap) {
                    break;
                }
            }
            // Until a format is known, rate stays 0 and the block is empty; FeedStream ignores a
            // Pcm with rate 0.
            out.rate = d.rate;
            out.channels = d.channels > 0 ? d.channels : 1;
            // Trims a trailing half frame so the sample count is a whole number of frames.
            out.samples.resize(out.Frames() * static_cast<size_t>(out.channels));
            return out;
        }
        default:
            return out;
    }
    // Only the uncompressed and ADPCM cases reach this; their rate comes from the stream head.
    out.rate = RateOfIndex(head_.rateIndex);
    return out;
}

}  // namespace engine::sound
