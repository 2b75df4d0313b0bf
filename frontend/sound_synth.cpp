#include "frontend/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "platform/base/log.h"

namespace {

constexpr float kRate = static_cast<float>(kSoundSampleRate);
constexpr float kTwoPi = 6.28318530717958647692f;

// ---------------------------------------------------------------- building blocks

// Seeded from the name, so every sound has its own noise and always the same.
class Noise {
public:
    explicit Noise(std::string_view seed) {
        std::uint64_t h = 1469598103934665603ull;
        for (char c : seed) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        state_ = h | 1u;
    }
    std::uint64_t Next() {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24); }  // 0..1
    float White() { return Uniform() * 2.0f - 1.0f; }
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

private:
    std::uint64_t state_;
};

class LowPass {
public:
    explicit LowPass(float cutoffHz) { SetCutoff(cutoffHz); }
    void SetCutoff(float hz) { a_ = 1.0f - std::exp(-kTwoPi * hz / kRate); }
    float operator()(float x) { return y_ += a_ * (x - y_); }

private:
    float a_ = 1.0f;
    float y_ = 0.0f;
};

// Band-pass biquad (constant peak gain), for radio bands and voice formants.
class BandPass {
public:
    BandPass(float centreHz, float q) { Set(centreHz, q); }
    void Set(float centreHz, float q) {
        const float w = kTwoPi * centreHz / kRate;
        const float alpha = std::sin(w) / (2.0f * q);
        const float a0 = 1.0f + alpha;
        b0_ = alpha / a0;
        a1_ = -2.0f * std::cos(w) / a0;
        a2_ = (1.0f - alpha) / a0;
    }
    float operator()(float x) {
        const float y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    float b0_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A phase-accumulating oscillator, so frequency sweeps stay continuous.
class Oscillator {
public:
    // Advances by one sample at this frequency; returns the phase in 0..1.
    float Step(float hz) {
        phase_ += hz / kRate;
        phase_ -= std::floor(phase_);
        return phase_;
    }
    float Sine(float hz) { return std::sin(kTwoPi * Step(hz)); }
    // Square-ish: a driven sine, rounder than a true square and without its aliasing.
    float Buzz(float hz, float drive) { return std::tanh(drive * Sine(hz)) / std::tanh(drive); }
    float Saw(float hz) { return 2.0f * Step(hz) - 1.0f; }
    float Triangle(float hz) { return 1.0f - 4.0f * std::abs(Step(hz) - 0.5f); }

private:
    float phase_ = 0.0f;
};

float Seconds(int i) { return static_cast<float>(i) / kRate; }

// Rounds a frequency so a whole number of cycles fits in the loop.
float FitCycles(float hz, float loopSeconds) {
    if (loopSeconds <= 0.0f) return hz;
    return std::max(1.0f, std::round(hz * loopSeconds)) / loopSeconds;
}

// Attack-decay envelope of one event starting at start.
float Hit(float t, float start, float attack, float decay) {
    const float u = t - start;
    if (u < 0.0f) return 0.0f;
    if (u < attack) return u / attack;
    return std::exp(-(u - attack) / decay);
}

// Smooth 0→1→0 window over [start, start + length].
float Window(float t, float start, float length) {
    const float u = (t - start) / length;
    if (u <= 0.0f || u >= 1.0f) return 0.0f;
    return 0.5f - 0.5f * std::cos(kTwoPi * u);
}

// Ramps the first and last samples to silence.
void FadeEnds(std::vector<float>& s, int inSamples, int outSamples) {
    const int n = static_cast<int>(s.size());
    inSamples = std::min(inSamples, n / 2);
    outSamples = std::min(outSamples, n / 2);
    auto at = [&s](int i) -> float& { return s[static_cast<size_t>(i)]; };
    for (int i = 0; i < inSamples; ++i) at(i) *= static_cast<float>(i) / static_cast<float>(inSamples);
    for (int i = 0; i < outSamples; ++i) at(n - 1 - i) *= static_cast<float>(i) / static_cast<float>(outSamples);
}

// A loop is rendered a little past its end; that overhang is faded into the start, so the sample after
// the last one is the one that would have followed it.
void FoldLoop(std::vector<float>& s, int loopSamples) {
    const int overhang = static_cast<int>(s.size()) - loopSamples;
    // Like material (a steady tone) fades linearly, unlike material (noise) at equal power; either law
    // used on the other kind swells or dips at every turn of the loop.
    auto at = [&s](int i) -> float& { return s[static_cast<size_t>(i)]; };
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < overhang; ++i) {
        ab += static_cast<double>(at(i)) * at(loopSamples + i);
        aa += static_cast<double>(at(i)) * at(i);
        bb += static_cast<double>(at(loopSamples + i)) * at(loopSamples + i);
    }
    const bool alike = aa > 0.0 && bb > 0.0 && ab / std::sqrt(aa * bb) > 0.5;
    for (int i = 0; i < overhang; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(overhang);
        const float in = alike ? u : std::sin(0.25f * kTwoPi * u);
        const float out = alike ? 1.0f - u : std::cos(0.25f * kTwoPi * u);
        at(i) = at(i) * in + at(loopSamples + i) * out;
    }
    s.resize(static_cast<size_t>(loopSamples));
}

void Normalize(std::vector<float>& s, float peak) {
    float m = 0.0f;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m <= 1e-9f) return;
    const float k = peak / m;
    for (float& v : s) v *= k;
}

