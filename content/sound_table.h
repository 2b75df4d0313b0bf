#pragma once
// The sound catalogue (content/data/sounds.json): the audio manager's table and the sound settings.
#include <string>
#include <vector>

#include "core/audio_manager.h"
#include "platform/base/value.h"

// A first and last name given when a person's name list is missing.
struct PersonName {
    std::string firstName;
    std::string lastName;
};

struct SoundSettings {
    Sound siren;  ///< the loop of a police vehicle's own siren source
    // The ambient noises a RandomSounds of the city plays.
    float cityNoiseMinInterval = 8.0f;   ///< seconds
    float cityNoiseMaxInterval = 20.0f;  ///< seconds
    std::vector<std::string> cityNoises;
    PersonName defaultMaleName;
    PersonName defaultFemaleName;
};

// Replaces out with the rows of sounds.json in file order. A malformed row is skipped with one error
// line naming it and its field; false when the file cannot be read or any row was skipped.
bool LoadSoundTable(std::vector<Sound>& out);
// The same from an already parsed catalogue.
bool ReadSoundTable(const Value& catalogue, std::vector<Sound>& out);

// The "settings" object of sounds.json; settings it lacks keep their defaults. A malformed setting
// (siren, cityNoises, a default name) keeps its defaults whole, with one error line naming its field.
// False when the file cannot be read or a setting is malformed.
bool LoadSoundSettings(SoundSettings& out);
bool ReadSoundSettings(const Value& catalogue, SoundSettings& out);
