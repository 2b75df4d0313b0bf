/*
 * Plays named sounds through one audio source per table row, and drops in random ones at
 * intervals. Awake claims the shared instance and builds the sources, Start then begins the loops
 * for the active scene, and the play, pause and stop calls find their row through Lookup.
 * RandomSounds runs as a chain of timed calls, each playing a name through the shared manager and
 * scheduling the next.
 */
#include "core/audio_manager.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/scene/world.h"

AudioManager* AudioManager::instance = nullptr;
Event<std::string_view> AudioManager::OnCaption;

void AudioManager::Awake() {
    // The isDestroyed test lets a new manager take over from one that is already destroyed but
    // still registered.
    if (instance && instance != this && !instance->isDestroyed()) {
        // The manager of a scene still running keeps playing; this copy goes with its object.
        world().Destroy(gameObject());
        return;
    }
    instance = this;
    // The chosen group is stored back in the field, so SoundState later works on the same mixer
    // the sources play through.
    if (!AudMixMaster) AudMixMaster = &world().GetOrCreateSystem<AudioMixerSystem>().master();
    for (Sound& s : sounds) {
        auto* source = gameObject()->AddComponent<AudioSource>();
        source->clip = s.clip;
        source->outputAudioMixerGroup = AudMixMaster;
        source->volume = s.volume;
        source->pitch = s.pitch;
        source->loop = s.loop;
        source->playOnAwake = s.PlayOnAwake;
        s.source = source;
        // The source woke before its clip was set, so its own play-on-awake found nothing to play.
        if (s.PlayOnAwake && source->isActiveAndEnabled() && !source->isPlaying()) source->Play();
    }
    SoundState(true);
}

void AudioManager::Start() {
    // A rejected copy must not start a second set of loops if it still gets this call.
    if (instance != this) return;
    if (world().activeSceneBuildIndex() == 0) {
        PlayOnLoop("MenuTheme");
        PlayOnLoop("RadioNoise");
        Log::Info("PLAY THEME!");
    } else {
        PlayOnLoop("CityAmbience");
    }
}

void AudioManager::OnDestroy() {
    // A rejected copy is destroyed too, and must not clear the pointer to the manager that stays.
    if (instance == this) instance = nullptr;
}

Sound* AudioManager::Lookup(std::string_view name) {
    // With duplicate names the first row is used.
    for (Sound& s : sounds)
        if (s.name == name) return &s;
    Log::Warning("Sound " + std::string(name) + " not found");
    return nullptr;
}

void AudioManager::Play(std::string_view name) {
    Sound* s = Lookup(name);
    if (!s || !s->source) return;
    s->source->PlayOneShot(s->clip);
    if (!s->caption.empty()) OnCaption.Raise(s->caption);
}

void AudioManager::PlayOnLoop(std::string_view name) {
    Sound* s = Lookup(name);
    if (!s || !s->source) return;
    s->source->Play();
    if (!s->caption.empty()) OnCaption.Raise(s->caption);
}

void AudioManager::PauseSound(std::string_view name) {
    if (Sound* s = Lookup(name); s && s->source) s->source->Pause();
}

void AudioManager::StopSound(std::string_view name) {
    if (Sound* s = Lookup(name); s && s->source) s->source->Stop();
}

void AudioManager::PlayTheme() {
    Log::Info("PLAY MENU THEME!");
    PlayOnLoop("MenuTheme");
}

void AudioManager::SoundState(bool state) {
    AudioMixer& mixer = AudMixMaster ? AudMixMaster->mixer() : world().GetOrCreateSystem<AudioMixerSystem>().mixer();
    if (!mixer.SetFloat("MasterVolume", state ? 0.0f : AudioMixerGroup::kSilentDb))
        Log::Warning("The audio mixer " + mixer.name() + " has no MasterVolume parameter");
}

// ---------------------------------------------------------------- RandomSounds

void RandomSounds::Awake() {
    // Seeding comes before ScheduleNext, which already draws the first delay from this stream.
    if (ownSeed != 0) own_.Seed(ownSeed);
    ScheduleNext();
}

RandomSource& RandomSounds::Draws() { return ownSeed != 0 ? own_ : world().random; }

void RandomSounds::ScheduleNext() {
    Invoke("PlayRandomSound", &RandomSounds::PlayRandomSound, Draws().Range(minInterval, maxInterval));
}

void RandomSounds::PlayRandomSound() {
    // Drawing again until the name changes would never end without a second name to change to.
    const bool canChange = std::any_of(soundList.begin(), soundList.end(),
                                       [&](const std::string& n) { return n != currentClip; });
    // Returning here schedules nothing, so the chain of sounds ends. An empty list ends up here as
    // well.
    if (!canChange) {
        Log::Warning("RandomSounds on " + name() + " needs at least two different sound names");
        return;
    }
    RandomSource& random = Draws();
    std::string next = soundList[static_cast<size_t>(random.Range(0, static_cast<int>(soundList.size())))];
    // Repeats are redrawn: after "A", the list A, A, B draws until B comes. A name listed twice is
    // drawn more often.
    while (!currentClip.empty() && next == currentClip)
        next = soundList[static_cast<size_t>(random.Range(0, static_cast<int>(soundList.size())))];
    currentClip = next;
    // Without a manager the turn passes silently, but the name still counts as the last one and
    // the chain goes on.
    if (AudioManager::instance) AudioManager::instance->Play(currentClip);
    ScheduleNext();
}