// Everything a generator needs: the clip's length and where to write.
struct Canvas {
    std::vector<float>& out;  // sized already; loops are rendered past their length
    float length;             // seconds of the clip itself
    Noise noise;
};

// ---------------------------------------------------------------- the sounds

// Rising and falling wail, one sweep per loop.
void Siren(Canvas& c) {
    Oscillator osc;
    const float cycle = c.length > 0.0f ? c.length : 2.4f;
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float sweep = 0.5f - 0.5f * std::cos(kTwoPi * t / cycle);
        const float hz = 620.0f + 780.0f * sweep;
        const float p = kTwoPi * osc.Step(hz);
        c.out[i] = 0.8f * std::sin(p) + 0.18f * std::sin(3.0f * p) + 0.08f * std::sin(5.0f * p);
    }
}

// Two-tone hi-lo heard from far off: muffled and swelling in and out.
void DistantSiren(Canvas& c) {
    Oscillator osc;
    LowPass muffle(1400.0f);
    float hz = 960.0f;
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float target = std::fmod(t, 1.1f) < 0.55f ? 960.0f : 770.0f;
        hz += (target - hz) * 0.002f;  // a short glide between the tones
        const float swell = Window(t, 0.0f, c.length);
        c.out[i] = swell * muffle(osc.Buzz(hz, 1.5f)) + 0.04f * swell * c.noise.White();
    }
}

// Two detuned square-ish tones, a whole number of cycles per loop.
void Horn(Canvas& c) {
    Oscillator a, b;
    LowPass tone(2500.0f);
    const float fa = FitCycles(405.0f, c.length), fb = FitCycles(510.0f, c.length);
    for (float& v : c.out) v = tone(0.5f * a.Buzz(fa, 4.0f) + 0.45f * b.Buzz(fb, 4.0f));
}

void RadarBeep(Canvas& c) {
    Oscillator osc;
    const float release = std::min(0.03f, c.length * 0.3f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float env = std::min({1.0f, t / 0.004f, std::max(0.0f, (c.length - t) / release)});
        c.out[i] = env * osc.Sine(1760.0f);
    }
}

