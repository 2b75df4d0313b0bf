#pragma once
// Audio sources and the mixer. The logic starts, pauses and stops sources; presenters read the active
// voices each frame and mix them (the window presenter through SDL audio; headless nothing is heard,
// but playback state and time are kept all the same).
//
// Playback runs on real time, so sounds go on under a time scale of 0 (the pause screen).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/base/value.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

class AudioMixer;
class AudioMixerSystem;
class AudioSource;

// A sound the presenter synthesises from its name; an empty name means no clip.
struct AudioClip {
    std::string name;
    float length = 0.0f;  ///< seconds

    bool empty() const { return name.empty(); }
    bool operator==(const AudioClip&) const = default;
};

// One group of a mixer. Its volume is an attenuation in decibels; sources heard through it are scaled
// by it and by every parent group's.
class AudioMixerGroup {
public:
    static constexpr float kSilentDb = -80.0f;  ///< at or below this nothing is heard
    static constexpr float kMaxDb = 20.0f;

    AudioMixerGroup(const AudioMixerGroup&) = delete;
    AudioMixerGroup& operator=(const AudioMixerGroup&) = delete;

    const std::string& name() const { return name_; }
    AudioMixer& mixer() const { return *mixer_; }
    AudioMixerGroup* parent() const { return parent_; }  ///< null for the master group

    float volumeDb() const { return volumeDb_; }
    void SetVolumeDb(float db);  ///< clamped to kSilentDb..kMaxDb
    // Linear gain through this group and its parents; 0 when any of them is silent.
    float gain() const;

private:
    friend class AudioMixer;
    AudioMixerGroup(AudioMixer& mixer, std::string name, AudioMixerGroup* parent)
        : mixer_(&mixer), parent_(parent), name_(std::move(name)) {}

    AudioMixer* mixer_;
    AudioMixerGroup* parent_;
    std::string name_;
    float volumeDb_ = 0.0f;
};

// A tree of groups under one master group, with float parameters exposed by name.
class AudioMixer {
public:
    explicit AudioMixer(std::string name);
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    const std::string& name() const;
    AudioMixerGroup& master() const;
    // A new group under parent (the master group when null). Groups live as long as the mixer.
    AudioMixerGroup& AddGroup(std::string name, AudioMixerGroup* parent = nullptr);
    AudioMixerGroup* FindGroup(std::string_view name) const;

    // Exposes the volume of group (decibels) as the parameter called name; a later call replaces it.
    void ExposeVolume(std::string name, AudioMixerGroup& group);
    // False, changing nothing, when no parameter has that name.
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float& value) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a presenter mixes: one clip playing on a source at a point of the scene.
struct AudioVoice {
    std::uint64_t id = 0;  ///< stable while the voice plays, so a presenter can keep its phase
    const AudioSource* source = nullptr;
    AudioClip clip;
    float volume = 0.0f;  ///< linear gain heard: source volume, one-shot scale, groups; 0 when muted
    float pitch = 1.0f;
    bool loop = false;
    float time = 0.0f;  ///< seconds into the clip
    Vector3 position;   ///< world position of the source
};

// A sound emitter on a scene object. Play() drives its main voice; PlayOneShot() adds voices that
// play their clip once on top of it. Disabling the source stops it.
class AudioSource : public Component {
public:
    AudioClip clip;
    float volume = 1.0f;  ///< 0..1, linear
    float pitch = 1.0f;   ///< playback speed; 0 or below holds the clip still
    bool loop = false;
    bool playOnAwake = true;                           ///< plays when the source is enabled
    bool mute = false;                                 ///< keeps playing, unheard
    AudioMixerGroup* outputAudioMixerGroup = nullptr;  ///< null: the world's master group

    // Starts the clip from the beginning, also when it already plays or is paused.
    void Play();
    // Plays clip once on top of whatever the source plays, at volume × volumeScale.
    void PlayOneShot(const AudioClip& oneShot, float volumeScale = 1.0f);
    // Holds every voice of the source where it is; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Ends every voice and rewinds the clip.
    void Stop();

    // The main clip plays (not paused, not ended). One-shots do not count.
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    float time() const { return time_; }  ///< seconds into the main clip
    void SetTime(float seconds);          ///< clamped to the clip
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }
    // The source's audible voices this frame; none while paused.
    void GetVoices(std::vector<AudioVoice>& out) const;
    // The group the source is heard through (its own or the world's master group).
    AudioMixerGroup& output() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioMixerSystem;
    friend Value DescribeAudio(World& world);
    struct OneShot {
        std::uint64_t id;
        AudioClip clip;
        float volumeScale;
        float time;
        std::int64_t startFrame;
    };
    void Advance(float realSeconds, std::int64_t frame);
    bool CanPlay(const char* what) const;
    float Gain(float scale) const;

    AudioMixerSystem* system_ = nullptr;  // set when awake; the source is then advanced every frame
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0.0f;
    std::uint64_t voiceId_ = 0;
    std::int64_t startFrame_ = 0;  // a voice first advances on the frame after it started
    std::vector<OneShot> oneShots_;
};

// The world's audio: the master mixer (its master group's volume exposed as "MasterVolume", decibels),
// the sources that are awake, and the listener pause. Reach it through World::GetOrCreateSystem.
class AudioMixerSystem : public EngineSystem {
public:
    explicit AudioMixerSystem(World& world);
    ~AudioMixerSystem() override;

    AudioMixer& mixer() const;
    AudioMixerGroup& master() const;

    // Holds every source while set (the listener is paused after the officer's death); survives scene loads.
    void SetListenerPaused(bool paused);
    bool listenerPaused() const;

    // Every audible voice in source creation order; nothing while the listener is paused.
    void CollectVoices(std::vector<AudioVoice>& out) const;
    const std::vector<AudioSource*>& sources() const;

    void FrameStep(float dt) override;

private:
    friend class AudioSource;
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    std::uint64_t NextVoiceId();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For the state report and the console: the master volume, the listener pause, and every source with
// a main clip playing or paused (object name, clip, loop, time) or one-shots sounding.
Value DescribeAudio(World& world);
