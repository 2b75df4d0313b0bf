/*
 * Checks how named sounds are started, stopped, paused and muted, and how a second component plays
 * random noises by name. A manager turns each row of its table into one audio source on its own
 * object; calls by name then act on that source, and the mixer system collects what can be heard.
 * A source has a main clip, reported by isPlaying, and one-shots on top, counted apart, and many
 * checks rest on that difference. One manager at a time is reachable through a static pointer, so
 * the order in which managers are made and destroyed matters. Time moves only when a test runs
 * frames, at 60 a second.
 */
#include "core/audio_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/test_world.h"

namespace {
// The clip gets a name different from the sound's, so a lookup that used the clip name would find
// nothing. Pitch, start on awake and caption keep their defaults.
Sound Row(const char* name, float length, bool loop, float volume = 1.0f) {
    Sound s;
    s.name = name;
    s.clip = AudioClip{std::string(name) + "_clip", length};
    s.volume = volume;
    s.loop = loop;
    return s;
}

// The order of the rows is the order Playing reports. The short lengths matter too: the 0.1 s beep
// ends within a few frames, while 0.5 s for the horn lets one second of frames prove that it
// loops.
std::vector<Sound> Table() {
    return {Row("MenuTheme", 30.0f, true),    Row("RadioNoise", 5.0f, true, 0.3f),
            Row("CityAmbience", 20.0f, true), Row("RadarBeep", 0.1f, false),
            Row("Horn", 0.5f, true),          Row("DogBark", 0.2f, false),
            Row("CarAlarm", 0.2f, false),     Row("DistantSiren", 0.2f, false)};
}

// The table is filled in the setup callback because the sources are built from it, and tests look
// at them before any frame has run. No scene is loaded here, and the first frame then starts the
// city ambience, not the menu loops.
AudioManager& MakeManager(TestWorld& world, std::vector<Sound> sounds = Table()) {
    return world.Spawn<AudioManager>([&](AudioManager& m) { m.sounds = std::move(sounds); }, "AudioManager");
}

// Returns null both for an unknown name and for a row that has no source. The test with two
// managers relies on the second meaning.
AudioSource* SourceOf(AudioManager& m, std::string_view name) {
    for (Sound& s : m.sounds)
        if (s.name == name) return s.source;
    return nullptr;
}

// The names of the sounds whose source plays its main clip, in table order.
std::vector<std::string> Playing(AudioManager& m) {
    std::vector<std::string> out;
    for (Sound& s : m.sounds)
        if (s.source && s.source->isPlaying()) out.push_back(s.name);
    return out;
}

float MasterDb(World& world) {
    // Starts at a value no test expects, so a parameter that was not found cannot pass for 0 or
    // -80.
    float db = 1.0f;
    world.GetOrCreateSystem<AudioMixerSystem>().mixer().GetFloat("MasterVolume", db);
    return db;
}

// Registers the two kinds of scene: the menu at build index 0 and the city elsewhere, each with a manager.
void RegisterScenes(TestWorld& world) {
    // The table is assigned after AddComponent, so this depends on the manager building its
    // sources later than that line. Build index 0 is what marks the menu; the 2 for the city just
    // has to be something else.
    for (auto [name, index] : {std::pair{"Menu", 0}, std::pair{"GameScene", 2}}) {
        world.RegisterScene(name, index, [](World& w) {
            w.CreateObject("AudioManager")->AddComponent<AudioManager>()->sounds = Table();
        });
    }
}
}  // namespace

