#include "app/app.h"
#include "app/flags.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "content/content.h"
#include "frontend/window_presenter.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/services/ad_client.h"
#include "platform/storage/data_folder.h"
#include "platform/storage/preference_store.h"
#include "tools/autopilot.h"
#include "tools/console.h"
#include "tools/replay.h"
#include "tools/soak_check.h"
#include "tools/state_report.h"
#include "tools/tools.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// ---------------------------------------------------------------- recording and replay

// Reads the recording and makes the run's settings its own; false after one line saying why not.
bool PrepareReplay(Flags& flags, Recording& recording) {
    if (flags.replay.empty()) return true;
    std::ifstream in(flags.replay, std::ios::binary);
    std::string error;
    if (!in) error = "cannot be opened";
    else if (!ReadRecording(in, recording, error))
        error = "not a usable recording: " + error;
    if (!error.empty()) {
        std::cerr << flags.replay << ": " << error << "\n";
        return false;
    }
    // Flags given beside a recording must agree with it; the recording's own values are used.
    if (flags.seedGiven && flags.seed != recording.seed) {
        std::cerr << "--seed " << flags.seed << " disagrees with the recording's seed " << recording.seed << "\n";
        return false;
    }
    if (flags.fixedDtGiven && flags.fixedDt != recording.fixedDt) {
        std::cerr << "--fixed-dt " << flags.fixedDt << " disagrees with the recording's " << recording.fixedDt << "\n";
        return false;
    }
    if (flags.platformGiven && flags.platform != recording.platform) {
        std::cerr << "--platform " << DevicePlatformName(flags.platform) << " disagrees with the recording's "
                  << DevicePlatformName(recording.platform) << "\n";
        return false;
    }
    flags.seed = recording.seed;
    flags.fixedDt = recording.fixedDt;
    flags.platform = recording.platform;
    return true;
}

// "game 03:12  stops 4  money 1250", rewritten in place, for a person watching a long run.
void ShowProgress(World& world, const Autopilot* pilot) {
    const long long seconds = static_cast<long long>(world.time.time);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02lld:%02lld", seconds / 60, seconds % 60);
    std::cerr << "\rgame " << clock;
    if (pilot) std::cerr << "  stops " << pilot->tally().stops << "  money " << world.prefs().GetInt("TotalMoney");
    std::cerr << "   " << std::flush;
}

bool WriteReport(World& world, const std::string& path) {
    errno = 0;
    std::ofstream out(path, std::ios::trunc);
    if (out) out << StateReport::Build(world).ToJson(2) << "\n";
    // The report sits in the stream's buffer until the close: a full disk only shows there.
    if (out.is_open()) out.close();
    if (out) return true;
    std::cerr << "Cannot write the report to " << path << (errno ? std::string(": ") + std::strerror(errno) : "")
              << "\n";
    return false;
}

int RunHeadless(World& world, const Flags& flags) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const auto started = std::chrono::steady_clock::now();
    auto realSeconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    std::optional<double> limit = flags.seconds;
    if (flags.minutes) limit = *flags.minutes * 60.0;
    std::unique_ptr<Autopilot> pilot = flags.autopilot ? std::make_unique<Autopilot>(world) : nullptr;
    // The patrol's own lines go to the log file; the terminal keeps the progress line and the summary.
    if (pilot) Log::SetConsoleEnabled(false);
    std::unique_ptr<SoakCheck> soak = flags.soak ? std::make_unique<SoakCheck>(world) : nullptr;
    const bool progress = isatty(STDERR_FILENO) && (pilot || flags.minutes);
    double lastProgress = -1.0;
    int code = 0;

    world.LoadScene(0);
    RunRecorder::NoteLoad(world, world.activeSceneName());
    while (!g_stop) {
        if (limit && world.time.time + 1e-9 >= *limit) break;
        // Panels stop game time but not the frame clock; a game stuck paused must still end.
        if (limit && world.time.realTime > *limit * 3.0 + 600.0) {
            Log::Error("game time stood still: " + std::to_string(world.time.time) + " s after " +
                       std::to_string(world.time.realTime) + " s of frames");
            code = 1;
            break;
        }
        if (pilot) pilot->BeforeFrame();
        world.Frame();
        if (soak) {
            if (const std::string broken = soak->Check(); !broken.empty()) {
                if (progress) std::cerr << "\n";
                std::cerr << "soak: broken at game " << world.time.time << " s, frame " << world.time.frameCount << ": "
                          << broken << "\n";
                code = 1;
                break;
            }
        }
        if (progress && realSeconds() - lastProgress >= 1.0) {
            lastProgress = realSeconds();
            ShowProgress(world, pilot.get());
        }
    }
    if (progress) std::cerr << "\n";
    if (pilot) {
        std::cout << pilot->Summary(realSeconds());
    } else {
        std::cout << "Ran " << world.time.frameCount << " frames, " << world.time.time << " s of game time; scene "
                  << world.activeSceneName() << "; " << Log::ErrorCount() << " errors logged\n";
    }
    if (!flags.report.empty() && !WriteReport(world, flags.report) && code == 0) code = 2;
    return code;
}