// A crack of noise with a fast decay, a low thump, and a short echo off the buildings.
void PistolShot(Canvas& c) {
    Oscillator thump;
    LowPass crack(6000.0f), tail(900.0f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float n = c.noise.White();
        const float echo = 0.25f * Hit(t, 0.09f, 0.01f, 0.18f);
        c.out[i] = crack(n) * Hit(t, 0.0f, 0.001f, 0.025f) +
                   0.7f * thump.Sine(110.0f - 40.0f * t) * Hit(t, 0.0f, 0.002f, 0.07f) +
                   tail(n) * (0.6f * Hit(t, 0.0f, 0.002f, 0.12f) + echo);
    }
}

// A heavier, longer report than the pistol: a rifle.
void RifleShot(Canvas& c) {
    Oscillator thump;
    LowPass crack(7000.0f), tail(600.0f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float n = c.noise.White();
        c.out[i] = crack(n) * Hit(t, 0.0f, 0.001f, 0.04f) + 0.8f * thump.Sine(80.0f - 30.0f * t) * Hit(t, 0.0f, 0.002f, 0.1f) +
                   tail(n) * (0.7f * Hit(t, 0.0f, 0.003f, 0.2f) + 0.3f * Hit(t, 0.12f, 0.01f, 0.25f));
    }
}

// A bullet striking a body: a short dull slap.
void BulletHit(Canvas& c) {
    Oscillator body;
    LowPass dull(1200.0f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        c.out[i] = Hit(t, 0.0f, 0.001f, 0.03f) * (dull(c.noise.White()) + 0.6f * body.Sine(180.0f - 300.0f * t));
    }
}

// A falling body: a groan sliding down, then the thud on the ground.
void BodyFall(Canvas& c) {
    Oscillator voice, thud;
    BandPass throat(700.0f, 1.2f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float groan = Hit(t, 0.0f, 0.03f, 0.25f) * throat(std::tanh(2.0f * voice.Saw(190.0f - 90.0f * t)));
        c.out[i] = groan + Hit(t, 0.45f, 0.002f, 0.08f) * (thud.Sine(70.0f) + 0.4f * c.noise.White());
    }
}

// A magazine out and in: two metallic clicks.
void Reload(Canvas& c) {
    Oscillator ring;
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float clicks = Hit(t, 0.02f, 0.001f, 0.02f) + Hit(t, 0.5f, 0.001f, 0.03f);
        c.out[i] = clicks * (0.6f * c.noise.White() + ring.Sine(3100.0f));
    }
}

// Radio static: band-limited hiss breathing slowly, with crackles.
void RadioNoise(Canvas& c) {
    BandPass band(1800.0f, 0.7f);
    LowPass crackleTone(3000.0f);
    const float breath = FitCycles(0.5f, c.length);
    float crackle = 0.0f;
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        if (c.noise.Uniform() < 0.0004f) crackle = c.noise.Range(0.4f, 1.0f);
        crackle *= 0.995f;
        const float level = 0.55f + 0.2f * std::sin(kTwoPi * breath * t);
        c.out[i] = band(c.noise.White()) * level + crackleTone(c.noise.White()) * crackle;
    }
}