TEST(AudioManager, GivesEverySoundItsOwnSourceWithTheRowsSettingsAndTurnsSoundOn) {
    TestWorld world;
    // Turned down beforehand, so the 0 dB at the end can only come from the manager itself.
    world.GetOrCreateSystem<AudioMixerSystem>().mixer().SetFloat("MasterVolume", -30.0f);
    std::vector<Sound> table = Table();
    // One row gets settings unlike the others, so values copied from a wrong row or left at their
    // defaults are noticed.
    table[1].pitch = 1.5f;
    table[1].PlayOnAwake = true;
    auto& m = MakeManager(world, table);

    EXPECT_EQ(AudioManager::instance, &m);
    EXPECT_EQ(m.AudMixMaster, &world.GetOrCreateSystem<AudioMixerSystem>().master());
    std::vector<AudioSource*> onObject;
    m.gameObject()->GetComponents(onObject);
    ASSERT_EQ(onObject.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const Sound& s = m.sounds[i];
        // The sources sit on the object in the order of the rows, one for each, and a row points
        // at its own.
        ASSERT_EQ(s.source, onObject[i]) << s.name;
        EXPECT_EQ(s.source->clip, table[i].clip);
        EXPECT_FLOAT_EQ(s.source->volume, table[i].volume);
        EXPECT_FLOAT_EQ(s.source->pitch, table[i].pitch);
        EXPECT_EQ(s.source->loop, table[i].loop);
        EXPECT_EQ(s.source->playOnAwake, table[i].PlayOnAwake);
        EXPECT_EQ(s.source->outputAudioMixerGroup, m.AudMixMaster);
        // No frame has run yet, so the loops chosen by scene are still silent and the one row
        // marked to start on awake is the one that plays.
        EXPECT_EQ(s.source->isPlaying(), table[i].PlayOnAwake) << s.name;
    }
    EXPECT_FLOAT_EQ(MasterDb(world), 0.0f);
}

TEST(AudioManager, StartsTheMenuLoopsInBuildIndexZeroAndTheCityAmbienceElsewhere) {
    struct Case {
        const char* scene;
        std::vector<std::string> playing;
        // The theme line is expected in the menu and must be absent in the city.
        bool logsTheme;
    };
    for (const Case& c :
         {Case{"Menu", {"MenuTheme", "RadioNoise"}, true}, Case{"GameScene", {"CityAmbience"}, false}}) {
        TestWorld world;
        RegisterScenes(world);
        world.LoadScene(c.scene);
        ASSERT_NE(AudioManager::instance, nullptr);
        EXPECT_TRUE(Playing(*AudioManager::instance).empty());  // not before it first becomes active
        world.Frame();
        EXPECT_EQ(Playing(*AudioManager::instance), c.playing) << c.scene;
        EXPECT_EQ(world.log.Contains("PLAY THEME!", LogLevel::Info), c.logsTheme) << c.scene;
        world.RunFrames(60);
        EXPECT_EQ(Playing(*AudioManager::instance), c.playing) << "loops keep going in " << c.scene;
    }
}

TEST(AudioManager, PlayOfAPlayingLoopAddsAOneShotAndPlayOnLoopRestartsIt) {
    TestWorld world;
    auto& m = MakeManager(world);
    world.Frame();
    AudioSource* ambience = SourceOf(m, "CityAmbience");
    ASSERT_TRUE(ambience->isPlaying());
    world.RunFrames(60);
    // A position well past zero, so that going on and starting over can be told apart below.
    const float before = ambience->time();

    m.Play("CityAmbience");
    EXPECT_EQ(ambience->oneShotCount(), 1);
    // Play leaves the running loop where it was and lays a copy over it.
    EXPECT_FLOAT_EQ(ambience->time(), before);
    std::vector<AudioVoice> voices;
    ambience->GetVoices(voices);
    // Asserted because the next lines read the second entry; the main clip comes first and the
    // one-shot after it.
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(voices[1].clip, ambience->clip);
    EXPECT_FALSE(voices[1].loop);  // the copy on top plays once

    m.PlayOnLoop("CityAmbience");
    EXPECT_TRUE(ambience->isPlaying());
    // PlayOnLoop acts on the main clip instead and takes it back to the start.
    EXPECT_FLOAT_EQ(ambience->time(), 0.0f);
}

TEST(AudioManager, PlayOfAOneShotSoundLeavesItsSourceIdleOnceTheClipEnds) {
    TestWorld world;
    auto& m = MakeManager(world);
    AudioSource* beep = SourceOf(m, "RadarBeep");
    m.Play("RadarBeep");
    m.Play("RadarBeep");
    // Two calls overlap rather than replace each other. isPlaying stays false, because a one-shot
    // does not count as the main clip.
    EXPECT_EQ(beep->oneShotCount(), 2);
    EXPECT_FALSE(beep->isPlaying());
    // Six frames are exactly the 0.1 s of the clip; the seventh takes the end clear of rounding.
    world.RunFrames(7);
    EXPECT_EQ(beep->oneShotCount(), 0);
}

