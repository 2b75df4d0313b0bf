/*
 * Tests the sound catalogue from two sides: the game's own data through LoadSoundTable and
 * LoadSoundSettings, and small JSON texts through ReadSoundTable and ReadSoundSettings. The
 * readers return false as soon as something is refused but still keep the valid remainder, so the
 * malformed cases check the return value, the data kept and the logged messages together. One test
 * also hands the loaded table to an AudioManager and looks for a loop that is playing after a
 * frame.
 */
#include "content/sound_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/test_world.h"

namespace {
// Captures the log without echoing the expected errors to the console.
struct QuietLog : LogCapture {
    // The console switch is shared by the whole program. The destructor turns it back on even when
    // a fatal assertion leaves the test early, but it sets it to on rather than to its earlier
    // state.
    QuietLog() { Log::SetConsoleEnabled(false); }
    ~QuietLog() { Log::SetConsoleEnabled(true); }
};

// Returns the first row with the name, or null. The pointer leads into the vector, so it is good
// only until the table is changed or destroyed.
const Sound* Named(const std::vector<Sound>& table, std::string_view name) {
    for (const Sound& s : table)
        if (s.name == name) return &s;
    return nullptr;
}

// A parse failure is recorded without stopping the test, which points to a typing error in the
// test's JSON rather than to the reader.
Value Parse(const char* json) {
    Value v;
    std::string error;
    EXPECT_TRUE(Value::FromJson(json, v, error)) << error;
    return v;
}
}  // namespace

TEST(SoundTable, HoldsEveryNamedSoundTheGamePlaysWithItsLoopFlag) {
    QuietLog log;
    std::vector<Sound> table;
    ASSERT_TRUE(LoadSoundTable(table));
    // Neither count can be negative, so a sum of zero means that the data loads without a single
    // error or warning.
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0);
    struct Case {
        const char* name;
        bool loop;
    };
    for (const Case& c :
         {Case{"MenuTheme", true}, Case{"RadioNoise", true}, Case{"CityAmbience", true}, Case{"RadarBeep", false},
          Case{"Horn", true}, Case{"PistolShot", false}, Case{"PoliceRadioMissionStart", false},
          Case{"PoliceRadio", true}, Case{"PoliceRadioChatter", true}}) {
        const Sound* s = Named(table, c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->loop, c.loop) << c.name;
        EXPECT_FALSE(s->clip.empty()) << c.name;
        EXPECT_GT(s->clip.length, 0.0f) << c.name;
        EXPECT_GT(s->volume, 0.0f) << c.name;
        EXPECT_FALSE(s->PlayOnAwake) << c.name;  // the manager starts the loops it wants itself
        // Loading creates no audio source; in the manager test below the row has one after a
        // frame.
        EXPECT_EQ(s->source, nullptr);
    }
}

TEST(SoundTable, SettingsNameTheSirenLoopTheCityNoisesAndTheDefaultNames) {
    std::vector<Sound> table;
    SoundSettings settings;
    ASSERT_TRUE(LoadSoundTable(table));
    ASSERT_TRUE(LoadSoundSettings(settings));
    EXPECT_EQ(settings.siren.name, "Siren");
    EXPECT_TRUE(settings.siren.loop);
    EXPECT_GT(settings.siren.clip.length, 0.0f);
    EXPECT_EQ(Named(table, "Siren"), nullptr);  // the police car plays it on its own source

    // The set drops repeats, so a list that names the same noise twice does not count as two.
    const std::set<std::string> distinct(settings.cityNoises.begin(), settings.cityNoises.end());
    EXPECT_GE(distinct.size(), 2u);
    for (const std::string& n : settings.cityNoises) EXPECT_NE(Named(table, n), nullptr) << n;
    EXPECT_LE(settings.cityNoiseMinInterval, settings.cityNoiseMaxInterval);

    for (const PersonName* n : {&settings.defaultMaleName, &settings.defaultFemaleName}) {
        EXPECT_FALSE(n->firstName.empty());
        EXPECT_FALSE(n->lastName.empty());
    }
}

TEST(SoundTable, FillsAManagerThatStartsTheCityAmbience) {
    TestWorld world;
    // The table is filled in the callback, before the first frame. A fatal assertion in a lambda
    // leaves only the lambda, so the test itself would go on and fail at the lookup below.
    auto& m = world.Spawn<AudioManager>([](AudioManager& a) { ASSERT_TRUE(LoadSoundTable(a.sounds)); });
    world.Frame();
    const Sound* ambience = Named(m.sounds, "CityAmbience");
    ASSERT_NE(ambience, nullptr);
    ASSERT_NE(ambience->source, nullptr);
    EXPECT_TRUE(ambience->source->isPlaying());
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 0);
}

