// Sound: the decoders against samples worked out by hand, an encoded MP3 stream, the mixer's channels, and sounds
// started by frames and Sound objects in a running movie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "EngineHarness.h"
#include "ToneMp3.h"
#include "engine/sound/Mixer.h"
#include "engine/sound/SoundDecoder.h"

namespace {

using engine::sound::Mixer;
using engine::sound::Pcm;

// MSB-first bit packing for ADPCM test streams.
struct BitPacker {
    std::vector<uint8_t> bytes;
    int used = 8;
    BitPacker& Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << (7 - used));
            ++used;
        }
        return *this;
    }
};

TEST(SoundDecoder, UncompressedForms) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool is16Bit, stereo;
        uint32_t limit;
        int channels;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {"8-bit mono is unsigned", {0, 128, 255}, false, false, 0, 1, {-32768, 0, 32512}},
        {"16-bit stereo is little-endian",
         {1, 0, 0xFF, 0xFF, 0, 0x80, 0xFF, 0x7F},
         true,
         true,
         0,
         2,
         {1, -1, -32768, 32767}},
        {"a partial last frame is dropped", {0x34, 0x12, 0x56}, true, false, 0, 1, {0x1234}},
        {"the sample count caps the frames",
         {10, 20, 30, 40, 50, 60},
         false,
         true,
         2,
         2,
         {(10 - 128) * 256, (20 - 128) * 256, (30 - 128) * 256, (40 - 128) * 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pcm pcm = engine::sound::DecodeUncompressed(c.data, c.is16Bit, c.stereo, c.limit);
        EXPECT_EQ(pcm.channels, c.channels);
        EXPECT_EQ(pcm.samples, c.expected);
    }
    // Native and little-endian forms decode alike; the rate comes from the rate field.
    for (uint8_t format : {0, 3}) {
        swf::SoundDefinition def{1, format, 1, true, false, 2, {0x10, 0x00, 0xF0, 0xFF}};
        Pcm pcm;
        std::string error;
        ASSERT_TRUE(engine::sound::Decode(def, pcm, error)) << error;
        EXPECT_EQ(pcm.rate, 11025u);
        EXPECT_EQ(pcm.samples, (std::vector<int16_t>{16, -16}));
    }
    swf::SoundDefinition other{1, 6, 3, true, false, 1, {0, 0}};
    Pcm pcm;
    std::string error;
    EXPECT_FALSE(engine::sound::Decode(other, pcm, error));
    EXPECT_NE(error.find("not supported"), std::string::npos);
}