int RunScript(World& world, const Flags& flags) {
    Console console(world);
    int code = 0;
    if (flags.script == "-") {
        code = console.RunScript(std::cin, std::cout, std::cerr);
    } else {
        // A folder opens as a file that reads as empty: it would pass as a script with nothing to do.
        std::error_code ec;
        if (std::filesystem::is_directory(flags.script, ec)) {
            std::cerr << "Cannot run script " << flags.script << ": it is a folder\n";
            return 2;
        }
        std::ifstream file(flags.script);
        if (!file) {
            std::cerr << "Cannot open script " << flags.script << "\n";
            return 2;
        }
        code = console.RunScript(file, std::cout, std::cerr);
    }
    if (!flags.report.empty() && !WriteReport(world, flags.report) && code == 0) code = 2;
    return code;
}

int RunReplay(World& world, const Flags& flags, const Recording& recording) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::unique_ptr<SoakCheck> soak = flags.soak ? std::make_unique<SoakCheck>(world) : nullptr;
    RunReplayer replayer(world, recording);
    std::string error;
    int code = 0;
    while (!g_stop && replayer.HasFrames() && code == 0) {
        if (!replayer.BeforeFrame(error)) {
            std::cerr << "replay: " << error << "\n";
            code = 1;
            break;
        }
        world.Frame(replayer.frameSeconds());
        if (soak) {
            if (const std::string broken = soak->Check(); !broken.empty()) {
                std::cerr << "soak: broken at game " << world.time.time << " s, frame " << world.time.frameCount << ": "
                          << broken << "\n";
                code = 1;
            }
        }
    }
    if (code == 0 && !replayer.EndsAsRecorded(error)) {
        std::cerr << "replay: " << error << "\n";
        code = 1;
    }
    std::cout << "Replayed " << world.time.frameCount << " of " << recording.frames << " frames, " << world.time.time
              << " s of game time; scene " << world.activeSceneName() << "; "
              << (code == 0 ? "the state matches the recording" : "the state differs from the recording") << "\n";
    if (!flags.report.empty() && !WriteReport(world, flags.report) && code == 0) code = 2;
    return code;
}

// The look settings the window runs by: the command line first, else the saved preferences.
WindowOptions WindowSettings(World& world, const Flags& flags) {
    world.device().SetQualityLevel(flags.quality ? *flags.quality : world.prefs().GetInt("QualityLevel", 2));
    WindowOptions window = flags.window;
    window.quality = flags.quality ? *flags.quality : -1;
    // "DayNight": 0 always day, 1 always night, 2 the hours pass.
    int dayNight = world.prefs().GetInt("DayNight", 0);
    if (flags.timeOfDay == "day") dayNight = 0;
    if (flags.timeOfDay == "night") dayNight = 1;
    if (flags.timeOfDay == "cycle") dayNight = 2;
    window.hour = dayNight == 1 ? 22.5f : 13.0f;
    window.dayNightCycle = dayNight == 2;
    return window;
}
}  // namespace

int RunApp(int argc, char** argv) {
    Flags flags;
    if (std::optional<int> code = ParseFlags(argc, argv, flags, std::cout, std::cerr)) return *code;

    if (flags.helpConsole) {
        // The game's own commands and object words join the table when its content registers.
        Log::SetConsoleEnabled(false);
        World world(WorldOptions{});
        RegisterContent(world);
        RegisterTools();
        std::cout << Console::HelpText();
        return 0;
    }
    Recording recording;
    if (!PrepareReplay(flags, recording)) return 2;

    WorldOptions options;
    options.seed = flags.seed;
    options.frameStep = flags.fixedDt;
    options.dataFolder = ResolveDataFolder(flags.dataDir);
    if (options.dataFolder.empty()) return 2;  // the resolver said why
    Log::OpenFile(options.dataFolder + "/police-patrol.log");

    World world(options);
    world.device().SetPlatform(flags.platform);
    world.SetAdClient(std::make_unique<LocalAdClient>(flags.ads));
    // Headless runs never start a browser; the address is only recorded.
    world.device().SetURLOpener([](const std::string&, std::string&) { return true; });
    RegisterContent(world);
    RegisterTools();

    std::unique_ptr<RunRecorder> recorder;
    if (!flags.record.empty()) {
        std::string error;
        recorder = RunRecorder::Open(world, flags.record, error);
        if (!recorder) {
            std::cerr << error << "\n";
            return 2;
        }
    }
    int code = 0;
    if (!flags.replay.empty()) {
        code = RunReplay(world, flags, recording);
    } else if (!flags.headless) {
        WindowOptions window = WindowSettings(world, flags);
        if (!flags.report.empty()) {
            // Whoever watches the window from outside (a test driving it with real input) reads the state
            // as it plays: written beside the file and renamed over it, so a reader never sees half of it.
            const std::string beside = flags.report + ".part";
            window.periodic = [&world, &flags, beside] {
                std::error_code ec;
                if (WriteReport(world, beside)) std::filesystem::rename(beside, flags.report, ec);
            };
        }
        code = RunWindow(world, window);
        if (!flags.report.empty() && !WriteReport(world, flags.report) && code == 0) code = 2;
    } else {
        code = flags.script.empty() ? RunHeadless(world, flags) : RunScript(world, flags);
    }
    if (recorder) {
        std::string error;
        if (!recorder->Finish(error)) {
            std::cerr << error << "\n";
            if (code == 0) code = 2;
        }
    }
    Log::OpenFile("");
    return code;
}
