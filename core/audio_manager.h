#pragma once
// Sounds played by name. The manager gives every named sound its own audio source on its object, starts
// the scene's background loops and sets the master volume; RandomSounds drops ambient noises in now and then.
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/base/event.h"
#include "platform/base/random.h"
#include "platform/scene/scene.h"

// One row of the sound table (scene data).
struct Sound {
    std::string name;  ///< the key other components play it by
    AudioClip clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool PlayOnAwake = false;
    std::string caption;            ///< the words shown for it when captions are on; empty: none
    AudioSource* source = nullptr;  ///< made by the manager when it wakes
};

class AudioManager : public Component {
public:
    static AudioManager* instance;  ///< the live manager; cleared when it is destroyed
    // A sound with a caption started (once or as a loop); the HUD's captions show the words.
    static Event<std::string_view> OnCaption;

    std::vector<Sound> sounds;
    AudioMixerGroup* AudMixMaster = nullptr;  ///< every source plays through it; null: the world's master group

    // Plays the clip once on top of whatever the sound's source plays.
    void Play(std::string_view name);
    // Starts the sound's source from the beginning (it repeats when the sound loops).
    void PlayOnLoop(std::string_view name);
    void PauseSound(std::string_view name);
    void StopSound(std::string_view name);
    void PlayTheme();
    // Master volume 0 dB when on, -80 dB (silent) when off; nothing stops playing.
    void SoundState(bool state);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The first row with this name, or a warning and null.
    Sound* Lookup(std::string_view name);
};

// Plays a random sound of the manager's table every minInterval..maxInterval seconds of game time,
// never the same name twice in a row.
class RandomSounds : public Component {
public:
    float minInterval = 5.0f;            ///< seconds
    float maxInterval = 15.0f;           ///< seconds
    std::vector<std::string> soundList;  ///< names in the manager's table; at least two different ones
    std::string currentClip;             ///< the name played last
    // Draws from a stream of its own with this seed instead of the world's, so the noises never shift
    // what the city draws; 0: the world's stream.
    std::uint32_t ownSeed = 0;

    void PlayRandomSound();

protected:
    void Awake() override;

private:
    void ScheduleNext();
    RandomSource& Draws();
    RandomSource own_;
};
