#include "frontend/sound_mixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "frontend/sound_synth.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"

namespace {

constexpr double kRate = static_cast<double>(kSoundSampleRate);
// The game keeps its own clock for each voice; when ours is further off than this it was moved on purpose.
constexpr double kResyncSeconds = 0.3;
constexpr float kMaxPan = 0.7f;

// One voice as the audio thread needs it: resolved samples and gains, no strings.
struct MixVoice {
    std::uint64_t id = 0;
    const float* samples = nullptr;
    int count = 0;
    float left = 0.0f;
    float right = 0.0f;
    float pitch = 1.0f;
    bool loop = false;
    double position = 0.0;  // samples into the clip, as the game has it
};

// What the audio thread keeps of a voice between renders.
struct VoiceState {
    bool used = false;
    bool fading = false;  // gone from the list: ramping to silence, then freed
    bool ended = false;   // played to its end; kept silent while the game still lists it, so it is not started again
    std::uint64_t id = 0;
    const float* samples = nullptr;
    int count = 0;
    double position = 0.0;
    float pitch = 1.0f;
    bool loop = false;
    float left = 0.0f, right = 0.0f;              // current gains
    float targetLeft = 0.0f, targetRight = 0.0f;  // where the ramp ends
    float stepLeft = 0.0f, stepRight = 0.0f;
    int rampLeft = 0;  // frames of ramp to go

    void RampTo(float l, float r, int frames) {
        targetLeft = l;
        targetRight = r;
        stepLeft = (l - left) / static_cast<float>(frames);
        stepRight = (r - right) / static_cast<float>(frames);
        rampLeft = frames;
    }
};

bool Positional(const AudioVoice& voice) {
    return voice.source && !voice.source->isDestroyed() && voice.source->GetComponentInParent<Rigidbody>();
}

}  // namespace

float SoftClip(float x) {
    if (!std::isfinite(x)) return 0.0f;
    constexpr float knee = 0.8f;
    const float a = std::abs(x);
    if (a <= knee) return x;
    // Slope 1 at the knee, so the bend is not heard as a corner.
    const float bent = knee + (1.0f - knee) * std::tanh((a - knee) / (1.0f - knee));
    return std::copysign(std::min(bent, 1.0f), x);
}

StereoGain PositionalGain(const SoundListener& listener, const Vector3& source) {
    if (!listener.present) return {};
    const Vector3 offset = source - listener.position;
    const float distance = offset.magnitude();
    if (!std::isfinite(distance)) return {0.0f, 0.0f};
    const float level = distance <= SoundMixer::kNearDistance ? 1.0f : SoundMixer::kNearDistance / distance;
    float pan = 0.0f;
    if (distance > 1e-3f) {
        const Vector3 local = listener.rotation.Inverse() * offset;
        pan = std::clamp(local.x / distance, -1.0f, 1.0f) * kMaxPan;
    }
    // Balance: the far side softens, the near side keeps its level.
    return {level * std::min(1.0f, 1.0f - pan), level * std::min(1.0f, 1.0f + pan)};
}

struct SoundMixer::Impl {
    explicit Impl(SoundBank& b) : bank(b) {}

    SoundBank& bank;

    // Game thread only.
    std::vector<MixVoice> building;
    bool warnedFull = false;

    // Shared, under the lock.
    std::mutex lock;
    std::array<MixVoice, kMaxVoices> pending{};
    int pendingCount = 0;
    std::uint64_t generation = 0;

    // Audio thread only.
    std::array<MixVoice, kMaxVoices> current{};
    int currentCount = 0;
    std::uint64_t seenGeneration = 0;
    std::array<VoiceState, kMaxVoices * 2> states{};  // room for a full list and a full list fading out

    void Apply();
    void RenderVoice(VoiceState& v, float* out, int frames);
};

SoundMixer::SoundMixer(SoundBank& bank) : impl_(std::make_unique<Impl>(bank)) { impl_->building.reserve(kMaxVoices); }

SoundMixer::~SoundMixer() = default;

void SoundMixer::SetVoices(const std::vector<AudioVoice>& voices, float masterGain, const SoundListener& listener) {
    Impl& m = *impl_;
    m.building.clear();
    const float master = std::isfinite(masterGain) ? std::max(masterGain, 0.0f) : 0.0f;
    for (const AudioVoice& v : voices) {
        if (static_cast<int>(m.building.size()) == kMaxVoices) {
            if (!m.warnedFull)
                Log::Warning("More than " + std::to_string(kMaxVoices) +
                             " sounds at once; the later ones are not heard");
            m.warnedFull = true;
            break;
        }
        const std::vector<float>* samples = m.bank.Get(v.clip);
        if (!samples || samples->empty()) continue;
        const float volume = std::isfinite(v.volume) ? std::max(v.volume, 0.0f) * master : 0.0f;
        const StereoGain place = Positional(v) ? PositionalGain(listener, v.position) : StereoGain{};
        const double time = std::isfinite(v.time) ? std::max(0.0f, v.time) : 0.0;
        m.building.push_back({v.id, samples->data(), static_cast<int>(samples->size()), volume * place.left,
                              volume * place.right, std::isfinite(v.pitch) ? v.pitch : 0.0f, v.loop, time * kRate});
    }
    std::lock_guard<std::mutex> guard(m.lock);
    std::copy(m.building.begin(), m.building.end(), m.pending.begin());
    m.pendingCount = static_cast<int>(m.building.size());
    ++m.generation;
}