// Speech-like bursts through a radio band: a voiced buzz under moving formants, in words and pauses,
// over static. startBeeps puts a dispatcher's alert tone and a squelch in front.
void RadioVoice(Canvas& c, float talkShare, bool startBeeps) {
    Oscillator voice, beep;
    BandPass formant1(600.0f, 4.0f), formant2(1500.0f, 5.0f), radio(1500.0f, 0.8f), hiss(2200.0f, 0.7f);
    const float talkStart = startBeeps ? 0.55f : 0.0f;
    // Syllables: start, length, pitch, two formants.
    struct Syllable {
        float start, length, pitch, f1, f2;
    };
    std::vector<Syllable> syllables;
    float t = talkStart + 0.1f;
    const float talkEnd = c.length - 0.25f;
    while (t < talkEnd) {
        if (c.noise.Uniform() > talkShare) {  // a pause between phrases
            t += c.noise.Range(0.4f, 1.2f);
            continue;
        }
        const int words = 2 + static_cast<int>(c.noise.Uniform() * 5.0f);
        const float basePitch = c.noise.Range(105.0f, 170.0f);
        for (int w = 0; w < words && t < talkEnd; ++w) {
            const int parts = 1 + static_cast<int>(c.noise.Uniform() * 3.0f);
            for (int s = 0; s < parts && t < talkEnd; ++s) {
                const float len = std::min(c.noise.Range(0.08f, 0.2f), talkEnd - t);
                syllables.push_back({t, len, basePitch * c.noise.Range(0.9f, 1.15f), c.noise.Range(350.0f, 850.0f),
                                     c.noise.Range(1000.0f, 2400.0f)});
                t += len + c.noise.Range(0.01f, 0.04f);
            }
            t += c.noise.Range(0.06f, 0.18f);
        }
        t += c.noise.Range(0.3f, 0.9f);
    }
    size_t next = 0;
    const Syllable* current = nullptr;
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float now = Seconds(static_cast<int>(i));
        while (next < syllables.size() && syllables[next].start <= now) {
            current = &syllables[next++];
            formant1.Set(current->f1, 4.0f);
            formant2.Set(current->f2, 5.0f);
        }
        float speech = 0.0f;
        if (current) {
            const float env = Window(now, current->start, current->length);
            const float glide = 1.0f - 0.15f * (now - current->start) / current->length;
            const float buzz = voice.Saw(current->pitch * glide) + 0.3f * c.noise.White();
            speech = env * (formant1(buzz) + 0.6f * formant2(buzz)) * 2.2f;
        }
        float alert = 0.0f;
        if (startBeeps) {
            const float hz = now < 0.2f ? 1000.0f : 1300.0f;
            alert = 0.5f * (Window(now, 0.02f, 0.16f) + Window(now, 0.22f, 0.16f)) * beep.Sine(hz);
        }
        // Squelch: a burst of static when the transmission opens and closes.
        const float squelch = startBeeps ? Window(now, 0.42f, 0.12f) + Window(now, c.length - 0.2f, 0.15f) : 0.0f;
        const float bed = 0.12f + 0.6f * squelch;
        c.out[i] = std::tanh(1.5f * radio(speech)) * 0.8f + hiss(c.noise.White()) * bed + alert;
    }
}

// The city far off: low rumbling noise, a traffic hum, and now and then a car passing.
void CityAmbience(Canvas& c) {
    LowPass rumble(180.0f), rumble2(180.0f), air(1200.0f), car(700.0f);
    Oscillator hum1, hum2, hum3;
    const float f1 = FitCycles(55.0f, c.length), f2 = FitCycles(82.5f, c.length), f3 = FitCycles(110.0f, c.length);
    const float sway = FitCycles(0.1f, c.length);
    struct Pass {
        float start, length, level;
    };
    std::vector<Pass> passes;
    for (float t = c.noise.Range(0.5f, 3.0f); t < c.length; t += c.noise.Range(2.0f, 6.0f))
        passes.push_back({t, c.noise.Range(2.5f, 5.0f), c.noise.Range(0.3f, 0.8f)});
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        float passing = 0.0f;
        // A car still passing at the loop's end is heard at its start too.
        for (const Pass& p : passes)
            passing += p.level * (Window(t, p.start, p.length) + Window(t + c.length, p.start, p.length));
        const float n = c.noise.White();
        const float hum = 0.5f + 0.3f * std::sin(kTwoPi * sway * t);
        c.out[i] = 2.5f * rumble2(rumble(n)) + 0.08f * air(n) + 0.5f * car(c.noise.White()) * passing +
                   hum * (0.12f * hum1.Sine(f1) + 0.07f * hum2.Sine(f2) + 0.04f * hum3.Sine(f3));
    }
}

