#include "frontend/sound_output.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/sound_mixer.h"
#include "frontend/sound_synth.h"
#include "platform/audio/audio.h"
#include "platform/base/log.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"

namespace {

// About 23 ms a buffer: short enough that a siren switched on is heard at once.
constexpr Uint16 kBufferFrames = 1024;

}  // namespace

struct SoundOutput::Impl {
    SoundBank bank;  // before the mixer, which reads its samples
    SoundMixer mixer{bank};
    std::vector<AudioVoice> voices;
    SDL_AudioDeviceID device = 0;
    bool audioInitialised = false;
    bool failed = false;  // said once why there is no sound; later calls stay quiet

    static void Callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<Impl*>(user);
        // Float stereo was asked for with no changes allowed: SDL converts for the device if it must.
        self->mixer.Render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
    }

    ~Impl() {
        if (device) SDL_CloseAudioDevice(device);  // the callback has stopped when this returns
        if (audioInitialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

SoundOutput::SoundOutput() : impl_(std::make_unique<Impl>()) { impl_->voices.reserve(SoundMixer::kMaxVoices); }

SoundOutput::~SoundOutput() = default;

bool SoundOutput::Open() {
    Impl& m = *impl_;
    if (m.device) return true;
    if (m.failed) return false;
    // A machine without a sound card is no fault of the game: the reason is told once, as information.
    m.failed = true;  // until the device runs
    if (!m.audioInitialised) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info(std::string("No sound: the audio system did not start (") + SDL_GetError() + ")");
            return false;
        }
        m.audioInitialised = true;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::strcmp(driver, "dummy") == 0) {
        // The dummy driver swallows everything: say once that nothing will be heard.
        Log::Info("No sound: there is no audio device (SDL audio driver 'dummy')");
        return false;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kSoundSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &Impl::Callback;
    want.userdata = &m;
    SDL_AudioSpec have;
    m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!m.device) {
        Log::Info(std::string("No sound: the audio device did not open (") + SDL_GetError() + ")");
        return false;
    }
    // Made before the device runs, so no sound is synthesised while the first frames play.
    m.bank.Preload();
    SDL_PauseAudioDevice(m.device, 0);
    m.failed = false;
    return true;
}

bool SoundOutput::isOpen() const { return impl_->device != 0; }

void SoundOutput::Update(World& world) {
    Impl& m = *impl_;
    if (!m.device) return;
    m.voices.clear();
    if (AudioMixerSystem* audio = world.FindSystem<AudioMixerSystem>()) audio->CollectVoices(m.voices);
    SoundListener listener;
    if (Camera* camera = Camera::Main(world)) {
        listener.present = true;
        listener.position = camera->transform().position();
        listener.rotation = camera->transform().rotation();
    }
    // Each voice's volume already carries its mixer groups, the "MasterVolume" group included.
    m.mixer.SetVoices(m.voices, 1.0f, listener);
}