TEST(SoundDecoder, AdpcmBlocksDecodeAsWorkedOutByHand) {
    // 2-bit codes, mono: start 1000 at step index 0 (step 7), then codes 01 01 11 00.
    //   01: +(7>>1)+7 = +10 -> 1010, index 2 (step 9)
    //   01: +(9>>1)+9 = +13 -> 1023, index 4 (step 11)
    //   11: -(11>>1)-11 = -16 -> 1007, index 6 (step 13)
    //   00: +(13>>1) = +6 -> 1013
    BitPacker two;
    two.Put(0, 2).Put(1000, 16).Put(0, 6).Put(1, 2).Put(1, 2).Put(3, 2).Put(0, 2);
    EXPECT_EQ(engine::sound::DecodeAdpcm(two.bytes, false, 0).samples,
              (std::vector<int16_t>{1000, 1010, 1023, 1007, 1013}));

    // 4-bit codes, stereo: left starts at 0 (index 0, step 7), right at -100 (index 10, step 19).
    //   left 0111: +(7>>3)+7+(7>>1)+(7>>2) = +11 -> 11, index 8 (step 16)
    //   right 1100: -((19>>3)+19) = -21 -> -121, index 12 (step 23)
    //   left 1000: -(16>>3) = -2 -> 9
    //   right 0001: +(23>>3)+(23>>2) = +7 -> -114
    BitPacker four;
    four.Put(2, 2).Put(0, 16).Put(0, 6).Put(uint16_t(-100), 16).Put(10, 6);
    four.Put(0x7, 4).Put(0xC, 4).Put(0x8, 4).Put(0x1, 4);
    const Pcm stereo = engine::sound::DecodeAdpcm(four.bytes, true, 0);
    EXPECT_EQ(stereo.channels, 2);
    EXPECT_EQ(stereo.samples, (std::vector<int16_t>{0, -100, 11, -121, 9, -114}));

    // 5-bit codes clamp to the 16-bit range and the step index to 88; the sample count stops the block early; a
    // code cut short at the end is not read. Start 32760 at index 63 (step 3024):
    //   01111: +(3024>>4)+3024+1512+756+378 = +5859 -> 32767 (clamped), index 79 (step 13899)
    //   11111: -(868+13899+6949+3474+1737) = -26927 -> 5840, index 88 (95 clamped, step 32767)
    //   11111: -(2047+32767+16383+8191+4095) -> -32768 (clamped)
    BitPacker five;
    five.Put(3, 2).Put(32760, 16).Put(63, 6).Put(0x0F, 5).Put(0x1F, 5).Put(0x1F, 5).Put(1, 1);
    EXPECT_EQ(engine::sound::DecodeAdpcm(five.bytes, false, 0).samples,
              (std::vector<int16_t>{32760, 32767, 5840, -32768}));
    EXPECT_EQ(engine::sound::DecodeAdpcm(five.bytes, false, 2).samples, (std::vector<int16_t>{32760, 32767}));

    // Too short for a block header: no samples, and Decode says so.
    EXPECT_TRUE(engine::sound::DecodeAdpcm(std::vector<uint8_t>{0x40, 0}, false, 0).samples.empty());
    swf::SoundDefinition def{1, 1, 1, true, false, 10, {0x40}};
    Pcm pcm;
    std::string error;
    EXPECT_FALSE(engine::sound::Decode(def, pcm, error));
}

// Swings of a run of samples from below -2000 to above 2000 and back, so that coding noise near zero does not count.
int Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    int side = 0;
    for (size_t i = from; i < to; ++i) {
        const int now = s[i] > 2000 ? 1 : (s[i] < -2000 ? -1 : 0);
        if (now != 0 && now != side) {
            n += side != 0;
            side = now;
        }
    }
    return n;
}

TEST(SoundDecoder, Mp3StreamDecodesToItsTone) {
    // A DefineSound's MP3 data: two bytes of seek samples, then the frames.
    swf::SoundDefinition def{1, 2, 1, true, false, 2205, {0, 0}};
    def.data.insert(def.data.end(), std::begin(kToneMp3), std::end(kToneMp3));
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(engine::sound::Decode(def, pcm, error)) << error;
    EXPECT_EQ(pcm.rate, 11025u);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.Frames(), 2205u);  // the sample count cuts the decoder's padding
    // Undecoded, the encoder's delay of about 1000 samples leads the tone. Over 1000 samples of the tone at 11025 Hz,
    // 1 kHz swings about 181 times, with the amplitude kept.
    Pcm full;
    ASSERT_TRUE(engine::sound::DecodeMp3(std::span(kToneMp3), 0, full, error)) << error;
    ASSERT_GE(full.Frames(), 2250u);
    const int crossings = Crossings(full.samples, 1250, 2250);
    EXPECT_GE(crossings, 176);
    EXPECT_LE(crossings, 186);
    int peak = 0;
    for (size_t i = 1250; i < 2250; ++i) {
        peak = std::max(peak, std::abs(int{full.samples[i]}));
    }
    EXPECT_GT(peak, 6000);
    EXPECT_LT(peak, 10000);

    // A cut stream gives what its whole frames hold; bytes that are no MP3 give an error.
    Pcm cut;
    ASSERT_TRUE(engine::sound::DecodeMp3(std::span(kToneMp3).first(300), 0, cut, error)) << error;
    EXPECT_GT(cut.Frames(), 0u);
    EXPECT_LT(cut.Frames(), full.Frames());
    std::vector<uint8_t> junk(400, 0x5A);
    EXPECT_FALSE(engine::sound::DecodeMp3(junk, 0, cut, error));
    EXPECT_TRUE(cut.samples.empty());
}

