/*
 * Checks how audio sources keep their play position, how their sounds are gathered as voices and
 * how mixer volumes reach those voices. Sources are spawned in a test world, frames of a sixtieth
 * of a second move them on, and the mixer system then collects the main clip and the one-shots
 * with volume, position and id. Muting or a silent group only brings a voice's volume to zero
 * while its time runs on, whereas a pause holds the time and yields no voices. Fields that decide
 * the start are set in the spawn callback, before the source wakes.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_world.h"

namespace {
// The expected times count frames of this length: 30 frames make 0.5 s and 6 make 0.1 s.
constexpr float kFrame = 1.0f / 60.0f;

AudioClip Clip(const char* name, float length) { return AudioClip{name, length}; }

// A source with a clip, woken with its fields set; plays at once unless told otherwise.
AudioSource& MakeSource(TestWorld& world, AudioClip clip, bool loop = true, bool playOnAwake = true,
                        const char* name = "Speaker") {
    // Whether the source starts is settled on enabling, which has already happened when Spawn
    // returns; a flag set afterwards would be too late for the first start.
    return world.Spawn<AudioSource>(
        [&](AudioSource& s) {
            s.clip = clip;
            s.loop = loop;
            s.playOnAwake = playOnAwake;
        },
        name);
}

// Collects into a fresh list, so a call shows the voices of that moment only. Tests that index the
// result rely on a source's main clip coming ahead of its one-shots.
std::vector<AudioVoice> Voices(TestWorld& world) {
    std::vector<AudioVoice> out;
    world.GetOrCreateSystem<AudioMixerSystem>().CollectVoices(out);
    return out;
}

// Starts playing from inside a frame hook, to see which frame's time the clip first gets.
class PlaysInUpdate : public Component {
public:
    AudioSource* source = nullptr;
    void Update() override {
        // Play rewinds a clip that is already running, so without the check on isPlaying the time
        // would be set back to zero in every frame.
        if (source && !source->isPlaying()) source->Play();
    }
};
}  // namespace

TEST(AudioSource, PlaysWhenEnabledOnlyWithPlayOnAwakeAndStopsWhenDisabled) {
    for (bool playOnAwake : {true, false}) {
        TestWorld world;
        auto& s = MakeSource(world, Clip("hum", 2.0f), true, playOnAwake);
        // Checked before any frame has run: the start belongs to the spawn itself and does not
        // wait for the first update.
        EXPECT_EQ(s.isPlaying(), playOnAwake);
        world.RunFrames(3);
        EXPECT_EQ(s.isPlaying(), playOnAwake);

        s.gameObject()->SetActive(false);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_FLOAT_EQ(s.time(), 0.0f);
        s.gameObject()->SetActive(true);
        EXPECT_EQ(s.isPlaying(), playOnAwake);
        EXPECT_FLOAT_EQ(s.time(), 0.0f);  // enabled again: from the start
    }
}

TEST(AudioSource, TimeFollowsRealTimeAndWrapsAroundALoop) {
    TestWorld world;
    world.time.timeScale = 0.0f;  // the pause screen: game time stands, music goes on
    auto& s = MakeSource(world, Clip("hum", 1.0f));
    // 90 frames are 1.5 s of real time, which leaves 0.5 s after one pass of the 1 s loop. Game
    // time stays at 0 because its scale is zero.
    world.RunFrames(90);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    EXPECT_DOUBLE_EQ(world.time.time, 0.0);
}

TEST(AudioSource, ASinglePlayEndsAtTheEndOfItsClipAndRewinds) {
    TestWorld world;
    // A length of 0.49 s lies between 29 frames (0.483 s) and 30 frames (0.5 s). The clip
    // therefore still plays after the 29th and has ended after the 30th, and rounding at a frame
    // boundary cannot tip the result.
    auto& s = MakeSource(world, Clip("bleep", 0.49f), false);
    world.RunFrames(29);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 29 * kFrame, 1e-4f);
    world.RunFrames(1);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    EXPECT_TRUE(Voices(world).empty());
}

TEST(AudioSource, PitchScalesHowFastTheClipPlays) {
    struct Case {
        float pitch, timeAfterHalfASecond;
    };
    // Over half a second, pitch 2 covers 1.0 s of the clip and pitch 0.5 covers 0.25 s. The clip
    // is 10 s long, so no case reaches its end. Pitch 0 holds the position, yet the source still
    // counts as playing.
    for (const Case& c : {Case{1.0f, 0.5f}, Case{2.0f, 1.0f}, Case{0.5f, 0.25f}, Case{0.0f, 0.0f}}) {
        TestWorld world;
        auto& s = world.Spawn<AudioSource>([&](AudioSource& a) {
            a.clip = Clip("hum", 10.0f);
            a.pitch = c.pitch;
        });
        world.RunFrames(30);
        EXPECT_NEAR(s.time(), c.timeAfterHalfASecond, 1e-3f) << "pitch " << c.pitch;
        EXPECT_TRUE(s.isPlaying());
    }
}

TEST(AudioSource, AClipStartedDuringAFrameFirstAdvancesOnTheNextFrame) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("hum", 5.0f), true, false);
    world.Spawn<PlaysInUpdate>([&](PlaysInUpdate& p) { p.source = &s; });
    // Play is called inside this frame, so the clip is given none of its time; the next frame
    // brings the first sixtieth of a second.
    world.Frame();
    ASSERT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    world.Frame();
    EXPECT_NEAR(s.time(), kFrame, 1e-6f);
}

TEST(AudioSource, PlayOneShotAddsAVoiceOnTopThatEndsWithItsClip) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("engine", 2.0f));
    s.volume = 0.8f;
    world.RunFrames(30);
    // The second argument scales the source's volume for this voice alone: 0.8 times 0.5 gives
    // 0.4, while the main clip stays at 0.8.
    s.PlayOneShot(Clip("beep", 0.11f), 0.5f);

    std::vector<AudioVoice> voices = Voices(world);
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].clip.name, "engine");
    EXPECT_TRUE(voices[0].loop);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.8f);
    EXPECT_EQ(voices[1].clip.name, "beep");
    EXPECT_FALSE(voices[1].loop);
    EXPECT_FLOAT_EQ(voices[1].volume, 0.4f);
    EXPECT_FLOAT_EQ(voices[1].time, 0.0f);
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);  // the main clip was not restarted

    // The beep lasts 0.11 s: six frames reach 0.1 s and the seventh, at 0.117 s, ends it. By then
    // the main clip has run 30 + 7 = 37 frames.
    world.RunFrames(6);
    EXPECT_EQ(s.oneShotCount(), 1);
    world.RunFrames(1);
    EXPECT_EQ(s.oneShotCount(), 0);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 37 * kFrame, 1e-3f);
}

TEST(AudioSource, OneShotsStackAndPlayRestartsOnlyTheMainClip) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("engine", 2.0f));
    world.RunFrames(30);
    s.PlayOneShot(Clip("beep", 1.0f));
    s.PlayOneShot(Clip("beep", 1.0f));
    // The first voice is the main clip. Its id is read before the restart so that the change can
    // be seen afterwards.
    const std::uint64_t mainId = Voices(world).front().id;
    s.Play();
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    EXPECT_EQ(s.oneShotCount(), 2);
    std::vector<AudioVoice> voices = Voices(world);
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_NE(voices[0].id, mainId);  // a restart is a new voice to the presenter
    // Two one-shots of the same clip need separate ids, or the presenter could not tell one from
    // the other.
    EXPECT_NE(voices[1].id, voices[2].id);
}

TEST(AudioSource, PauseHoldsEveryVoiceWhereItIsAndUnPauseGoesOn) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("engine", 4.0f));
    world.RunFrames(30);
    s.PlayOneShot(Clip("beep", 1.0f));
    world.RunFrames(6);
    // At this point the main clip stands at 0.6 s and the beep at 0.1 s. The 60 paused frames that
    // follow must add nothing to either.
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(s.isPaused());
    world.RunFrames(60);
    EXPECT_NEAR(s.time(), 0.6f, 1e-3f);
    EXPECT_TRUE(Voices(world).empty());

    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    // Six more frames take the main clip from 0.6 to 0.7 s and the beep from 0.1 to 0.2 s, so both
    // go on from where they were held.
    world.RunFrames(6);
    EXPECT_NEAR(s.time(), 0.7f, 1e-3f);
    std::vector<AudioVoice> voices = Voices(world);
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_NEAR(voices[1].time, 0.2f, 1e-3f);
}

TEST(AudioSource, StopEndsEveryVoiceAndPauseOfASilentSourceDoesNothing) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("engine", 4.0f));
    world.RunFrames(30);
    s.PlayOneShot(Clip("beep", 1.0f));
    s.Pause();
    // Stopping a paused source clears the pause as well as the voices, so no paused state is left
    // over for the next start.
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_FALSE(s.isPaused());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    EXPECT_EQ(s.oneShotCount(), 0);

    // With nothing playing there is nothing to hold, and the source must not be marked as paused.
    s.Pause();
    EXPECT_FALSE(s.isPaused());
    s.Stop();  // stopping a silent source is harmless
    EXPECT_TRUE(Voices(world).empty());
}

TEST(AudioSource, MutedSourcesKeepPlayingUnheard) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("engine", 4.0f));
    s.mute = true;
    world.RunFrames(30);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    // The voice stays in the list at volume 0 instead of being dropped, so a muted source can
    // still be followed by its id and time.
    std::vector<AudioVoice> voices = Voices(world);
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.0f);
}

TEST(AudioSource, PlayingADisabledSourceOrAOneShotWithoutClipWarnsAndDoesNothing) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("engine", 4.0f), true, false);
    // Play and PlayOneShot on the disabled source warn once each, which makes 2. The empty clip
    // adds the third warning after enabling. The source was made with playOnAwake off, so enabling
    // it again starts nothing by itself.
    s.SetEnabled(false);
    s.Play();
    s.PlayOneShot(Clip("beep", 1.0f));
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotCount(), 0);
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 2);

    s.SetEnabled(true);
    s.PlayOneShot(AudioClip{});
    EXPECT_EQ(s.oneShotCount(), 0);
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 3);
}

TEST(AudioSource, VoicesCarryTheSourcePositionInCreationOrder) {
    TestWorld world;
    auto& a = MakeSource(world, Clip("a", 1.0f), true, true, "A");
    auto& b = MakeSource(world, Clip("b", 1.0f), true, true, "B");
    // The positions are set after spawning and in reverse order. The voices must still come in
    // creation order and carry the place the source has when they are collected.
    b.transform().SetPosition({3, 0, -2});
    a.transform().SetPosition({1, 2, 3});
    std::vector<AudioVoice> voices = Voices(world);
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[0].source, &a);
    EXPECT_EQ(voices[0].position, Vector3(1, 2, 3));
    EXPECT_EQ(voices[1].source, &b);
    EXPECT_EQ(voices[1].position, Vector3(3, 0, -2));

    const std::uint64_t id = voices[0].id;
    world.RunFrames(5);
    EXPECT_EQ(Voices(world)[0].id, id);  // the same voice while it plays
}

TEST(AudioSource, ADestroyedSourceLeavesTheMixerSystem) {
    TestWorld world;
    auto& s = MakeSource(world, Clip("engine", 4.0f));
    AudioMixerSystem& system = world.GetOrCreateSystem<AudioMixerSystem>();
    ASSERT_EQ(system.sources().size(), 1u);
    // The source must be off the system's list once the next frame has run, or collecting voices
    // would reach a destroyed object.
    world.Destroy(s.gameObject());
    world.Frame();
    EXPECT_TRUE(system.sources().empty());
    EXPECT_TRUE(Voices(world).empty());
}

TEST(AudioMixer, GroupVolumesInDecibelsMultiplyDownTheTree) {
    struct Case {
        float masterDb, childDb, gain;
    };
    // A gain is 10 to the power of dB / 20, and gains multiply down the tree: -20 dB is 0.1, and
    // two levels of -6.0206 dB are 0.5 times 0.5 = 0.25. A group at -80 dB counts as fully silent,
    // so a child at +20 dB cannot lift it. Simply adding the decibels would give -60 dB, a gain of
    // 0.001, which the tolerance of 1e-4 would reject.
    for (const Case& c : {Case{0, 0, 1.0f}, Case{-20, 0, 0.1f}, Case{-6.0206f, -6.0206f, 0.25f}, Case{6.0206f, 0, 2.0f},
                          Case{-80, 20, 0.0f}, Case{0, -80, 0.0f}, Case{-200, 0, 0.0f}}) {
        AudioMixer mixer("Test");
        AudioMixerGroup& child = mixer.AddGroup("Effects");
        mixer.master().SetVolumeDb(c.masterDb);
        child.SetVolumeDb(c.childDb);
        EXPECT_EQ(child.parent(), &mixer.master());
        EXPECT_NEAR(child.gain(), c.gain, 1e-4f) << c.masterDb << " dB over " << c.childDb << " dB";
    }
}

TEST(AudioMixer, ExposedParametersAreReadAndWrittenByNameAndClamped) {
    AudioMixer mixer("Test");
    AudioMixerGroup& music = mixer.AddGroup("Music");
    mixer.ExposeVolume("MusicVolume", music);
    // Preset to 1 to show that a failed read leaves the caller's variable as it was.
    float value = 1.0f;
    EXPECT_FALSE(mixer.SetFloat("Nothing", -10.0f));
    EXPECT_FALSE(mixer.GetFloat("Nothing", value));
    EXPECT_FLOAT_EQ(value, 1.0f);

    EXPECT_TRUE(mixer.SetFloat("MusicVolume", -12.0f));
    EXPECT_FLOAT_EQ(music.volumeDb(), -12.0f);
    EXPECT_FLOAT_EQ(mixer.master().volumeDb(), 0.0f);
    // Levels out of range are accepted and clamped: 45 reads back as the upper limit, and -500
    // further down as the silent level.
    EXPECT_TRUE(mixer.SetFloat("MusicVolume", 45.0f));
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, AudioMixerGroup::kMaxDb);
    EXPECT_TRUE(mixer.SetFloat("MusicVolume", -500.0f));
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, AudioMixerGroup::kSilentDb);
    // The call still returns true, since the name is known. The level to be kept is the silent one
    // set just before.
    EXPECT_TRUE(mixer.SetFloat("MusicVolume", std::nanf("")));
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", value));
    EXPECT_FLOAT_EQ(value, AudioMixerGroup::kSilentDb);  // not a number changes nothing
    EXPECT_EQ(mixer.FindGroup("Music"), &music);
    EXPECT_EQ(mixer.FindGroup("Voices"), nullptr);
}

TEST(AudioMixerSystem, OneMasterMixerPerWorldSilencesWithoutStopping) {
    TestWorld world;
    AudioMixerSystem& system = world.GetOrCreateSystem<AudioMixerSystem>();
    EXPECT_EQ(&world.GetOrCreateSystem<AudioMixerSystem>(), &system);
    auto& s = MakeSource(world, Clip("engine", 4.0f));
    // No group was assigned to the source, so its output falls back to the master.
    EXPECT_EQ(&s.output(), &system.master());

    // The system's own mixer already exposes MasterVolume; the test does not have to register it.
    ASSERT_TRUE(system.mixer().SetFloat("MasterVolume", AudioMixerGroup::kSilentDb));
    world.RunFrames(30);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5f, 1e-3f);
    ASSERT_EQ(Voices(world).size(), 1u);
    EXPECT_FLOAT_EQ(Voices(world)[0].volume, 0.0f);

    ASSERT_TRUE(system.mixer().SetFloat("MasterVolume", 0.0f));
    EXPECT_FLOAT_EQ(Voices(world)[0].volume, 1.0f);
}

TEST(AudioMixerSystem, ASourceIsHeardThroughItsOwnGroup) {
    TestWorld world;
    AudioMixerSystem& system = world.GetOrCreateSystem<AudioMixerSystem>();
    AudioMixerGroup& effects = system.mixer().AddGroup("Effects");
    effects.SetVolumeDb(-20.0f);
    auto& s = world.Spawn<AudioSource>([&](AudioSource& a) {
        a.clip = Clip("engine", 4.0f);
        a.volume = 0.5f;
        a.outputAudioMixerGroup = &effects;
    });
    ASSERT_TRUE(s.isPlaying());
    // A group at -20 dB has a gain of 0.1, which times the source volume of 0.5 gives 0.05. The
    // master stays at 0 dB and changes nothing.
    EXPECT_NEAR(Voices(world)[0].volume, 0.05f, 1e-5f);
}

TEST(AudioMixerSystem, TheListenerPauseHoldsEverySourceAcrossSceneLoads) {
    TestWorld world;
    // Nothing in this scene calls Play: the source starts by itself, as playOnAwake is on by
    // default.
    world.RegisterScene("Other", 1, [](World& w) {
        w.CreateObject("Speaker")->AddComponent<AudioSource>()->clip = AudioClip{"hum", 4.0f};
    });
    auto& s = MakeSource(world, Clip("engine", 4.0f));
    AudioMixerSystem& system = world.GetOrCreateSystem<AudioMixerSystem>();
    system.SetListenerPaused(true);
    world.RunFrames(30);
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    EXPECT_TRUE(Voices(world).empty());

    // The pause belongs to the system and not to a source. After the load the only source listed
    // is the new speaker, and it is held at 0 although it was created after the pause was set.
    world.LoadScene("Other");
    EXPECT_TRUE(system.listenerPaused());
    world.RunFrames(30);
    ASSERT_EQ(system.sources().size(), 1u);
    EXPECT_FLOAT_EQ(system.sources()[0]->time(), 0.0f);
    system.SetListenerPaused(false);
    world.RunFrames(30);
    EXPECT_NEAR(system.sources()[0]->time(), 0.5f, 1e-3f);
    EXPECT_EQ(Voices(world).size(), 1u);
}

TEST(DescribeAudio, ListsPlayingSourcesTheirOneShotsAndTheMasterVolume) {
    TestWorld world;
    auto& siren = MakeSource(world, Clip("siren", 2.0f), true, true, "PoliceCar");
    // This source never starts, so two of the three appear under playing. The radio stays in that
    // list with its paused flag set, although a paused source yields no voice to the mixer.
    MakeSource(world, Clip("quiet", 2.0f), false, false, "Idle");
    auto& radio = MakeSource(world, Clip("chatter", 8.0f), true, true, "Radio");
    world.RunFrames(30);
    radio.Pause();
    siren.PlayOneShot(Clip("horn", 1.0f));
    world.GetOrCreateSystem<AudioMixerSystem>().mixer().SetFloat("MasterVolume", -80.0f);

    const Value report = DescribeAudio(world);
    EXPECT_EQ(report["masterVolume"].AsReal(), -80.0);
    // The fallback is the opposite of the expected value, so an absent key fails the check instead
    // of passing as false.
    EXPECT_FALSE(report["listenerPaused"].AsBool(true));
    const Value& playing = report["playing"];
    ASSERT_EQ(playing.size(), 2u);
    EXPECT_EQ(playing[0]["name"].AsString(), "PoliceCar");
    EXPECT_EQ(playing[0]["clip"].AsString(), "siren");
    EXPECT_TRUE(playing[0]["loop"].AsBool());
    EXPECT_FALSE(playing[0]["paused"].AsBool(true));
    EXPECT_NEAR(playing[0]["time"].AsReal(), 0.5, 1e-3);
    EXPECT_EQ(playing[1]["name"].AsString(), "Radio");
    EXPECT_TRUE(playing[1]["paused"].AsBool());
    const Value& oneShots = report["oneShots"];
    ASSERT_EQ(oneShots.size(), 1u);
    EXPECT_EQ(oneShots[0]["name"].AsString(), "PoliceCar");
    EXPECT_EQ(oneShots[0]["clip"].AsString(), "horn");
}
