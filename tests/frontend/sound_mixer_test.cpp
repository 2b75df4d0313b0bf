/*
 * Checks the mixer that turns a list of voices into stereo samples, by playing clips of known
 * content and comparing the output with calculated values. A test stores clips in the bank, hands
 * the voices over with SetVoices and calls Render, which moves each sounding voice along its clip;
 * VoicePosition then tells where a voice stands, in seconds. The voice id ties one list to the
 * next, so a repeated id means the same sound going on and a missing one means it should stop.
 * SoftClip and PositionalGain are also tested alone, and the last test takes its voices from a
 * game world.
 */
#include "frontend/sound_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/sound_synth.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace {

constexpr int kRate = kSoundSampleRate;

// A mixer over a bank holding hand-made clips, so outputs can be predicted sample by sample.
struct MixerFixture {
    // The bank must be declared before the mixer, since members are built in this order and the
    // mixer is given the bank.
    SoundBank bank;
    SoundMixer mixer{bank};

    AudioClip Store(const char* name, std::vector<float> samples) {
        // The length has to be taken before the samples are moved into the bank. It is in seconds:
        // kRate samples make a clip of length 1.
        AudioClip clip{name, static_cast<float>(samples.size()) / kRate};
        bank.Store(clip, std::move(samples));
        return clip;
    }
    // The result is interleaved: frame n has its left sample at 2 * n and its right one at 2 * n +
    // 1, which is why the tests index with a factor of two.
    std::vector<float> Render(int frames) {
        std::vector<float> out(2 * static_cast<size_t>(frames), 7.0f);  // garbage the mixer must overwrite
        mixer.Render(out.data(), frames);
        return out;
    }
};

// time is where the game believes the voice to be in its clip, in seconds and not in samples.
AudioVoice Voice(std::uint64_t id, const AudioClip& clip, float volume = 1.0f, float pitch = 1.0f, bool loop = false,
                 float time = 0.0f) {
    AudioVoice v;
    v.id = id;
    v.clip = clip;
    v.volume = volume;
    v.pitch = pitch;
    v.loop = loop;
    v.time = time;
    return v;
}

// 0, 1/n, 2/n … scaled: the value tells where in the clip a sample came from.
std::vector<float> Ramp(int n, float scale) {
    std::vector<float> s(static_cast<size_t>(n));
    // Ramp(1000, 0.5f) holds 0.5 * 250 / 1000 = 0.125 at sample 250. The last sample stays just
    // below scale.
    for (size_t i = 0; i < s.size(); ++i) s[i] = scale * static_cast<float>(i) / static_cast<float>(n);
    return s;
}

// from counts single samples, not frames, so callers that skip whole frames pass twice their
// number. An empty range gives 0.
float PeakOf(const std::vector<float>& s, size_t from = 0) {
    float m = 0.0f;
    for (size_t i = from; i < s.size(); ++i) m = std::max(m, std::abs(s[i]));
    return m;
}

}  // namespace

TEST(SoundMixer, SilentVoicesAndAnEmptyListRenderExactZeros) {
    MixerFixture f;
    const AudioClip dc = f.Store("dc", std::vector<float>(kRate, 0.5f));
    // Besides plain zeros, a negative volume and one that is not a number must also come out
    // silent. The clip is a constant 0.5, so any gain that slipped through would show at once.
    const struct { float volume, master; } cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {-2.0f, 1.0f}, {std::nanf(""), 1.0f}};
    std::uint64_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        // A new id for each case makes it a new voice, which takes no position or gain from the
        // case before.
        f.mixer.SetVoices({Voice(id++, dc, c.volume)}, c.master);
        EXPECT_EQ(PeakOf(f.Render(512)), 0.0f);
    }
    f.mixer.SetVoices({}, 1.0f);
    EXPECT_EQ(PeakOf(f.Render(512)), 0.0f);
}