// A 44.1 kHz sound of the given interleaved samples.
Pcm Sound44(std::vector<int16_t> samples, int channels = 1) {
    Pcm p;
    p.rate = 44100;
    p.channels = channels;
    p.samples = std::move(samples);
    return p;
}

// `frames` stereo frames of the mixer, left channel only or both.
std::vector<int16_t> Left(Mixer& m, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    m.Mix(out.data(), frames);
    std::vector<int16_t> left;
    for (size_t i = 0; i < frames; ++i) {
        left.push_back(out[2 * i]);
    }
    return left;
}

TEST(SoundMixer, RatesLoopsAndInAndOutPoints) {
    Mixer m;
    Pcm slow;
    slow.rate = 11025;
    slow.samples = {100, 200};
    m.AddSound(1, slow);
    m.AddSound(2, Sound44({1, 2, 3, 4, 5}));
    swf::SoundInfo once;
    m.Start(1, once, 7);
    // Each 11 kHz sample lasts four output frames; then the channel ends.
    EXPECT_EQ(Left(m, 10), (std::vector<int16_t>{100, 100, 100, 100, 200, 200, 200, 200, 0, 0}));
    EXPECT_EQ(m.ChannelCount(), 0u);

    swf::SoundInfo part;
    part.loops = 3;
    part.hasInPoint = part.hasOutPoint = true;
    part.inPoint = 1;
    part.outPoint = 3;
    m.Start(2, part, 7);
    EXPECT_EQ(Left(m, 4), (std::vector<int16_t>{2, 3, 2, 3}));  // the loops go on across blocks
    EXPECT_EQ(Left(m, 4), (std::vector<int16_t>{2, 3, 0, 0}));
    EXPECT_EQ(m.ChannelCount(), 0u);

    // An in-point at or past the end plays nothing; an unknown sound is ignored.
    part.inPoint = 5;
    m.Start(2, part, 7);
    m.Start(9, once, 7);
    EXPECT_EQ(m.ChannelCount(), 0u);
}

TEST(SoundMixer, ChannelsSumAndClipAndStopByIdOwnerOrSync) {
    Mixer m;
    m.AddSound(1, Sound44({20000, -20000, 20000, -20000}, 2));
    m.AddSound(2, Sound44({20000, 1000, 20000, 1000}, 2));
    swf::SoundInfo info;
    m.Start(1, info, 5);
    m.Start(2, info, 6);
    std::vector<int16_t> out(4);
    m.Mix(out.data(), 1);
    EXPECT_EQ(out[0], 32767);   // 40000 clipped
    EXPECT_EQ(out[1], -19000);  // mixed
    EXPECT_EQ(m.ChannelCount(), 2u);

    m.StopOwner(6);
    EXPECT_FALSE(m.Playing(2));
    EXPECT_TRUE(m.Playing(1));
    // No multiple starts while it plays; a sync stop stops it.
    swf::SoundInfo noMultiple;
    noMultiple.syncNoMultiple = true;
    m.Start(1, noMultiple, 5);
    EXPECT_EQ(m.ChannelCount(), 1u);
    swf::SoundInfo stop;
    stop.syncStop = true;
    m.Start(1, stop, 5);
    EXPECT_EQ(m.ChannelCount(), 0u);
    m.Start(1, info, 5);
    m.Start(2, info, 6);
    m.Stop(1);
    EXPECT_EQ(m.ChannelCount(), 1u);
    m.StopAll();
    EXPECT_EQ(Left(m, 2), (std::vector<int16_t>{0, 0}));
}

