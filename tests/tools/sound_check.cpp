// Listens to what the window game played through SDL's disk audio driver (float stereo at 44100 Hz)
// and fails unless it was heard: not silent, the siren sweeping up and down, the engine's note higher
// at speed than standing, the horn's two tones while H was held.
// Usage: sound_check PLAYED.raw MARKS
//   MARKS holds lines "NAME BYTES": the file's size when the driving script reached that moment, for
//   idle, fast, siren and horn, each as NAME_start and NAME_end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {
constexpr double kRate = 44100.0;

struct Segment {
    size_t from = 0, to = 0;  // frames
};

// Strength of one frequency in a stretch of the mono signal.
double Power(const std::vector<float>& mono, Segment s, double hz) {
    const double w = 2.0 * std::numbers::pi * hz / kRate;
    double re = 0.0, im = 0.0;
    for (size_t i = s.from; i < s.to; ++i) {
        re += mono[i] * std::cos(w * static_cast<double>(i));
        im += mono[i] * std::sin(w * static_cast<double>(i));
    }
    const double n = static_cast<double>(s.to - s.from);
    return (re * re + im * im) / (n * n);
}

// The strongest frequency between low and high, in steps of step Hz.
double Dominant(const std::vector<float>& mono, Segment s, double low, double high, double step) {
    double best = low, bestPower = -1.0;
    for (double hz = low; hz <= high; hz += step) {
        const double p = Power(mono, s, hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

// The pitch of a tone rich in harmonics: the strongest frequency, or a whole fraction of it that is almost
// as strong. The engine's third harmonic can outweigh its firing note at idle, and would read as a pitch
// three times too high.
double Fundamental(const std::vector<float>& mono, Segment s, double low, double high) {
    const double peak = Dominant(mono, s, low, high, 1.0);
    const double peakPower = Power(mono, s, peak);
    double best = peak;
    for (int k = 2; k <= 4; ++k) {
        const double below = peak / k;
        if (below < low) break;
        const double hz = Dominant(mono, s, below - 2.0, below + 2.0, 0.5);
        if (Power(mono, s, hz) >= 0.5 * peakPower) best = hz;
    }
    return best;
}

// The strongest of the frequencies between low and high: a synthesised tone lands a hertz off its name.
double PeakPower(const std::vector<float>& mono, Segment s, double low, double high) {
    double best = 0.0;
    for (double hz = low; hz <= high; hz += 0.5) best = std::max(best, Power(mono, s, hz));
    return best;
}

double Rms(const std::vector<float>& mono, Segment s) {
    double sum = 0.0;
    for (size_t i = s.from; i < s.to; ++i) sum += static_cast<double>(mono[i]) * mono[i];
    return s.to > s.from ? std::sqrt(sum / static_cast<double>(s.to - s.from)) : 0.0;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "sound_check: %s\n", why.c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sound_check PLAYED.raw MARKS\n");
        return 2;
    }
    std::ifstream raw(argv[1], std::ios::binary);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(argv[1], ec);
    if (!raw || ec) return Fail(std::string("cannot read ") + argv[1]);
    std::vector<float> stereo(bytes / sizeof(float));
    raw.read(reinterpret_cast<char*>(stereo.data()), static_cast<std::streamsize>(stereo.size() * sizeof(float)));
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);

    std::map<std::string, size_t> marks;
    std::ifstream in(argv[2]);
    std::string name;
    size_t at = 0;
    while (in >> name >> at) marks[name] = at / (2 * sizeof(float));
    auto segment = [&](const std::string& what, Segment& s) {
        if (!marks.count(what + "_start") || !marks.count(what + "_end")) return false;
        // The device plays a buffer or two behind the game; the first moments are still the last state.
        s.from = std::min(marks[what + "_start"] + static_cast<size_t>(0.25 * kRate), mono.size());
        s.to = std::min(marks[what + "_end"], mono.size());
        return s.to > s.from + static_cast<size_t>(0.2 * kRate);
    };
    Segment idle, fast, siren, horn;
    for (auto [what, s] : {std::pair{"idle", &idle}, {"fast", &fast}, {"siren", &siren}, {"horn", &horn}})
        if (!segment(what, *s)) return Fail(std::string("no stretch of the recording marked ") + what);

    const double loudness = Rms(mono, {0, mono.size()});
    std::printf("%.1f s recorded, rms %.4f\n", static_cast<double>(mono.size()) / kRate, loudness);
    if (loudness < 0.005) return Fail("the game was silent");

    // The engine: its firing note, the pitch of the low tones; at speed it must sit well above the idle.
    const double idleNote = Fundamental(mono, idle, 20.0, 200.0);
    const double fastNote = Fundamental(mono, fast, 20.0, 200.0);
    std::printf("engine: %.0f Hz standing, %.0f Hz driving\n", idleNote, fastNote);
    if (fastNote < idleNote * 1.2) return Fail("the engine's note does not rise with the speed");

    // The siren: the strongest tone of its band, a tenth of a second at a time, must sweep up and down.
    std::vector<double> sweep;
    for (size_t i = siren.from; i + 4410 <= siren.to; i += 4410)
        sweep.push_back(Dominant(mono, {i, i + 4410}, 550.0, 1500.0, 10.0));
    if (sweep.size() < 10) return Fail("the siren stretch is too short");
    const auto [low, high] = std::minmax_element(sweep.begin(), sweep.end());
    int turns = 0, direction = 0;
    for (size_t i = 1; i < sweep.size(); ++i) {
        const double d = sweep[i] - sweep[i - 1];
        if (std::fabs(d) < 15.0) continue;
        const int now = d > 0 ? 1 : -1;
        if (direction != 0 && now != direction) ++turns;
        direction = now;
    }
    std::printf("siren: %.0f to %.0f Hz, %d turns\n", *low, *high, turns);
    if (*high - *low < 400.0) return Fail("the siren's pitch does not sweep");
    if (turns < 2) return Fail("the siren does not rise and fall");

    // The horn: its two tones far stronger while H is held than while the car idled.
    const double hornTones = PeakPower(mono, horn, 395.0, 415.0) + PeakPower(mono, horn, 500.0, 520.0);
    const double idleTones = PeakPower(mono, idle, 395.0, 415.0) + PeakPower(mono, idle, 500.0, 520.0);
    std::printf("horn: tones %.2e held, %.2e idle\n", hornTones, idleTones);
    if (hornTones < 10.0 * idleTones || hornTones < 1e-5) return Fail("the horn was not heard");
    return 0;
}