TEST(AudioManager, StopSoundOfASilentHornChangesNothingAndStopsAPlayingOne) {
    TestWorld world;
    auto& m = MakeManager(world);
    world.Frame();
    AudioSource* horn = SourceOf(m, "Horn");
    // The set that plays before the horn is touched; both halves of the test must come back to it.
    const std::vector<std::string> before = Playing(m);
    m.StopSound("Horn");
    EXPECT_FALSE(horn->isPlaying());
    EXPECT_EQ(Playing(m), before);
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 0);

    m.PlayOnLoop("Horn");  // the horn button held
    world.RunFrames(60);
    EXPECT_TRUE(horn->isPlaying());  // past the end of its clip: it loops
    m.StopSound("Horn");             // released
    EXPECT_FALSE(horn->isPlaying());
    EXPECT_EQ(Playing(m), before);
}

TEST(AudioManager, PauseSoundHoldsTheSoundWhereItIs) {
    TestWorld world;
    auto& m = MakeManager(world);
    world.Frame();
    AudioSource* ambience = SourceOf(m, "CityAmbience");
    world.RunFrames(30);
    m.PauseSound("CityAmbience");
    // The position is read after the pause, so the half second that follows must add nothing to
    // it.
    const float held = ambience->time();
    world.RunFrames(30);
    EXPECT_TRUE(ambience->isPaused());
    EXPECT_FLOAT_EQ(ambience->time(), held);
}

TEST(AudioManager, SoundStateOffSilencesEveryVoiceWithoutStoppingAny) {
    TestWorld world;
    auto& m = MakeManager(world);
    world.Frame();
    m.PlayOnLoop("Horn");
    m.Play("RadarBeep");
    m.SoundState(false);
    // -80 dB is the mute level of the master volume. The sources keep their own volumes, which is
    // why sound can come back without starting anything again.
    EXPECT_FLOAT_EQ(MasterDb(world), -80.0f);

    std::vector<AudioVoice> voices;
    world.GetOrCreateSystem<AudioMixerSystem>().CollectVoices(voices);
    // The ambience, the horn and the one-shot beep. They are still collected while muted, each
    // with a resulting volume of 0.
    ASSERT_EQ(voices.size(), 3u);
    for (const AudioVoice& v : voices) EXPECT_FLOAT_EQ(v.volume, 0.0f) << v.clip.name;
    world.RunFrames(30);
    EXPECT_EQ(Playing(m), (std::vector<std::string>{"CityAmbience", "Horn"}));
    // Half a second of silence still moves the loop on by half a second, so after unmuting it goes
    // on where it would have been.
    EXPECT_NEAR(SourceOf(m, "CityAmbience")->time(), 0.5f, 1e-3f);

    m.SoundState(true);
    voices.clear();
    world.GetOrCreateSystem<AudioMixerSystem>().CollectVoices(voices);
    // One voice fewer than before: the beep lasted 0.1 s and ended while the sound was off.
    ASSERT_EQ(voices.size(), 2u);
    for (const AudioVoice& v : voices) EXPECT_GT(v.volume, 0.0f) << v.clip.name;
}

TEST(AudioManager, AMissingNameWarnsAndChangesNothing) {
    using Op = void (AudioManager::*)(std::string_view);
    // The four calls share one signature, so a member pointer runs the same checks on each, in a
    // fresh world every time.
    for (Op op :
         {&AudioManager::Play, &AudioManager::PlayOnLoop, &AudioManager::PauseSound, &AudioManager::StopSound}) {
        TestWorld world;
        auto& m = MakeManager(world);
        world.Frame();
        (m.*op)("Siren");
        const std::vector<LogLine> lines = world.log.TakeLines();
        // Exactly one line at any level, so neither a second warning nor an extra info line may
        // slip in.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_EQ(lines[0].text, "Sound Siren not found");
        EXPECT_EQ(Playing(m), std::vector<std::string>{"CityAmbience"});
        for (Sound& s : m.sounds) EXPECT_EQ(s.source->oneShotCount(), 0);
    }
}

