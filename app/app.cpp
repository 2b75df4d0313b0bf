#include "app/app.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include "content/content.h"
#include "core/console.h"
#include "frontend/window_presenter.h"
#include "platform/data_folder.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/world.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Flags {
    bool headless = false;
    std::optional<double> seconds;
    std::string script;
    unsigned seed = 1;
    double fixedDt = 1.0 / 60.0;
    std::string dataDir;
    std::string platform;
    bool helpConsole = false;
    WindowOptions window;
};

int RunHeadless(World& world, const Flags& flags) {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    world.LoadScene(0);
    while (!g_stop) {
        if (flags.seconds && world.time.time + 1e-9 >= *flags.seconds) break;
        world.Frame();
    }
    std::cout << "Ran " << world.time.frameCount << " frames, " << world.time.time << " s of game time; scene "
              << world.activeSceneName() << "; " << Log::ErrorCount() << " errors logged\n";
    return 0;
}

int RunScript(World& world, const Flags& flags) {
    Console console(world);
    if (flags.script == "-") return console.RunScript(std::cin, std::cout, std::cerr);
    std::ifstream file(flags.script);
    if (!file) {
        std::cerr << "Cannot open script " << flags.script << "\n";
        return 2;
    }
    return console.RunScript(file, std::cout, std::cerr);
}
}  // namespace

int RunApp(int argc, char** argv) {
    CLI::App cli{"Police Patrol: patrol the city, stop cars, write tickets, make arrests."};
    Flags flags;
    cli.add_flag("--headless", flags.headless, "Run without a window at the fixed frame step");
    cli.add_option("--seconds", flags.seconds, "Headless: stop after this many seconds of game time")->check(CLI::NonNegativeNumber);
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
    CLI11_PARSE(cli, argc, argv);

    if (flags.helpConsole) {
        // The game's own commands and object words join the table when its content registers.
        Log::SetConsoleEnabled(false);
        World world(WorldOptions{});
        RegisterContent(world);
        std::cout << Console::HelpText();
        return 0;
    }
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

    int code = 0;
    if (!flags.headless) {
        code = RunWindow(world, flags.window);
    } else {
        code = flags.script.empty() ? RunHeadless(world, flags) : RunScript(world, flags);
    }
    Log::OpenFile("");
    return code;
}