TEST(SoundTable, SkipsMalformedRowsWithOneErrorEachAndKeepsTheRest) {
    QuietLog log;
    std::vector<Sound> table = {Sound{}};  // replaced, not appended to
    const Value file = Parse(R"({"sounds": [
        {"name": "Horn", "clip": "horn", "length": 0.5, "loop": true, "volume": 0.9, "pitch": 1.1},
        {"name": "NoClip", "length": 1},
        {"name": "Loud", "clip": "loud", "length": 1, "volume": "very"},
        {"name": "TooLoud", "clip": "loud", "length": 1, "volume": 1.5},
        {"name": "NoLength", "clip": "x"},
        {"name": "Still", "clip": "x", "length": 1, "pitch": 0},
        {"name": "Looping", "clip": "x", "length": 1, "loop": "yes"},
        7,
        {"name": "Beep", "clip": "beep", "length": 0.1},
        {"name": "Horn", "clip": "second_horn", "length": 0.5}
    ]})");
    // False although three rows were kept: the result says whether every row was good, not whether
    // the table is usable.
    EXPECT_FALSE(ReadSoundTable(file, table));
    // Of the ten rows, 0, 8 and 9 are kept and 1 to 7 are refused. The kept rows close up, so row
    // 8 of the file is table[1].
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].name, "Horn");
    EXPECT_EQ(table[0].clip, (AudioClip{"horn", 0.5f}));
    EXPECT_TRUE(table[0].loop);
    EXPECT_FLOAT_EQ(table[0].volume, 0.9f);
    EXPECT_FLOAT_EQ(table[0].pitch, 1.1f);
    EXPECT_EQ(table[1].name, "Beep");  // defaults for what the row leaves out
    EXPECT_FALSE(table[1].loop);
    EXPECT_FLOAT_EQ(table[1].volume, 1.0f);
    EXPECT_FLOAT_EQ(table[1].pitch, 1.0f);
    EXPECT_EQ(table[2].clip.name, "second_horn");  // kept, but the first row wins when played

    // One error for each of the seven refused rows, so the repeated "Horn" is not counted as an
    // error. The messages give the row's index in the file, and its name where it has one.
    EXPECT_EQ(log.Count(LogLevel::Error), 7);
    EXPECT_TRUE(log.Contains(R"(sounds.json: sounds[1] ("NoClip"): field "clip": missing)", LogLevel::Error));
    EXPECT_TRUE(log.Contains("sounds.json: sounds[7]: expected an object, got a whole number", LogLevel::Error));
    EXPECT_TRUE(log.Contains(R"(sounds.json: sounds[3] ("TooLoud"): field "volume": must be between 0 and 1, got 1.5)",
                             LogLevel::Error));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST(SoundTable, ACatalogueWithoutSoundsIsAnError) {
    QuietLog log;
    std::vector<Sound> table;
    // The first text lacks the list and the second has an object in its place; each is refused
    // with one error and leaves the table empty.
    for (const char* json : {R"({})", R"({"sounds": {"name": "Horn"}})"}) {
        EXPECT_FALSE(ReadSoundTable(Parse(json), table)) << json;
        EXPECT_TRUE(table.empty());
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(SoundTable, MalformedSettingsKeepTheirDefaultsAndSayWhich) {
    QuietLog log;
    SoundSettings settings;
    // Set to something other than the default, so that a value left alone can be told from one
    // that was reset.
    settings.defaultMaleName = {"Keep", "Me"};
    const Value file = Parse(R"({"settings": {
        "siren": {"name": "Siren", "clip": "siren"},
        "cityNoises": {"minInterval": 9, "maxInterval": 3, "soundList": ["A", "B"]},
        "defaultMaleName": {"firstName": "Only"},
        "defaultFemaleName": {"firstName": "Anna", "lastName": "Walker"}
    }})");
    // Each group is taken whole or not at all. The siren has no length, 9 is above 3 for the
    // intervals, and the male name lacks its last name: three groups refused, three errors. "Only"
    // does not replace "Keep", and the valid female name is still read.
    EXPECT_FALSE(ReadSoundSettings(file, settings));
    EXPECT_TRUE(settings.siren.name.empty());
    EXPECT_TRUE(settings.cityNoises.empty());
    EXPECT_EQ(settings.defaultMaleName.firstName, "Keep");
    EXPECT_EQ(settings.defaultFemaleName.lastName, "Walker");
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(log.Contains(R"(sounds.json: settings: field "siren.length": missing)", LogLevel::Error));
    EXPECT_TRUE(log.Contains(R"(sounds.json: settings: field "cityNoises.maxInterval": must not be below minInterval)",
                             LogLevel::Error));
    EXPECT_TRUE(log.Contains(R"(sounds.json: settings: field "defaultMaleName.lastName": missing)", LogLevel::Error));

    SoundSettings untouched;
    // Settings are optional: a file without them succeeds and changes nothing, whereas a file
    // without sounds is refused.
    EXPECT_TRUE(ReadSoundSettings(Parse(R"({"sounds": []})"), untouched));
    EXPECT_FLOAT_EQ(untouched.cityNoiseMaxInterval, SoundSettings{}.cityNoiseMaxInterval);
}