TEST(AudioManager, TheFirstRowWithAMatchingNameWins) {
    TestWorld world;
    std::vector<Sound> table = {Row("Horn", 1.0f, true), Row("Horn", 1.0f, true)};
    // Both rows share the name Horn; the different clip tells them apart should the wrong one be
    // picked.
    table[1].clip.name = "other_horn";
    auto& m = MakeManager(world, table);
    m.PlayOnLoop("Horn");
    m.Play("Horn");
    // PlayOnLoop and Play are both tried, since each must settle on the first row and leave the
    // second untouched.
    EXPECT_TRUE(m.sounds[0].source->isPlaying());
    EXPECT_EQ(m.sounds[0].source->oneShotCount(), 1);
    EXPECT_FALSE(m.sounds[1].source->isPlaying());
    EXPECT_EQ(m.sounds[1].source->oneShotCount(), 0);
}

TEST(AudioManager, PlayThemeLogsAndStartsTheMenuTheme) {
    TestWorld world;
    auto& m = MakeManager(world);
    m.PlayTheme();
    // A different text from the line logged when the menu scene starts, so the two ways of
    // starting the theme can be told apart in the log.
    EXPECT_TRUE(world.log.Contains("PLAY MENU THEME!", LogLevel::Info));
    EXPECT_TRUE(SourceOf(m, "MenuTheme")->isPlaying());
}

TEST(AudioManager, ASecondManagerDestroysItsOwnObjectAndLeavesTheFirstPlaying) {
    TestWorld world;
    auto& first = MakeManager(world);
    world.RunFrames(30);
    AudioSource* ambience = SourceOf(first, "CityAmbience");
    const float before = ambience->time();
    // Muted on purpose: a manager turns the sound on when it starts, so a copy that got that far
    // would lift the level from -80.
    first.SoundState(false);

    auto& second = MakeManager(world);
    EXPECT_EQ(AudioManager::instance, &first);
    // The copy gave up before building its sources, so its rows still have none.
    EXPECT_EQ(SourceOf(second, "CityAmbience"), nullptr);
    EXPECT_FLOAT_EQ(MasterDb(world), -80.0f);  // the copy does not turn the sound back on
    // The copy's object is gone only after a frame, while the static pointer was already right
    // before it.
    world.Frame();
    EXPECT_TRUE(second.gameObject()->isDestroyed());
    EXPECT_FALSE(first.gameObject()->isDestroyed());
    EXPECT_EQ(AudioManager::instance, &first);
    EXPECT_NEAR(ambience->time(), before + 1.0f / 60.0f, 1e-4f);  // not restarted by the copy
    // Counted in the mixer and not on the object, so leftover sources of the copy would be found
    // too.
    EXPECT_EQ(world.GetOrCreateSystem<AudioMixerSystem>().sources().size(), first.sounds.size());
}

TEST(AudioManager, TheNextScenesManagerTakesThePlaceOnceTheOldSceneHasEnded) {
    TestWorld world;
    RegisterScenes(world);
    world.LoadScene("GameScene");
    ASSERT_NE(AudioManager::instance, nullptr);
    // The id is kept and not the pointer, because the object itself no longer exists after the
    // next scene load.
    const std::uint64_t cityObject = AudioManager::instance->gameObject()->id();
    world.Frame();

    world.LoadScene("Menu");  // the city's objects are freed here
    ASSERT_NE(AudioManager::instance, nullptr);
    // Not null is not enough: the pointer must lead to the menu's manager and not to the freed one
    // of the city.
    EXPECT_NE(AudioManager::instance->gameObject()->id(), cityObject);
    EXPECT_EQ(world.FindById(cityObject), nullptr);
    world.Frame();
    EXPECT_EQ(Playing(*AudioManager::instance), (std::vector<std::string>{"MenuTheme", "RadioNoise"}));
    // Only the live manager's sources are left to be heard.
    EXPECT_EQ(world.GetOrCreateSystem<AudioMixerSystem>().sources().size(), Table().size());

    world.Destroy(AudioManager::instance->gameObject());
    world.Frame();
    // Destroying the live manager clears the static pointer, so later code finds null and not a
    // dead object.
    EXPECT_EQ(AudioManager::instance, nullptr);
}

