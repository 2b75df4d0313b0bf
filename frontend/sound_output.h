#pragma once
// The game's sound on the desktop: the audio device, fed from the world's audio sources each frame.
#include <memory>

class World;

class SoundOutput {
public:
    SoundOutput();
    ~SoundOutput();  // closes the device before anything it reads goes away
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens the default audio device (float stereo at 44100 Hz) and synthesises every named sound.
    // False, with one log line, when there is no device (no sound card, SDL_AUDIODRIVER=dummy); Update
    // then does nothing and the game runs silent.
    bool Open();
    bool isOpen() const;
    // Once a frame, after the world's frame: hands the voices heard now (and the main camera as the
    // listener) to the audio thread.
    void Update(World& world);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