// A short chord progression (Am, F, C, G twice) as a soft pad, a bass and a plucked arpeggio.
void MenuTheme(Canvas& c) {
    static constexpr float kChords[8][3] = {
        {57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62},
    };
    const auto midi = [](float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); };
    const float chordLength = c.length / 8.0f;
    const float beat = chordLength / 8.0f;
    Oscillator pad[3], detune[3], bass, pluck;
    LowPass padTone(1400.0f), bassTone(400.0f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const int chord = std::clamp(static_cast<int>(t / chordLength), 0, 7);
        const float inChord = std::max(0.0f, t - static_cast<float>(chord) * chordLength);
        // The pad dips between chords but never to nothing, so a change of chord does not click.
        const float padEnv = 0.35f + 0.65f * std::clamp(std::min(inChord, chordLength - inChord) / 0.4f, 0.0f, 1.0f);
        float s = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float hz = midi(kChords[chord][k]);
            s += 0.12f * (pad[k].Triangle(hz) + 0.5f * detune[k].Saw(hz * 1.004f));
        }
        s = padTone(s) * padEnv;
        const float bassHz = midi(kChords[chord][0] - 12.0f);
        s += 0.3f * bassTone(bass.Triangle(bassHz)) * std::min(1.0f, padEnv * 1.5f);
        const int step = static_cast<int>(inChord / beat);
        static constexpr int kPattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        const float noteHz = midi(kChords[chord][kPattern[step % 8]] + 12.0f);
        const float sinceNote = inChord - static_cast<float>(step) * beat;
        s += 0.18f * pluck.Sine(noteHz) * Hit(sinceNote, 0.0f, 0.005f, 0.18f);
        c.out[i] = s;
    }
}

// Two or three hoarse barks with falling pitch.
void DogBark(Canvas& c) {
    Oscillator osc;
    BandPass throat(900.0f, 1.5f);
    const float barks[3] = {0.05f, 0.38f, 0.75f};
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        float env = 0.0f, since = 0.0f;
        for (float b : barks)
            if (t >= b && b + 0.22f < c.length) {
                env = Hit(t, b, 0.01f, 0.06f);
                since = t - b;
            }
        const float hz = 520.0f - 900.0f * std::min(since, 0.2f);
        const float voice = std::tanh(3.0f * osc.Saw(hz)) + 0.5f * c.noise.White();
        c.out[i] = env * throat(voice) * 2.0f;
    }
}

// A whooping sweep repeated fast, like a car alarm.
void CarAlarm(Canvas& c) {
    Oscillator osc;
    LowPass tone(3000.0f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float u = std::fmod(t, 0.32f) / 0.32f;
        c.out[i] = tone(osc.Buzz(700.0f + 900.0f * u, 3.0f)) * std::min(1.0f, (c.length - t) / 0.3f);
    }
}

// Rotor blades thudding over a turbine whine.
void Rotor(Canvas& c) {
    Oscillator whine;
    LowPass thud(220.0f);
    const float blade = FitCycles(11.0f, c.length), turbine = FitCycles(1150.0f, c.length);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float u = blade * t - std::floor(blade * t);
        const float pulse = std::exp(-u * 9.0f);
        c.out[i] = 3.0f * thud(c.noise.White()) * pulse + 0.05f * whine.Sine(turbine);
    }
}

// An idling engine: firing pulses through a low buzz.
void Engine(Canvas& c) {
    Oscillator fire, body;
    LowPass tone(500.0f);
    const float f = FitCycles(38.0f, c.length);
    for (float& v : c.out) {
        const float p = fire.Step(f);
        v = tone(std::exp(-p * 6.0f) * 1.5f + 0.4f * body.Saw(f * 2.0f) + 0.2f * c.noise.White());
    }
}

// One step, or a pair of steps when the clip is long enough to walk.
void Footsteps(Canvas& c) {
    Oscillator thump;
    LowPass scuff(1500.0f);
    const bool pair = c.length >= 0.7f;
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        float env = Hit(t, 0.005f, 0.003f, 0.035f);
        if (pair) env += 0.85f * Hit(t, c.length * 0.5f, 0.003f, 0.035f);
        c.out[i] = env * (scuff(c.noise.White()) + 0.6f * thump.Sine(95.0f));
    }
}