void SoundMixer::Impl::Apply() {
    // Voices that went on, or went away.
    for (VoiceState& s : states) {
        if (!s.used) continue;
        const MixVoice* match = nullptr;
        for (size_t i = 0; i < static_cast<size_t>(currentCount) && !match; ++i)
            if (current[i].id == s.id && current[i].samples == s.samples) match = &current[i];
        if (!match) {
            if (s.ended) {
                s.used = false;
            } else if (!s.fading) {
                s.fading = true;
                s.RampTo(0.0f, 0.0f, kFadeFrames);
            }
            continue;
        }
        s.fading = false;
        s.pitch = match->pitch;
        s.loop = match->loop;
        s.RampTo(match->left, match->right, kRampFrames);
        double drift = s.position - match->position;
        if (s.loop && s.count > 0) drift = std::remainder(drift, static_cast<double>(s.count));
        if (std::abs(drift) > kResyncSeconds * kRate) s.position = match->position;
    }
    // Voices heard for the first time.
    for (size_t i = 0; i < static_cast<size_t>(currentCount); ++i) {
        const MixVoice& v = current[i];
        bool known = false;
        for (const VoiceState& s : states)
            if (s.used && s.id == v.id && s.samples == v.samples) known = true;
        if (known) continue;
        auto free = std::find_if(states.begin(), states.end(), [](const VoiceState& s) { return !s.used; });
        if (free == states.end()) break;
        *free = VoiceState{};
        free->used = true;
        free->id = v.id;
        free->samples = v.samples;
        free->count = v.count;
        free->pitch = v.pitch;
        free->loop = v.loop;
        free->position = v.loop ? std::fmod(v.position, static_cast<double>(v.count)) : v.position;
        free->RampTo(v.left, v.right, kRampFrames);  // from silence, so a voice joining mid-clip does not click
    }
}

void SoundMixer::Impl::RenderVoice(VoiceState& v, float* out, int frames) {
    if (v.ended) return;
    const double count = static_cast<double>(v.count);
    for (int f = 0; f < frames; ++f) {
        if (v.rampLeft > 0) {
            v.left += v.stepLeft;
            v.right += v.stepRight;
            if (--v.rampLeft == 0) {
                v.left = v.targetLeft;
                v.right = v.targetRight;
                if (v.fading) {
                    v.used = false;
                    return;
                }
            }
        }
        if (v.pitch <= 0.0f) continue;  // held still, and silent while held
        if (v.position >= count) {
            v.ended = true;  // a single play is over
            return;
        }
        const int i = static_cast<int>(v.position);
        const float frac = static_cast<float>(v.position - i);
        const float a = v.samples[i];
        const float b = i + 1 < v.count ? v.samples[i + 1] : (v.loop ? v.samples[0] : 0.0f);
        const float s = a + (b - a) * frac;
        out[2 * f] += s * v.left;
        out[2 * f + 1] += s * v.right;
        v.position += v.pitch;
        if (v.position >= count && v.loop) v.position = std::fmod(v.position, count);
    }
}

void SoundMixer::Render(float* stereoOut, int frames) {
    if (!stereoOut || frames <= 0) return;
    Impl& m = *impl_;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> guard(m.lock);
        if (m.generation != m.seenGeneration) {
            std::copy(m.pending.begin(), m.pending.begin() + m.pendingCount, m.current.begin());
            m.currentCount = m.pendingCount;
            m.seenGeneration = m.generation;
            fresh = true;
        }
    }
    if (fresh) m.Apply();
    std::fill(stereoOut, stereoOut + 2 * frames, 0.0f);
    for (VoiceState& v : m.states)
        if (v.used) m.RenderVoice(v, stereoOut, frames);
    for (int i = 0; i < 2 * frames; ++i) stereoOut[i] = SoftClip(stereoOut[i]);
}

void SoundMixer::Mix(const std::vector<AudioVoice>& voices, float masterGain, float* stereoOut, int frames) {
    SetVoices(voices, masterGain);
    Render(stereoOut, frames);
}

double SoundMixer::VoicePosition(std::uint64_t id) const {
    for (const VoiceState& s : impl_->states)
        if (s.used && !s.fading && s.id == id) return s.position / kRate;
    return -1.0;
}

int SoundMixer::soundingVoiceCount() const {
    int n = 0;
    for (const VoiceState& s : impl_->states) n += s.used && !s.ended ? 1 : 0;
    return n;
}