TEST(SoundMixer, EnvelopeAndTransformsShapeTheLevels) {
    Mixer m;
    m.AddSound(1, Sound44(std::vector<int16_t>(12, 10000), 2));
    swf::SoundInfo fade;
    fade.envelope = {{0, 32768, 0}, {4, 0, 32768}};  // left fades out while right fades in
    m.Start(1, fade, 3);
    std::vector<int16_t> out(12);
    m.Mix(out.data(), 6);
    EXPECT_EQ(out, (std::vector<int16_t>{10000, 0, 7500, 2500, 5000, 5000, 2500, 7500, 0, 10000, 0, 10000}));
    m.StopAll();

    // The owner's transform (half volume, everything to the left), then the global one (half again).
    m.SetTransform(3, {50, 100, 0, 100, 0});
    m.SetTransform(Mixer::kGlobalOwner, {50, 100, 0, 0, 100});
    m.Start(1, swf::SoundInfo{}, 3);
    m.Start(1, swf::SoundInfo{}, Mixer::kGlobalOwner);
    m.Mix(out.data(), 1);
    EXPECT_EQ(out[0], 10000 / 2 + 5000);  // owner: (10000+10000)/2*0.5 = 5000 left; global owner: 10000*0.5
    EXPECT_EQ(out[1], 5000);              // only the global owner's channel reaches the right
}

// A movie whose first frame starts sound 1 (16-bit mono at 44 kHz) with the given SOUNDINFO, and runs `code`.
enginetest::Run RunSoundMovie(const std::vector<uint8_t>& soundInfo, const enginetest::Code& code, int ticks = 1) {
    swf::MovieWriter w(100, 100, 12, 8);
    std::vector<uint8_t> sound = {1, 0, 0x3E, 4, 0, 0, 0};  // little-endian PCM, 44 kHz, 16-bit, mono, 4 samples
    for (int16_t s : {1000, 2000, 3000, 4000}) {
        sound.push_back(uint8_t(s));
        sound.push_back(uint8_t(s >> 8));
    }
    w.Tag(14, sound);
    w.Tag(56, {1, 0, 1, 0, 't', 'u', 'n', 'e', 0});
    std::vector<uint8_t> start = {1, 0};
    start.insert(start.end(), soundInfo.begin(), soundInfo.end());
    w.Tag(15, start);
    w.Tag(12, code.a.Bytes());
    w.ShowFrame();
    enginetest::Run r;
    r.movie = std::make_shared<swf::Movie>(swf::ParseMovieLenient(w.Build(false)));
    r.player = std::make_unique<engine::Player>(r.movie, [&r](const std::string& s) { r.lines.push_back(s); });
    for (int i = 0; i < ticks; ++i) {
        r.player->Tick();
    }
    return r;
}

TEST(SoundPlayer, FramesAndSoundObjectsStartAndStopSounds) {
    using enginetest::Code;
    // StartSound with two loops and an out point of 3 samples.
    auto looped = RunSoundMovie({0x06, 3, 0, 0, 0, 2, 0}, Code{});
    EXPECT_EQ(Left(looped.player->Sounds(), 7), (std::vector<int16_t>{1000, 2000, 3000, 1000, 2000, 3000, 0}));

    // A SOUNDINFO cut short loses that start, not the movie.
    auto cut = RunSoundMovie({0x08, 2, 0}, Code{});
    EXPECT_EQ(cut.player->Sounds().ChannelCount(), 0u);
    EXPECT_EQ(cut.movie->frames.size(), 1u);

    // The stop-sounds action ends what the frame started.
    Code stopAll;
    stopAll.Op(0x09);
    EXPECT_EQ(RunSoundMovie({0}, stopAll).player->Sounds().ChannelCount(), 0u);

    // Sound.start of the attached sound at half volume (on top of the frame's own start), then Sound.stop().
    Code c;
    c.S("s").I(0).S("Sound").Op(0x40).Op(0x1D);  // s = new Sound()
    c.S("tune").CallMethodOn("s", "attachSound", 1).Op(0x17);
    c.N(50).CallMethodOn("s", "setVolume", 1).Op(0x17);
    c.I(1).N(0).CallMethodOn("s", "start", 2).Op(0x17);
    auto run = RunSoundMovie({0}, c);
    engine::Player& p = *run.player;
    EXPECT_EQ(p.Sounds().ChannelCount(), 2u);
    EXPECT_EQ(Left(p.Sounds(), 2), (std::vector<int16_t>{1000, 2000}));  // both channels, each at half
    Code stop;
    stop.CallMethodOn("s", "stop", 0).Op(0x17);
    p.GetVm().RunTimelineCode(p.Shared(stop.a.Bytes()), p.Root(), 8);
    EXPECT_EQ(p.Sounds().ChannelCount(), 0u);
}