// A latch click, then the door thunking shut.
void Door(Canvas& c) {
    Oscillator body;
    LowPass thunk(400.0f), click(5000.0f);
    const float shut = std::min(0.12f, c.length * 0.3f);
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        const float n = c.noise.White();
        c.out[i] = 0.5f * click(n) * Hit(t, 0.002f, 0.001f, 0.008f) +
                   (1.5f * thunk(n) + 0.8f * body.Sine(78.0f)) * Hit(t, shut, 0.004f, 0.09f);
    }
}

void UiClick(Canvas& c) {
    Oscillator osc;
    for (size_t i = 0; i < c.out.size(); ++i) {
        const float t = Seconds(static_cast<int>(i));
        c.out[i] = Hit(t, 0.0f, 0.001f, 0.012f) * (osc.Sine(2200.0f) + 0.3f * c.noise.White());
    }
}

// What an unknown name gets: a quiet click at the start, so something is heard.
void SoftClick(Canvas& c) {
    LowPass soft(2500.0f);
    for (size_t i = 0; i < c.out.size(); ++i)
        c.out[i] = 0.5f * soft(c.noise.White()) * Hit(Seconds(static_cast<int>(i)), 0.001f, 0.002f, 0.01f);
}

using Generator = void (*)(Canvas&);

struct Entry {
    KnownSound sound;
    Generator generate;
    float peak;  // loudness relative to the others
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {{"siren", 2.4f, true}, Siren, 0.45f},
        {{"distant_siren", 4.0f, false}, DistantSiren, 0.5f},
        {{"horn", 0.5f, true}, Horn, 0.5f},
        {{"radar_beep", 0.12f, false}, RadarBeep, 0.5f},
        {{"pistol_shot", 0.6f, false}, PistolShot, 0.95f},
        {{"rifle_shot", 0.7f, false}, RifleShot, 0.95f},
        {{"bullet_hit", 0.15f, false}, BulletHit, 0.7f},
        {{"body_fall", 0.7f, false}, BodyFall, 0.7f},
        {{"reload", 0.7f, false}, Reload, 0.5f},
        {{"radio_noise", 6.0f, true}, RadioNoise, 0.6f},
        {{"radio_chatter", 12.0f, true}, [](Canvas& c) { RadioVoice(c, 0.6f, false); }, 0.8f},
        {{"police_radio", 8.0f, true}, [](Canvas& c) { RadioVoice(c, 0.85f, false); }, 0.8f},
        {{"radio_mission_start", 3.0f, false}, [](Canvas& c) { RadioVoice(c, 1.0f, true); }, 0.85f},
        {{"city_ambience", 20.0f, true}, CityAmbience, 0.5f},
        {{"menu_theme", 32.0f, true}, MenuTheme, 0.6f},
        {{"dog_bark", 1.2f, false}, DogBark, 0.6f},
        {{"car_alarm", 3.0f, false}, CarAlarm, 0.45f},
        {{"rotor", 1.0f, true}, Rotor, 0.7f},
        {{"engine", 1.0f, true}, Engine, 0.5f},
        {{"footsteps", 1.0f, false}, Footsteps, 0.5f},
        {{"footstep", 0.35f, false}, Footsteps, 0.5f},
        {{"door", 0.8f, false}, Door, 0.7f},
        {{"ui_click", 0.06f, false}, UiClick, 0.4f},
    };
    return entries;
}

const Entry* FindEntry(std::string_view name) {
    for (const Entry& e : Entries())
        if (e.sound.name == name) return &e;
    return nullptr;
}

constexpr float kUnknownLength = 0.08f;

}  // namespace

