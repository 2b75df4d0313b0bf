/*
 * Keeps playback state for the sound emitters of a world and turns it into voices for a presenter
 * to mix. Each source registers with the world's AudioMixerSystem when it wakes; FrameStep then
 * moves the sources forward, and CollectVoices asks the same list for its current voices. Loudness
 * is worked out on collection, from the source's volume and the chain of mixer groups above its
 * output. The system hands out the voice ids, so a source has to be awake before it can play.
 * DescribeAudio reads the same state for reports.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/base/field_table.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"

// ---------------------------------------------------------------- mixer

void AudioMixerGroup::SetVolumeDb(float db) {
    // std::clamp would pass a NaN through, and it would then spoil every gain computed below this
    // group. The old volume stays, yet SetFloat still returns true, since it only reports whether
    // the name was found.
    if (!std::isfinite(db)) return;
    volumeDb_ = std::clamp(db, kSilentDb, kMaxDb);
}

float AudioMixerGroup::gain() const {
    float db = 0.0f;
    for (const AudioMixerGroup* g = this; g; g = g->parent_) {
        // -80 dB is the mixer's floor: treat it as silence rather than a very quiet 1e-4.
        if (g->volumeDb_ <= kSilentDb) return 0.0f;
        // Decibels add where linear gains multiply. The floor is tested per group, not on the sum:
        // two groups at -50 give -100 dB, a tiny gain but not zero.
        db += g->volumeDb_;
    }
    // A group at -6 dB under a master at -14 dB sums to -20 dB, a gain of 0.1.
    return std::pow(10.0f, db / 20.0f);
}

struct AudioMixer::Impl {
    std::string name;
    // Held by pointer because groups, sources and parameters refer to each other by address, which
    // must survive the vector growing.
    std::vector<std::unique_ptr<AudioMixerGroup>> groups;  // the master group first
    std::vector<std::pair<std::string, AudioMixerGroup*>> parameters;

    AudioMixerGroup* Parameter(std::string_view key) const {
        for (const auto& [n, group] : parameters)
            if (n == key) return group;
        return nullptr;
    }
};

AudioMixer::AudioMixer(std::string name) : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(name);
    // The group constructor is private to AudioMixer, so std::make_unique could not call it. This
    // must be the first group added, because master() returns the front.
    impl_->groups.push_back(std::unique_ptr<AudioMixerGroup>(new AudioMixerGroup(*this, "Master", nullptr)));
}

AudioMixer::~AudioMixer() = default;

const std::string& AudioMixer::name() const { return impl_->name; }

AudioMixerGroup& AudioMixer::master() const { return *impl_->groups.front(); }

AudioMixerGroup& AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
    assert((!parent || &parent->mixer() == this) && "a group's parent belongs to the same mixer");
    AudioMixerGroup* under = parent ? parent : &master();
    impl_->groups.push_back(std::unique_ptr<AudioMixerGroup>(new AudioMixerGroup(*this, std::move(name), under)));
    return *impl_->groups.back();
}

// Names are not kept unique: with duplicates the group added first wins, so "Master" finds the
// master group.
AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : impl_->groups)
        if (g->name() == name) return g.get();
    return nullptr;
}

void AudioMixer::ExposeVolume(std::string name, AudioMixerGroup& group) {
    assert(&group.mixer() == this && "only a group of this mixer can be exposed");
    // Rebinding an existing name keeps the names unique, so Parameter() can stop at the first
    // match.
    for (auto& [n, g] : impl_->parameters) {
        if (n == name) {
            g = &group;
            return;
        }
    }
    impl_->parameters.emplace_back(std::move(name), &group);
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    AudioMixerGroup* group = impl_->Parameter(name);
    if (!group) return false;
    group->SetVolumeDb(value);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& value) const {
    const AudioMixerGroup* group = impl_->Parameter(name);
    if (!group) return false;
    value = group->volumeDb();
    return true;
}

// ---------------------------------------------------------------- source

void AudioSource::Awake() {
    system_ = &world().GetOrCreateSystem<AudioMixerSystem>();
    system_->Register(this);
}

void AudioSource::OnEnable() {
    // Play() needs system_, so Awake must have run by now; otherwise CanPlay refuses with a
    // warning.
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    Stop();
    // The system holds plain pointers, so the source must leave its list before it is freed, or
    // the next FrameStep would read dead memory.
    if (system_) system_->Unregister(this);
    system_ = nullptr;
}

bool AudioSource::CanPlay(const char* what) const {
    // Before it is awake the source is not advanced, and a disabled one would be stopped again at once.
    if (system_ && isActiveAndEnabled()) return true;
    Log::Warning(std::string(what) + " on the disabled audio source of " + name());
    return false;
}

void AudioSource::Play() {
    // An empty clip returns without a warning and leaves current playback as it was, so a source
    // without a clip may keep playOnAwake set.
    if (clip.empty() || !CanPlay("Play")) return;
    playing_ = true;
    paused_ = false;
    time_ = 0.0f;
    // A restart gets a fresh id, so a presenter sees a new voice rather than the old one jumping
    // back.
    voiceId_ = system_->NextVoiceId();
    // Advance skips this frame: a clip started in frame 100 is still at 0 after that frame's step
    // and first moves in frame 101.
    startFrame_ = world().time.frameCount;
}

void AudioSource::PlayOneShot(const AudioClip& oneShot, float volumeScale) {
    if (oneShot.empty()) {
        Log::Warning("PlayOneShot without a clip on " + name());
        return;
    }
    if (!CanPlay("PlayOneShot")) return;
    // A scale that is negative or not finite becomes 0: the voice still runs its length, unheard.
    const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    // The clip is stored by value, so later changes to the caller's clip do not matter. paused_ is
    // left alone, so a one-shot added to a paused source waits for UnPause, Play or Stop.
    oneShots_.push_back({system_->NextVoiceId(), oneShot, scale, 0.0f, world().time.frameCount});
}

void AudioSource::Pause() {
    // An idle source is not marked paused.
    if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0f;
    oneShots_.clear();
}

void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    // Playback state is not touched. Moving a playing, non-looping clip to its very end makes the
    // next Advance finish it.
    time_ = clip.length > 0.0f ? std::clamp(seconds, 0.0f, clip.length) : 0.0f;
}

AudioMixerGroup& AudioSource::output() const {
    if (outputAudioMixerGroup) return *outputAudioMixerGroup;
    return system_ ? system_->master() : world().GetOrCreateSystem<AudioMixerSystem>().master();
}

float AudioSource::Gain(float scale) const {
    if (mute) return 0.0f;
    // Only the source's volume is capped at 1. The scale comes after the clamp, so volume 2 with
    // scale 1.5 gives 1.5 before the groups.
    return std::clamp(volume, 0.0f, 1.0f) * scale * output().gain();
}

void AudioSource::Advance(float realSeconds, std::int64_t frame) {
    if (paused_) return;
    // Pitch is speed: 0.02 s at pitch 1.5 moves 0.03 s. The same step serves the main clip and the
    // one-shots.
    const float step = realSeconds * std::max(pitch, 0.0f);
    if (playing_ && startFrame_ != frame) {
        time_ += step;
        const float length = clip.length;
        if (length <= 0.0f) {
            // A clip of no length: a loop holds at its start, a single play is over.
            if (!loop) playing_ = false;
            time_ = 0.0f;
        } else if (time_ >= length) {
            if (loop) {
                // The overshoot is kept so loops do not drift: with a length of 2 s, 2.03 wraps to
                // 0.03, and a long frame reaching 5 wraps to 1.
                time_ = std::fmod(time_, length);
            } else {
                playing_ = false;
                time_ = 0.0f;
            }
        }
    }
    // The predicate also does the advancing, one call per one-shot. Those that reach their end are
    // dropped, and the rest keep their order.
    std::erase_if(oneShots_, [&](OneShot& s) {
        if (s.startFrame == frame) return false;
        s.time += step;
        return s.time >= s.clip.length;
    });
}

void AudioSource::GetVoices(std::vector<AudioVoice>& out) const {
    if (paused_) return;
    const Vector3 position = transform().position();
    // Appends to out without clearing it, which lets CollectVoices gather all sources in one list.
    // A muted voice is still listed, with volume 0.
    if (playing_) out.push_back({voiceId_, this, clip, Gain(1.0f), pitch, loop, time_, position});
    for (const OneShot& s : oneShots_)
        out.push_back({s.id, this, s.clip, Gain(s.volumeScale), pitch, false, s.time, position});
}

// ---------------------------------------------------------------- system

struct AudioMixerSystem::Impl {
    World* world = nullptr;
    AudioMixer mixer{"Master"};
    std::vector<AudioSource*> sources;  // in the order they woke
    bool listenerPaused = false;
    // Starts at 1, so an issued id differs from the 0 a source holds before its first Play.
    std::uint64_t nextVoiceId = 1;
};

AudioMixerSystem::AudioMixerSystem(World& world) : impl_(std::make_unique<Impl>()) {
    impl_->world = &world;
    impl_->mixer.ExposeVolume("MasterVolume", impl_->mixer.master());
}

AudioMixerSystem::~AudioMixerSystem() = default;

AudioMixer& AudioMixerSystem::mixer() const { return impl_->mixer; }

AudioMixerGroup& AudioMixerSystem::master() const { return impl_->mixer.master(); }

void AudioMixerSystem::SetListenerPaused(bool paused) { impl_->listenerPaused = paused; }

bool AudioMixerSystem::listenerPaused() const { return impl_->listenerPaused; }

void AudioMixerSystem::CollectVoices(std::vector<AudioVoice>& out) const {
    // The listener pause leaves each source's own paused_ flag alone, so lifting it does not
    // resume sources that were paused separately.
    if (impl_->listenerPaused) return;
    for (const AudioSource* s : impl_->sources) s->GetVoices(out);
}

const std::vector<AudioSource*>& AudioMixerSystem::sources() const { return impl_->sources; }

void AudioMixerSystem::FrameStep(float) {
    // Nothing moves while the listener is paused, so every voice goes on from the same place
    // afterwards.
    if (impl_->listenerPaused) return;
    // Real time: a paused game (time scale 0) keeps its music going.
    const GameTime& t = impl_->world->time;
    for (AudioSource* s : impl_->sources) s->Advance(t.unscaledDeltaTime, t.frameCount);
}

void AudioMixerSystem::Register(AudioSource* source) {
    // A source listed twice would advance at double speed and yield each voice twice.
    if (std::find(impl_->sources.begin(), impl_->sources.end(), source) == impl_->sources.end())
        impl_->sources.push_back(source);
}

void AudioMixerSystem::Unregister(AudioSource* source) { std::erase(impl_->sources, source); }

std::uint64_t AudioMixerSystem::NextVoiceId() { return impl_->nextVoiceId++; }

// ---------------------------------------------------------------- report

namespace {
// A source playing its main clip.
constexpr FieldRow<AudioSource> kPlayingFields[] = {
    Derived<AudioSource>("name", [](const AudioSource& s) -> Value { return s.name(); }),
    Field<&AudioSource::clip, &AudioClip::name>("clip"),
    Field<&AudioSource::loop>("loop"),
    Derived<AudioSource>("time", [](const AudioSource& s) -> Value { return s.time(); }),
    Derived<AudioSource>("paused", [](const AudioSource& s) -> Value { return s.isPaused(); }),
};

// A one-shot voice on top of its source.
struct OneShotEntry {
    // Borrowed pointers, good only while DescribeAudio writes the row.
    const AudioSource* source = nullptr;
    const AudioClip* clip = nullptr;
};
constexpr FieldRow<OneShotEntry> kOneShotFields[] = {
    Derived<OneShotEntry>("name", [](const OneShotEntry& e) -> Value { return e.source->name(); }),
    Derived<OneShotEntry>("clip", [](const OneShotEntry& e) -> Value { return e.clip->name; }),
    Derived<OneShotEntry>("paused", [](const OneShotEntry& e) -> Value { return e.source->isPaused(); }),
};

// The mixer's own state, before the lists of voices.
constexpr FieldRow<AudioMixerSystem> kMixerFields[] = {
    Derived<AudioMixerSystem>("masterVolume",
                              [](const AudioMixerSystem& m) -> Value {
                                  float masterDb = 0.0f;
                                  // GetFloat leaves masterDb at 0 if the name is not found. The
                                  // constructor of AudioMixerSystem exposes it under this same
                                  // spelling.
                                  m.mixer().GetFloat("MasterVolume", masterDb);
                                  return masterDb;
                              }),
    Derived<AudioMixerSystem>("listenerPaused", [](const AudioMixerSystem& m) -> Value { return m.listenerPaused(); }),
};
}  // namespace

Value DescribeAudio(World& world) {
    // Asking for a report creates the audio system if the world has none yet.
    AudioMixerSystem& system = world.GetOrCreateSystem<AudioMixerSystem>();
    Value playing = Value::MakeArray();
    Value oneShots = Value::MakeArray();
    for (const AudioSource* s : system.sources()) {
        // A paused source still holds its clip, so it is listed (paused) while isPlaying() is false.
        if (s->playing_) playing.Append(WriteFields(*s, kPlayingFields));
        for (const AudioSource::OneShot& shot : s->oneShots_)
            oneShots.Append(WriteFields(OneShotEntry{s, &shot.clip}, kOneShotFields));
    }
    Value out = WriteFields(system, kMixerFields);
    out.Set("playing", std::move(playing));
    out.Set("oneShots", std::move(oneShots));
    return out;
}