TEST(SoundMixer, VolumeAndMasterGainScaleTheOutputLinearly) {
    // The case at full volume and gain has to stay first, because its output becomes the reference
    // for the others.
    const struct { float volume, master; } cases[] = {{1.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 0.25f}, {0.5f, 0.5f}};
    std::vector<float> reference;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " x " << c.master);
        // A fresh mixer for each case starts every voice with the same fade-in, so even the first
        // frames can be compared.
        MixerFixture f;
        // The peak of 0.6 lies in the range that SoftClip leaves unchanged; louder samples would
        // be bent and no longer scale linearly.
        const AudioClip ramp = f.Store("ramp", Ramp(kRate, 0.6f));
        f.mixer.SetVoices({Voice(1, ramp, c.volume)}, c.master);
        const std::vector<float> out = f.Render(2000);
        if (reference.empty()) reference = out;
        const float expected = c.volume * c.master;
        // The odd step makes the checks alternate between left and right samples.
        for (size_t i = 0; i < out.size(); i += 37) ASSERT_NEAR(out[i], expected * reference[i], 1e-6f);
        EXPECT_GT(PeakOf(out), 0.0f);
    }
}

TEST(SoundMixer, PitchSetsHowFastTheClipIsRead) {
    for (float pitch : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(pitch);
        MixerFixture f;
        const AudioClip ramp = f.Store("ramp", Ramp(kRate, 0.5f));
        f.mixer.SetVoices({Voice(1, ramp, 1.0f, pitch)}, 1.0f);
        const int frames = 4000;
        const std::vector<float> out = f.Render(frames);
        // At pitch 2, 4000 frames use up 8000 samples of the clip, so the position is 8000 / kRate
        // seconds.
        EXPECT_NEAR(f.mixer.VoicePosition(1), static_cast<double>(pitch) * frames / kRate, 1e-9);
        // After the fade-in each frame holds the sample pitch × frame of the ramp, on both sides.
        for (int frame = SoundMixer::kRampFrames; frame < frames; frame += 101) {
            // At pitch 0.5 every other frame falls halfway between two samples. The clip is a
            // straight line, so interpolating between them gives exactly this value.
            const float expected = 0.5f * pitch * static_cast<float>(frame) / kRate;
            ASSERT_NEAR(out[2 * static_cast<size_t>(frame)], expected, 1e-5f) << "frame " << frame;
            ASSERT_NEAR(out[2 * static_cast<size_t>(frame) + 1], expected, 1e-5f);
        }
    }
}

