#pragma once
// The mixing core: the game thread hands over the voices it hears each frame, the audio thread renders
// them into stereo frames. No device here, so it runs in tests as it runs behind SDL.
//
// Each voice keeps its own play position by id, so it goes on smoothly from one frame to the next; a
// voice that is missing from a frame's list fades out within a few milliseconds and is gone.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/base/math.h"

class SoundBank;

// Where the player hears from (the main camera). Without one every voice is heard in the middle.
struct SoundListener {
    bool present = false;
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
};

// Gains of the two channels for a source heard from the listener: full within kNearDistance, falling
// with distance beyond it, and panned towards the side the source is on (never fully to one side).
struct StereoGain {
    float left = 1.0f;
    float right = 1.0f;
};
StereoGain PositionalGain(const SoundListener& listener, const Vector3& source);

class SoundMixer {
public:
    static constexpr int kMaxVoices = 64;          ///< heard at once; further voices are left out
    static constexpr int kFadeFrames = 128;        ///< a stopped voice fades over this many frames
    static constexpr int kRampFrames = 64;         ///< a change of gain is spread over this many frames
    static constexpr float kNearDistance = 18.0f;  ///< metres at which distance starts to soften a source

    // The bank must outlive the mixer: voices read its samples from the audio thread.
    explicit SoundMixer(SoundBank& bank);
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // Game thread. The voices to hear from now on, each at volume × masterGain. Clips not heard before
    // are synthesised here. Voices whose source sits on a moving body (a Rigidbody on its object or a
    // parent) are placed around the listener; the others (music, radio, ambience) play in the middle.
    void SetVoices(const std::vector<AudioVoice>& voices, float masterGain, const SoundListener& listener = {});

    // Audio thread. Writes frames interleaved stereo frames (left, right) into stereoOut, each in -1..1.
    // Allocates nothing and holds the lock only to pick up the latest voices.
    void Render(float* stereoOut, int frames);

    // SetVoices and Render at once, for a caller without an audio thread (and tests).
    void Mix(const std::vector<AudioVoice>& voices, float masterGain, float* stereoOut, int frames);

    // Seconds into its clip the mixer has played the voice to; negative when it is not playing.
    // Call from the thread that renders (or while nothing renders).
    double VoicePosition(std::uint64_t id) const;
    // Voices sounding after the last Render, fading ones included.
    int soundingVoiceCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The mix's limiter: unchanged up to 0.8, then bending smoothly towards ±1, which it never passes.
float SoftClip(float x);