// ---------------------------------------------------------------- RandomSounds

namespace {
// Equal bounds give a fixed interval, which the tests below use to count plays exactly.
RandomSounds& MakeRandom(TestWorld& world, std::vector<std::string> names, float minInterval, float maxInterval) {
    return world.Spawn<RandomSounds>(
        [&](RandomSounds& r) {
            r.soundList = std::move(names);
            r.minInterval = minInterval;
            r.maxInterval = maxInterval;
        },
        "CityNoises");
}
}  // namespace

TEST(RandomSounds, AListOfThreeNamesNeverPlaysTheSameNameTwiceInARow) {
    TestWorld world;
    auto& m = MakeManager(world);
    // The world is not run in this test, so the intervals do not matter and each play comes from a
    // direct call. No clip ends either, which lets the one-shot counts add up to the full number
    // of plays.
    auto& r = MakeRandom(world, {"DogBark", "CarAlarm", "DistantSiren"}, 1.0f, 2.0f);
    std::map<std::string, int> plays;
    std::string previous;
    for (int i = 0; i < 300; ++i) {
        r.PlayRandomSound();
        ASSERT_NE(r.currentClip, previous) << "play " << i;
        previous = r.currentClip;
        ++plays[r.currentClip];
    }
    ASSERT_EQ(plays.size(), 3u);
    for (const auto& [name, count] : plays) {
        // An even draw gives about 100 of the 300 to each name, so 60 leaves room for chance.
        EXPECT_GT(count, 60) << name;                         // each of the three is drawn, not just two of them
        EXPECT_EQ(SourceOf(m, name)->oneShotCount(), count);  // played through the manager, once each
    }
}

TEST(RandomSounds, PlaysAfterEveryIntervalBetweenTheMinimumAndTheMaximum) {
    TestWorld world;
    MakeManager(world);
    auto& r = MakeRandom(world, {"DogBark", "CarAlarm", "DistantSiren"}, 1.0f, 3.0f);
    std::vector<double> playedAt;
    std::string last;
    while (world.time.time < 60.0) {
        world.Frame();
        // A change of name is the sign of a play. This works because the same name is not drawn
        // twice in a row; with repeats allowed, two plays would look like one long gap.
        if (r.currentClip != last) {
            playedAt.push_back(world.time.time);
            last = r.currentClip;
        }
    }
    // Even with each interval near its longest, 60 seconds hold about 20 plays; the average of 2
    // seconds gives about 30.
    ASSERT_GE(playedAt.size(), 20u);
    // A play is seen at the end of a frame, up to 1/60 s after it was due. That can lengthen one
    // gap or shorten the next.
    const double slack = 1.0 / 60.0 + 1e-6;
    EXPECT_GE(playedAt[0], 1.0 - 1e-6);
    EXPECT_LE(playedAt[0], 3.0 + slack);
    double shortest = 10.0, longest = 0.0;
    for (size_t i = 1; i < playedAt.size(); ++i) {
        const double gap = playedAt[i] - playedAt[i - 1];
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
    }
    EXPECT_GE(shortest, 1.0 - slack);
    EXPECT_LE(longest, 3.0 + slack);
    EXPECT_LT(shortest, 1.5);  // the intervals really vary across the range
    EXPECT_GT(longest, 2.5);
}

TEST(RandomSounds, ANameMissingFromTheTableIsWarnedAboutAndTheNoisesGoOn) {
    TestWorld world;
    MakeManager(world);
    auto& r = MakeRandom(world, {"DogBark", "Thunder"}, 1.0f, 1.0f);
    world.AdvanceGameSeconds(10.5);
    // With two names and no repeats the draws must alternate. Ten plays fall into 10.5 seconds, so
    // five are the missing one whichever name came first.
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 5);  // every other play is the missing one
    EXPECT_TRUE(world.log.Contains("Sound Thunder not found", LogLevel::Warning));
    // A missing name must not break the chain: the next play is still scheduled.
    EXPECT_TRUE(r.IsInvoking("PlayRandomSound"));
}

