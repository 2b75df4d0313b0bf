#pragma once
// Procedural sounds. The game ships no audio files: every clip it names is synthesised here from the
// name, as mono float samples in -1..1 at kSoundSampleRate.
//
// Sounds that loop in the game are made to wrap seamlessly at their length; the others start and end
// at silence, so that no clip clicks when it is repeated either way.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"

inline constexpr int kSoundSampleRate = 44100;    ///< samples per second of every clip and of the output
inline constexpr float kMaxSoundLength = 120.0f;  ///< seconds; longer requests are cut to this

// A sound the synthesiser knows by name.
struct KnownSound {
    std::string_view name;
    float length;  ///< seconds: its usual length, used when a clip gives none
    bool loops;    ///< made to wrap seamlessly
};

// Every named sound, in a fixed order.
const std::vector<KnownSound>& KnownSounds();
// Null when the name is not known.
const KnownSound* FindKnownSound(std::string_view name);

// Samples in a clip of this length: round(seconds × rate); the usual length of the name when the
// length is 0, negative or not finite; at most kMaxSoundLength seconds.
int SoundSampleCount(std::string_view name, float lengthSeconds);

// The named sound, SoundSampleCount(name, lengthSeconds) samples long. Deterministic: the same name and
// length always give the same samples. An unknown name gives a soft click (and one warning line).
std::vector<float> SynthesizeSound(std::string_view name, float lengthSeconds);

// Synthesised clips by name and length, each made once. A stored clip is never freed or moved while
// the bank lives, so the audio thread may read its samples through a plain pointer.
// Not thread-safe: the game thread fills it; other threads only read samples it handed out.
class SoundBank {
public:
    SoundBank();
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Synthesises every known sound at its usual length, and the lengths the game's kits use.
    void Preload();
    // The samples for the clip, synthesised on first use; null for a clip with no name.
    const std::vector<float>* Get(const AudioClip& clip);
    // Keeps these samples for the clip instead of synthesising them; a clip the bank already holds
    // stays as it is and is returned.
    const std::vector<float>* Store(const AudioClip& clip, std::vector<float> samples);
    int clipCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