// A tag inside a sprite's body: the short header form.
std::vector<uint8_t> SpriteTag(uint16_t code, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> t = {static_cast<uint8_t>((code << 6) | body.size()), static_cast<uint8_t>(code >> 2)};
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

std::vector<uint8_t> Pcm16(std::initializer_list<int16_t> samples) {
    std::vector<uint8_t> b;
    for (int16_t s : samples) {
        b.push_back(static_cast<uint8_t>(s));
        b.push_back(static_cast<uint8_t>(s >> 8));
    }
    return b;
}

std::unique_ptr<engine::Player> Play(const std::shared_ptr<swf::Movie>& movie, int ticks) {
    auto player = std::make_unique<engine::Player>(movie, engine::Player::TraceSink{});
    for (int i = 0; i < ticks; ++i) {
        player->Tick();
    }
    return player;
}

TEST(StreamSound, MainTimelineFeedsFrameByFrameAndStopsWithTheTimeline) {
    // 16-bit mono at 44.1 kHz, four samples a frame; the fourth frame stops the timeline.
    swf::MovieWriter w(100, 100, 12, 8);
    w.Tag(18, {0x3E, 0x3E, 4, 0});
    for (int f = 0; f < 4; ++f) {
        const int16_t base = static_cast<int16_t>((f + 1) * 1000);
        w.Tag(19, Pcm16({base, int16_t(base + 10), int16_t(base + 20), int16_t(base + 30)}));
        if (f == 3) {
            w.Actions(swf::ActionBuilder().Stop());
        }
        w.ShowFrame();
    }
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    auto player = Play(movie, 1);
    Mixer& m = player->Sounds();
    const uint64_t root = player->Root()->order;
    // What one frame handed over plays, then the stream waits in silence for the next block.
    EXPECT_EQ(Left(m, 6), (std::vector<int16_t>{1000, 1010, 1020, 1030, 0, 0}));
    EXPECT_TRUE(m.Streaming(root));
    player->Tick();
    player->Tick();
    EXPECT_EQ(m.StreamWaiting(root), 8u);
    EXPECT_EQ(Left(m, 9), (std::vector<int16_t>{2000, 2010, 2020, 2030, 3000, 3010, 3020, 3030, 0}));
    player->Tick();  // the frame that stops the timeline
    EXPECT_FALSE(m.Streaming(root));
    EXPECT_EQ(Left(m, 2), (std::vector<int16_t>{0, 0}));

    // Going to a frame and playing from there hands over that frame's block (frames passed over give none).
    auto jumped = Play(movie, 1);
    Left(jumped->Sounds(), 4);
    jumped->Root()->GotoFrame(2, true);
    EXPECT_EQ(Left(jumped->Sounds(), 5), (std::vector<int16_t>{3000, 3010, 3020, 3030, 0}));
}

TEST(StreamSound, SpriteStreamInAdpcmStopsWhenTheSpriteIsRemoved) {
    // Sprite 1 streams ADPCM at 5.5 kHz: each block is one packet header, a single sample of 4660 with step index
    // 0 (2-bit codes). The root places it in frame 1 and removes it in frame 2.
    swf::MovieWriter w(100, 100, 12, 8);
    BitPacker block;
    block.Put(0, 2).Put(0x1234, 16).Put(0, 6);
    std::vector<uint8_t> sprite = {1, 0, 2, 0};
    for (const auto& tag : {SpriteTag(18, {0x12, 0x12, 1, 0}), SpriteTag(19, block.bytes), SpriteTag(1, {}),
                            SpriteTag(19, block.bytes), SpriteTag(1, {}), SpriteTag(0, {})}) {
        sprite.insert(sprite.end(), tag.begin(), tag.end());
    }
    w.Tag(39, sprite);
    w.Place(1, 1, swf::Matrix{});
    w.ShowFrame();
    w.Remove(1);
    w.ShowFrame();
    auto movie = std::make_shared<swf::Movie>(swf::ParseMovie(w.Build(false)));
    ASSERT_TRUE(movie->sprites.at(1).streamHead.has_value());
    EXPECT_FALSE(movie->streamHead.has_value());
    auto player = Play(movie, 1);
    Mixer& m = player->Sounds();
    ASSERT_EQ(player->Root()->children.size(), 1u);
    const uint64_t owner = player->Root()->children.begin()->second->order;
    // One 5512.5 Hz sample lasts eight 44.1 kHz samples.
    EXPECT_EQ(Left(m, 9), (std::vector<int16_t>{4660, 4660, 4660, 4660, 4660, 4660, 4660, 4660, 0}));
    player->Tick();
    EXPECT_FALSE(m.Streaming(owner));
    EXPECT_EQ(m.StreamWaiting(owner), 0u);
}

TEST(StreamSound, WaitingSamplesAreBoundedAndAnotherFormatRestarts) {
    // Five seconds handed over at 11025 Hz with nothing mixing: four stay, the oldest second goes.
    Mixer m;
    Pcm second;
    second.rate = 11025;
    for (int16_t s = 0; s < 5; ++s) {
        second.samples.assign(11025, static_cast<int16_t>(100 * s));
        m.FeedStream(3, second);
    }
    EXPECT_EQ(m.StreamWaiting(3), 4u * 11025);
    EXPECT_EQ(m.ChannelCount(), 1u);
    EXPECT_EQ(Left(m, 2), (std::vector<int16_t>{100, 100}));
    // Stereo samples start the stream afresh; stopping the owner ends it.
    Pcm stereo;
    stereo.rate = 44100;
    stereo.channels = 2;
    stereo.samples = {7, -7, 8, -8};
    m.FeedStream(3, stereo);
    EXPECT_EQ(m.StreamWaiting(3), 2u);
    std::vector<int16_t> out(6);
    m.Mix(out.data(), 3);
    EXPECT_EQ(out, (std::vector<int16_t>{7, -7, 8, -8, 0, 0}));
    m.StopOwner(3);
    EXPECT_FALSE(m.Streaming(3));
    EXPECT_EQ(m.ChannelCount(), 0u);
}

TEST(StreamSound, Mp3FramesSplitAcrossBlocksDecodeAsOneStream) {
    Pcm whole;
    std::string error;
    ASSERT_TRUE(engine::sound::DecodeMp3(std::span(kToneMp3), 0, whole, error)) << error;
    // The MP3 stream cut into three blocks at byte positions inside its frames; each block starts with its sample
    // count and seek samples.
    swf::StreamHead head{2, 1, true, false, 0};
    engine::sound::StreamDecoder decoder(head);
    const size_t size = std::size(kToneMp3);
    std::vector<int16_t> joined;
    for (size_t from : {size_t{0}, size / 3, 2 * size / 3}) {
        const size_t to = from == 2 * size / 3 ? size : from + size / 3;
        std::vector<uint8_t> block = {0, 0, 0, 0};
        block.insert(block.end(), kToneMp3 + from, kToneMp3 + to);
        Pcm part = decoder.Decode(block);
        EXPECT_EQ(part.rate, 11025u);
        joined.insert(joined.end(), part.samples.begin(), part.samples.end());
    }
    EXPECT_EQ(joined, whole.samples);
    // A block too short for its header gives nothing; a format that is not decoded neither.
    EXPECT_TRUE(decoder.Decode(std::vector<uint8_t>{0, 0}).samples.empty());
    engine::sound::StreamDecoder other(swf::StreamHead{6, 1, true, false, 0});
    EXPECT_TRUE(other.Decode(std::vector<uint8_t>(64, 0x11)).samples.empty());

    // Mixed at 44.1 kHz, each 11025 Hz sample is held four times.
    Mixer m;
    Pcm all;
    all.rate = 11025;
    all.samples = joined;
    m.FeedStream(7, all);
    const std::vector<int16_t> mixed = Left(m, 4 * 600);
    for (size_t i = 0; i < mixed.size(); i += 37) {
        ASSERT_EQ(mixed[i], joined[i / 4]) << i;
    }
}

}  // namespace
