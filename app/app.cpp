#include "app/app.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "tools/autopilot.h"
#include "tools/soak_check.h"
#include "content/content.h"
#include "tools/tools.h"
#include "tools/console.h"
#include "tools/replay.h"
#include "tools/state_report.h"
#include "frontend/window_presenter.h"
#include "platform/storage/data_folder.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/storage/preference_store.h"
#include "platform/scene/world.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Flags {
    bool headless = false;
    std::optional<double> seconds;
    std::optional<double> minutes;
    bool autopilot = false;
    bool soak = false;
    std::string report;
    std::string script;
    unsigned seed = 1;
    double fixedDt = 1.0 / 60.0;
    std::string dataDir;
    std::string platform;
    bool helpConsole = false;
    WindowOptions window;
    std::string record;
    std::string replay;
};

// ---------------------------------------------------------------- recording and replay

void AddReplayFlags(CLI::App& cli, Flags& flags) {
    cli.add_option("--record", flags.record, "Write the seed and every frame's input to FILE, to replay the run");
    cli.add_option("--replay", flags.replay, "Headless: play back a recording made with --record and check its end")
        ->excludes(cli.get_option("--record"));
}

// Reads the recording and makes the run's settings its own; false after one line saying why not.
bool PrepareReplay(const CLI::App& cli, Flags& flags, Recording& recording) {
    if (flags.replay.empty()) return true;
    if (!flags.headless) {
        std::cerr << "--replay plays back headless: add --headless\n";
        return false;
    }
    if (!flags.script.empty() || flags.autopilot || flags.seconds || flags.minutes) {
        std::cerr << "--replay plays the recorded run to its end: no --script, --autopilot, --seconds or --minutes\n";
        return false;
    }
    std::ifstream in(flags.replay, std::ios::binary);
    std::string error;
    if (!in) error = "cannot be opened";
    else if (!ReadRecording(in, recording, error)) error = "not a usable recording: " + error;
    if (!error.empty()) {
        std::cerr << flags.replay << ": " << error << "\n";
        return false;
    }
    // Flags given beside a recording must agree with it; the recording's own values are used.
    if (cli.count("--seed") && flags.seed != recording.seed) {
        std::cerr << "--seed " << flags.seed << " disagrees with the recording's seed " << recording.seed << "\n";
        return false;
    }
    if (cli.count("--fixed-dt") && flags.fixedDt != recording.fixedDt) {
        std::cerr << "--fixed-dt " << flags.fixedDt << " disagrees with the recording's " << recording.fixedDt << "\n";
        return false;
    }
    DevicePlatform given = recording.platform;
    if (!flags.platform.empty() && ParseDevicePlatform(flags.platform, given) && given != recording.platform) {
        std::cerr << "--platform " << flags.platform << " disagrees with the recording's "
                  << DevicePlatformName(recording.platform) << "\n";
        return false;
    }
    flags.seed = recording.seed;
    flags.fixedDt = recording.fixedDt;
    flags.platform = DevicePlatformName(recording.platform);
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
    std::ofstream out(path);
    if (out) out << StateReport::Build(world).ToJson(2) << "\n";
    if (out) return true;
    std::cerr << "Cannot write the report to " << path << "\n";
    return false;
}

int RunHeadless(World& world, const Flags& flags) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const auto started = std::chrono::steady_clock::now();
    auto realSeconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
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
}  // namespace

int RunApp(int argc, char** argv) {
    CLI::App cli{"Police Patrol: patrol the city, stop cars, write tickets, make arrests."};
    Flags flags;
    cli.add_flag("--headless", flags.headless, "Run without a window at the fixed frame step");
    cli.add_option("--seconds", flags.seconds, "Headless: stop after this many seconds of game time")->check(CLI::NonNegativeNumber);
    auto* seconds = cli.get_option("--seconds");
    cli.add_option("--minutes", flags.minutes, "Headless: stop after this many minutes of game time")
        ->check(CLI::NonNegativeNumber)->excludes(seconds);
    cli.add_flag("--autopilot", flags.autopilot, "Headless: an unattended officer patrols and a summary ends the run");
    cli.add_flag("--soak", flags.soak, "Headless: check the game's invariants every frame; exit 1 on the first broken one");
    cli.add_option("--report", flags.report, "Headless: write the final state report to FILE as JSON");
    cli.add_option("--script", flags.script, "Headless: run console commands from FILE ('-' for standard input)");
    cli.add_option("--seed", flags.seed, "Seed of the random source and the city")->capture_default_str();
    cli.add_option("--fixed-dt", flags.fixedDt, "Seconds per headless frame")->check(CLI::PositiveNumber)->capture_default_str();
    cli.add_option("--data-dir", flags.dataDir, "Folder for preferences, the save file and the log");
    cli.add_option("--platform", flags.platform, "Pretend to be a platform: android, ios or other");
    cli.add_flag("--help-console", flags.helpConsole, "List the console commands and exit");
    cli.add_option("--width", flags.window.width, "Window: width in pixels")->check(CLI::Range(320, 7680))->capture_default_str();
    cli.add_option("--height", flags.window.height, "Window: height in pixels")->check(CLI::Range(240, 4320))->capture_default_str();
    cli.add_flag("--fullscreen", flags.window.fullscreen, "Window: fill the screen");
    cli.add_flag("--show-fps", flags.window.showFps, "Window: print the frame time once a second");
    cli.add_option("--screenshot", flags.window.screenshotPath, "Window: render --frames frames, write this PNG and exit");
    cli.add_option("--frames", flags.window.frames, "Window: frames to render before --screenshot is taken")->check(CLI::PositiveNumber)->capture_default_str();
    AddReplayFlags(cli, flags);
    CLI11_PARSE(cli, argc, argv);

    if (flags.helpConsole) {
        // The game's own commands and object words join the table when its content registers.
        Log::SetConsoleEnabled(false);
        World world(WorldOptions{});
        RegisterContent(world);
        RegisterTools();
        std::cout << Console::HelpText();
        return 0;
    }
    if ((flags.autopilot || flags.soak || flags.minutes || !flags.report.empty()) && !flags.headless) {
        std::cerr << "--autopilot, --soak, --minutes and --report need --headless\n";
        return 2;
    }
    if ((flags.autopilot || flags.soak) && !flags.script.empty()) {
        std::cerr << "--autopilot and --soak do not go with --script\n";
        return 2;
    }
    if (!flags.record.empty() && !flags.window.screenshotPath.empty()) {
        std::cerr << "--record does not go with --screenshot\n";
        return 2;
    }
    Recording recording;
    if (!PrepareReplay(cli, flags, recording)) return 2;
    DevicePlatform platform = DevicePlatform::Other;
    if (!flags.platform.empty() && !ParseDevicePlatform(flags.platform, platform)) {
        std::cerr << "--platform takes android, ios or other, not '" << flags.platform << "'\n";
        return 2;
    }

    WorldOptions options;
    options.seed = flags.seed;
    options.frameStep = flags.fixedDt;
    options.dataFolder = ResolveDataFolder(flags.dataDir);
    if (options.dataFolder.empty()) return 2;  // the resolver said why
    Log::OpenFile(options.dataFolder + "/police-patrol.log");

    World world(options);
    world.device().SetPlatform(platform);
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
        code = RunWindow(world, flags.window);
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