const std::vector<KnownSound>& KnownSounds() {
    static const std::vector<KnownSound> sounds = [] {
        std::vector<KnownSound> out;
        for (const Entry& e : Entries()) out.push_back(e.sound);
        return out;
    }();
    return sounds;
}

const KnownSound* FindKnownSound(std::string_view name) {
    const Entry* e = FindEntry(name);
    return e ? &e->sound : nullptr;
}

int SoundSampleCount(std::string_view name, float lengthSeconds) {
    float seconds = lengthSeconds;
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        const KnownSound* known = FindKnownSound(name);
        seconds = known ? known->length : kUnknownLength;
    }
    seconds = std::min(seconds, kMaxSoundLength);
    return std::max(1, static_cast<int>(std::lround(seconds * kRate)));
}

std::vector<float> SynthesizeSound(std::string_view name, float lengthSeconds) {
    const int samples = SoundSampleCount(name, lengthSeconds);
    if (std::isfinite(lengthSeconds) && lengthSeconds > kMaxSoundLength)
        Log::Warning("Sound " + std::string(name) + " is cut to " + std::to_string(static_cast<int>(kMaxSoundLength)) +
                     " seconds");
    const Entry* entry = FindEntry(name);
    if (!entry) Log::Warning("No sound is made for the clip '" + std::string(name) + "'; it plays a soft click");

    const bool loops = entry && entry->sound.loops;
    // A loop gets an overhang of up to 50 ms to fold into its start.
    const int overhang = loops ? std::min(samples / 4, static_cast<int>(0.05f * kRate)) : 0;
    std::vector<float> out(static_cast<size_t>(samples + overhang), 0.0f);
    Canvas canvas{out, static_cast<float>(samples) / kRate, Noise(name)};
    if (entry) {
        entry->generate(canvas);
        Normalize(out, entry->peak);
    } else {
        SoftClick(canvas);
        Normalize(out, 0.3f);
    }
    if (loops && overhang > 0) {
        FoldLoop(out, samples);
    } else {
        out.resize(static_cast<size_t>(samples));
        FadeEnds(out, std::min(64, samples / 8), std::min(441, samples / 8));
    }
    for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
    return out;
}

// ---------------------------------------------------------------- bank

struct SoundBank::Impl {
    // Keyed by name and sample count: the same name at two lengths is two clips.
    std::map<std::pair<std::string, int>, std::unique_ptr<const std::vector<float>>, std::less<>> clips;
};

SoundBank::SoundBank() : impl_(std::make_unique<Impl>()) {}
SoundBank::~SoundBank() = default;

void SoundBank::Preload() {
    for (const KnownSound& s : KnownSounds()) Get(AudioClip{std::string(s.name), s.length});
    // The vehicle kit's siren is shorter than the sound table's.
    Get(AudioClip{"siren", 2.0f});
}

const std::vector<float>* SoundBank::Get(const AudioClip& clip) {
    if (clip.empty()) return nullptr;
    auto key = std::make_pair(clip.name, SoundSampleCount(clip.name, clip.length));
    auto it = impl_->clips.find(key);
    if (it != impl_->clips.end()) return it->second.get();
    auto made = std::make_unique<const std::vector<float>>(SynthesizeSound(clip.name, clip.length));
    return impl_->clips.emplace(std::move(key), std::move(made)).first->second.get();
}

const std::vector<float>* SoundBank::Store(const AudioClip& clip, std::vector<float> samples) {
    if (clip.empty()) return nullptr;
    auto key = std::make_pair(clip.name, SoundSampleCount(clip.name, clip.length));
    auto it = impl_->clips.find(key);
    if (it != impl_->clips.end()) return it->second.get();
    auto stored = std::make_unique<const std::vector<float>>(std::move(samples));
    return impl_->clips.emplace(std::move(key), std::move(stored)).first->second.get();
}

int SoundBank::clipCount() const { return static_cast<int>(impl_->clips.size()); }