TEST(RandomSounds, AListWithoutASecondNameWarnsInsteadOfDrawingForever) {
    struct Case {
        std::vector<std::string> names;
        int playsBeforeStopping;
    };
    // What counts is different names, not entries, so the list with DogBark twice behaves like the
    // one with a single name. Its first play works; the second finds nothing else to draw, warns
    // and ends the chain. The empty list gets no play at all.
    for (const Case& c : {Case{{}, 0}, Case{{"DogBark"}, 1}, Case{{"DogBark", "DogBark"}, 1}}) {
        TestWorld world;
        auto& m = MakeManager(world, {Row("DogBark", 100.0f, false)});  // every bark still sounds at the end
        auto& r = MakeRandom(world, c.names, 1.0f, 1.0f);
        // Time for five plays, so a chain that went on would show up as more barks or more than
        // one warning.
        world.AdvanceGameSeconds(5.5);
        EXPECT_EQ(SourceOf(m, "DogBark")->oneShotCount(), c.playsBeforeStopping);
        const auto& lines = world.log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const LogLine& l) {
                                    return l.text ==
                                           "RandomSounds on CityNoises needs at least two different sound names";
                                }),
                  1);
        EXPECT_FALSE(r.IsInvoking("PlayRandomSound"));
    }
}

TEST(RandomSounds, OnAStreamOfItsOwnTheNoisesLeaveTheWorldsDrawsAlone) {
    // Runs the noises for ten seconds and returns the next number from the world's stream. That
    // number depends on how many draws were taken before it, so it reveals whether the noises took
    // any.
    auto worldDrawAfterNoises = [](std::uint32_t ownSeed) {
        TestWorld world;
        world.random.Seed(7);
        MakeManager(world);
        RandomSounds& r = world.Spawn<RandomSounds>([&](RandomSounds& s) {
            s.soundList = {"DogBark", "CarAlarm", "DistantSiren"};
            s.minInterval = 0.5f;
            s.maxInterval = 1.0f;
            // 0 means that the noises share the world's stream; another value gives them their
            // own.
            s.ownSeed = ownSeed;
        });
        world.AdvanceGameSeconds(10.0);
        EXPECT_FALSE(r.currentClip.empty());
        return world.random.NextU32();
    };
    TestWorld quiet;
    quiet.random.Seed(7);
    // The manager is present here as well, so the noises are the one difference between the runs
    // being compared.
    MakeManager(quiet);
    quiet.AdvanceGameSeconds(10.0);
    const std::uint32_t untouched = quiet.random.NextU32();
    EXPECT_EQ(worldDrawAfterNoises(99), untouched);
    EXPECT_NE(worldDrawAfterNoises(0), untouched) << "on the world's stream the noises do draw from it";
}

TEST(AudioManager, ASoundWithACaptionAnnouncesItWhenItStartsAndOneWithoutDoesNot) {
    TestWorld world;
    std::vector<Sound> table = Table();
    table.push_back(Row("PoliceRadio", 8.0f, true));
    table.back().caption = "Radio: all units";
    AudioManager& audio = MakeManager(world, table);
    std::vector<std::string> heard;
    // The event is static and outlives this test, while the handler holds a reference to the local
    // list. It has to be removed before the list goes away.
    const EventToken token = AudioManager::OnCaption.Add([&](std::string_view words) { heard.emplace_back(words); });
    audio.PlayOnLoop("PoliceRadio");
    audio.Play("RadarBeep");
    audio.Play("PoliceRadio");
    AudioManager::OnCaption.Remove(token);
    // Two entries from three calls: PlayOnLoop and Play each announce the radio, and the beep
    // without a caption adds nothing, not even an empty text.
    EXPECT_EQ(heard, (std::vector<std::string>{"Radio: all units", "Radio: all units"}));
}