TEST(SoundMixer, AVoiceGoesOnSmoothlyFromOneGameFrameToTheNext) {
    // The same voice handed over every game frame, with the game's own clock, sounds exactly like
    // one long render.
    MixerFixture once, framed;
    const AudioClip ramp = once.Store("ramp", Ramp(kRate, 0.5f));
    // Each mixer reads from its own bank, so this one needs the same samples under the same name
    // before it can play the clip made for the other.
    framed.Store("ramp", Ramp(kRate, 0.5f));
    const float pitch = 1.5f;
    once.mixer.SetVoices({Voice(9, ramp, 0.8f, pitch)}, 1.0f);
    const std::vector<float> whole = once.Render(3000);

    std::vector<float> pieces;
    int played = 0;
    // The uneven chunks add up to the 3000 frames of the single render, so the two outputs can be
    // compared sample by sample.
    for (int chunk : {700, 735, 512, 1053}) {
        // The clock runs in clip time, so pitch counts: after the first 700 frames the voice
        // stands at sample 1050.
        const float time = pitch * static_cast<float>(played) / static_cast<float>(kRate);
        framed.mixer.SetVoices({Voice(9, ramp, 0.8f, pitch, false, time)}, 1.0f);
        const std::vector<float> part = framed.Render(chunk);
        pieces.insert(pieces.end(), part.begin(), part.end());
        played += chunk;
    }
    ASSERT_EQ(pieces.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_FLOAT_EQ(pieces[i], whole[i]) << "sample " << i;
}

TEST(SoundMixer, TheGamesClockMovesAVoiceOnlyWhenItIsFarOff) {
    MixerFixture f;
    // Four seconds long, so that the later jump to 3.0 still lands inside the clip.
    const AudioClip ramp = f.Store("ramp", Ramp(4 * kRate, 0.5f));
    f.mixer.SetVoices({Voice(1, ramp)}, 1.0f);
    f.Render(kRate);  // one second played
    // A few frames of lag between the threads are ignored …
    f.mixer.SetVoices({Voice(1, ramp, 1.0f, 1.0f, false, 0.95f)}, 1.0f);
    f.Render(1);
    EXPECT_NEAR(f.mixer.VoicePosition(1), 1.0 + 1.0 / kRate, 1e-9);
    // … a jump of the clip (the game set its time) is followed.
    f.mixer.SetVoices({Voice(1, ramp, 1.0f, 1.0f, false, 3.0f)}, 1.0f);
    f.Render(1);
    EXPECT_NEAR(f.mixer.VoicePosition(1), 3.0 + 1.0 / kRate, 1e-9);
}

TEST(SoundMixer, AVoiceMissingFromTheListFadesOutQuicklyAndStops) {
    MixerFixture f;
    const AudioClip dc = f.Store("dc", std::vector<float>(kRate, 0.5f));
    // Looping, so that the silence checked below can't come from the clip running out.
    f.mixer.SetVoices({Voice(1, dc, 1.0f, 1.0f, true)}, 1.0f);
    const std::vector<float> before = f.Render(1000);
    ASSERT_NEAR(before[before.size() - 2], 0.5f, 1e-6f);
    f.mixer.SetVoices({}, 1.0f);
    const std::vector<float> after = f.Render(SoundMixer::kFadeFrames + 200);
    // No click: the first frame carries on from the last, then it only falls.
    EXPECT_NEAR(after[0], 0.5f, 0.01f);
    // Compares the left sample of each frame with that of the frame before it.
    for (size_t i = 1; i < SoundMixer::kFadeFrames; ++i) ASSERT_LE(after[2 * i], after[2 * (i - 1)]);
    EXPECT_EQ(PeakOf(after, 2 * SoundMixer::kFadeFrames), 0.0f);
    EXPECT_EQ(f.mixer.soundingVoiceCount(), 0);
    // A negative position is the answer for an id that no longer sounds.
    EXPECT_LT(f.mixer.VoicePosition(1), 0.0);
}

TEST(SoundMixer, APausedVoiceComesBackWhereTheGameHeldIt) {
    MixerFixture f;
    const AudioClip ramp = f.Store("ramp", Ramp(kRate, 0.5f));
    f.mixer.SetVoices({Voice(4, ramp)}, 1.0f);
    f.Render(4410);
    f.mixer.SetVoices({}, 1.0f);  // paused: the source lists no voice
    f.Render(4410);
    // The same id returns with the time at which the game held it, and has to go on from there,
    // neither from the start of the clip nor from where it would have been without the pause.
    f.mixer.SetVoices({Voice(4, ramp, 1.0f, 1.0f, false, 0.1f)}, 1.0f);
    const std::vector<float> out = f.Render(1000);
    EXPECT_NEAR(f.mixer.VoicePosition(4), 0.1 + 1000.0 / kRate, 1e-6);
    // Frame 999 is the last one rendered and was read before the final step, so it is one sample
    // behind the position checked above.
    EXPECT_NEAR(out[2 * 999], 0.5f * (0.1f + 999.0f / kRate), 1e-5f);
}

TEST(SoundMixer, ASinglePlayEndsAtTheClipsEndAndIsNotStartedAgain) {
    MixerFixture f;
    const AudioClip dc = f.Store("dc", std::vector<float>(1000, 0.5f));
    f.mixer.SetVoices({Voice(1, dc)}, 1.0f);
    // The clip has 1000 samples, so frame 999 is the last to sound and everything from frame 1000
    // on must be exactly zero.
    const std::vector<float> first = f.Render(1500);
    EXPECT_NEAR(first[2 * 999], 0.5f, 1e-6f);
    EXPECT_EQ(PeakOf(first, 2 * 1000), 0.0f);
    // The game has not yet seen the end and still lists the voice near it.
    f.mixer.SetVoices({Voice(1, dc, 1.0f, 1.0f, false, 990.0f / kRate)}, 1.0f);
    EXPECT_EQ(PeakOf(f.Render(500)), 0.0f);
    EXPECT_EQ(f.mixer.soundingVoiceCount(), 0);
}

TEST(SoundMixer, ALoopWrapsToTheStartOfItsClip) {
    MixerFixture f;
    const AudioClip ramp = f.Store("ramp", Ramp(1000, 0.5f));
    f.mixer.SetVoices({Voice(1, ramp, 1.0f, 1.0f, true)}, 1.0f);
    // 2500 frames go through the 1000 samples twice and end at sample 500. Frame 1250 therefore
    // reads sample 250, a quarter up the ramp, and frame 2100 reads sample 100.
    const std::vector<float> out = f.Render(2500);
    EXPECT_NEAR(f.mixer.VoicePosition(1), 500.0 / kRate, 1e-9);
    EXPECT_NEAR(out[2 * 1250], 0.5f * 0.25f, 1e-5f);
    EXPECT_NEAR(out[2 * 2100], 0.5f * 0.1f, 1e-5f);
}

TEST(SoundMixer, PitchZeroHoldsTheVoiceSilentWhereItIs) {
    MixerFixture f;
    const AudioClip dc = f.Store("dc", std::vector<float>(kRate, 0.5f));
    // Standing still on a constant clip would give a steady 0.5, so silence shows that pitch 0
    // mutes the voice and does not just repeat one sample.
    f.mixer.SetVoices({Voice(1, dc, 1.0f, 0.0f, false, 0.2f)}, 1.0f);
    EXPECT_EQ(PeakOf(f.Render(1000)), 0.0f);
    EXPECT_NEAR(f.mixer.VoicePosition(1), 0.2, 1e-6);
}

TEST(SoundMixer, TheMixNeverLeavesTheUnitRange) {
    MixerFixture f;
    std::vector<AudioVoice> voices;
    // Every synthesised sound at once, far too loud.
    std::uint64_t id = 1;
    for (const KnownSound& known : KnownSounds())
        voices.push_back(Voice(id++, AudioClip{std::string(known.name), known.length}, 1.0f, 1.0f, true));
    // No clip was stored in this test, so the bank has to supply the known sounds itself. The
    // lower bound below makes sure that they are heard and that the mix is not simply turned down
    // to fit.
    f.mixer.SetVoices(voices, 4.0f);
    const std::vector<float> out = f.Render(8192);
    EXPECT_LE(PeakOf(out), 1.0f);
    EXPECT_GT(PeakOf(out), 0.9f);
}

TEST(SoundMixer, SoftClipLeavesQuietSamplesAloneAndBendsLoudOnes) {
    // Equal bounds demand an exact result, as for 0.5 and -0.8; the others leave room for the
    // shape of the curve. A value that is not a number must become 0.
    const struct {
        float in, lo, hi;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},  {0.5f, 0.5f, 0.5f},      {-0.8f, -0.8f, -0.8f},       {0.9f, 0.85f, 0.9f},
        {2.0f, 0.99f, 1.0f}, {-50.0f, -1.0f, -0.99f}, {std::nanf(""), 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_GE(SoftClip(c.in), c.lo);
        EXPECT_LE(SoftClip(c.in), c.hi);
    }
    // A louder input must never come out quieter. The small allowance is for the flat top of the
    // curve, where neighbouring results can round to the same float.
    for (float x = 0.0f; x < 3.0f; x += 0.01f) ASSERT_LT(SoftClip(x), SoftClip(x + 0.01f) + 1e-7f);
}

TEST(SoundMixer, APositionalSourceIsPannedAndSoftenedByDistance) {
    SoundListener ear;
    ear.present = true;
    // The default listener stands at the origin and looks along +z, with +x on its right. The ear
    // turned away keeps 0.3 of the sound and does not fall silent.
    const struct {
        Vector3 at;
        float left, right;
    } cases[] = {
        {{0, 0, 5}, 1.0f, 1.0f},                              // ahead, near
        {{0, 0, -6}, 1.0f, 1.0f},                             // behind, near: no side to favour
        {{4, 0, 0}, 0.3f, 1.0f},                              // to the right
        {{-4, 0, 0}, 1.0f, 0.3f},                             // to the left
        {{0, 0, 2 * SoundMixer::kNearDistance}, 0.5f, 0.5f},  // twice the near distance ahead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.z);
        const StereoGain g = PositionalGain(ear, c.at);
        EXPECT_NEAR(g.left, c.left, 1e-4f);
        EXPECT_NEAR(g.right, c.right, 1e-4f);
    }
    // Turned to face +x, a source there is straight ahead.
    ear.rotation = Quaternion::Euler(0, 90, 0);
    const StereoGain ahead = PositionalGain(ear, {4, 0, 0});
    EXPECT_NEAR(ahead.left, ahead.right, 1e-4f);
    // Without a listener present nothing is placed: a source 100 units to the side still gets full
    // gain in both ears.
    const StereoGain none = PositionalGain(SoundListener{}, {100, 0, 0});
    EXPECT_EQ(none.left, 1.0f);
    EXPECT_EQ(none.right, 1.0f);
}

TEST(SoundMixer, MixesTheWorldsSourcesWithTheMasterVolume) {
    TestWorld world;
    MixerFixture f;
    const AudioClip dc = f.Store("dc", std::vector<float>(kRate, 0.5f));
    // Music on a plain object plays in the middle, a siren on a car is placed beside the listener.
    auto& music = world.Spawn<AudioSource>(
        [&](AudioSource& s) {
            s.clip = dc;
            s.loop = true;
            s.volume = 0.5f;
        },
        "Music");
    SceneObject* car = world.CreateObject("Car");
    car->transform.SetPosition({-5, 0, 0});
    // Kinematic, so that gravity doesn't move the car away from its place during world.Frame().
    car->AddComponent<Rigidbody>()->isKinematic = true;
    auto* siren = car->AddComponent<AudioSource>();
    siren->clip = f.Store("tone", std::vector<float>(kRate, 0.25f));
    siren->loop = true;
    siren->Play();
    ASSERT_TRUE(music.isPlaying());
    world.Frame();

    std::vector<AudioVoice> voices;
    AudioMixerSystem& audio = world.GetOrCreateSystem<AudioMixerSystem>();
    audio.CollectVoices(voices);
    ASSERT_EQ(voices.size(), 2u);
    SoundListener ear;
    ear.present = true;
    f.mixer.SetVoices(voices, 1.0f, ear);
    std::vector<float> out = f.Render(500);
    // The music gives 0.5 * 0.5 = 0.25 in both ears. The siren adds its 0.25 in full on the left,
    // but only 0.25 * 0.3 = 0.075 on the right.
    EXPECT_NEAR(out[2 * 400], 0.25f + 0.25f, 1e-5f);             // left: music and the siren at full
    EXPECT_NEAR(out[2 * 400 + 1], 0.25f + 0.25f * 0.3f, 1e-5f);  // right: the siren from the far side

    // -6.0206 decibels is a factor of 10^(-6.0206 / 20) = 0.5, so the left side falls from 0.5 to
    // 0.25. SetVoices still gets a master gain of 1.0, so the change has to arrive through the
    // collected voices.
    ASSERT_TRUE(audio.mixer().SetFloat("MasterVolume", -6.0206f));  // half
    voices.clear();
    audio.CollectVoices(voices);
    f.mixer.SetVoices(voices, 1.0f, ear);
    out = f.Render(500);
    EXPECT_NEAR(out[2 * 400], 0.25f, 1e-4f);

    audio.SetListenerPaused(true);
    voices.clear();
    audio.CollectVoices(voices);
    f.mixer.SetVoices(voices, 1.0f, ear);
    out = f.Render(500);
    // The first kFadeFrames frames may still hold the voices fading out, so silence is demanded
    // only after them.
    EXPECT_EQ(PeakOf(out, 2 * SoundMixer::kFadeFrames), 0.0f);
}
