/*
 * Turns the command line into a Flags value, or into an exit code when the game should not run.
 * CLI11 fills the fields straight from argv and checks each value by itself. Checks written by
 * hand then refuse flags that do not work together, and the first one that fails decides the
 * message. Last, it notes which values were really typed, which PrepareReplay needs before it lets
 * a recording set the seed, frame step and platform.
 */
#include "app/flags.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

#include <CLI/CLI.hpp>

namespace {
// NaN slips through "at least 0" (every comparison with it is false) and a run told to stop after NaN
// seconds never stops; so every number is checked for being finite and inside a range that can run.
CLI::Validator FiniteBetween(double low, double high, bool lowIncluded, const std::string& unit) {
    // The range is put into words once and serves twice: in the error for a refused value and as
    // the validator's description in the help. The lambda captures by value because the validator
    // outlives this call.
    std::ostringstream range;
    if (lowIncluded) range << "from " << low << " to " << high << " " << unit;
    else
        range << "more than " << low << " and at most " << high << " " << unit;
    const std::string wanted = range.str();
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            // strtod stops at the first character it cannot use, so the end pointer must reach the
            // end of the text: "10s" is refused, not read as 10. Empty text needs its own test,
            // since there the end is reached without reading anything. A value too large for a
            // double, such as 1e999, comes back infinite and fails isfinite.
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            const bool number = !text.empty() && end == text.c_str() + text.size() && std::isfinite(v);
            // An empty string tells CLI11 that the value is accepted. With bounds 0 and 604800 and
            // the low end excluded, 0 is refused and 604800 passes.
            if (number && (lowIncluded ? v >= low : v > low) && v <= high) return {};
            return "takes " + wanted + ", not '" + text + "'";
        },
        wanted);
}

// 604800 seconds; --minutes uses the same limit divided by 60, which is 10080.
constexpr double kLongestRunSeconds = 7 * 24 * 3600.0;  // a week of game time is past any soak we run
}  // namespace

std::optional<int> ParseFlags(int argc, const char* const* argv, Flags& flags, std::ostream& out, std::ostream& err) {
    CLI::App cli{"Police Patrol: patrol the city, stop cars, write tickets, make arrests."};
    // These two are read as text and turned into enums after the parse. Empty text counts as not
    // given and leaves the default in flags.
    std::string platform;
    std::string ads;
    cli.add_flag("--headless", flags.headless, "Run without a window at the fixed frame step");
    cli.add_option("--seconds", flags.seconds, "Headless: stop after this many seconds of game time")
        ->check(FiniteBetween(0, kLongestRunSeconds, false, "seconds"));
    // get_option throws for a name not yet added, so --seconds has to be registered before
    // --minutes can exclude it.
    auto* seconds = cli.get_option("--seconds");
    cli.add_option("--minutes", flags.minutes, "Headless: stop after this many minutes of game time")

        ->check(FiniteBetween(0, kLongestRunSeconds / 60.0, false, "minutes"))
        ->excludes(seconds);
    cli.add_flag("--autopilot", flags.autopilot, "Headless: an unattended officer patrols and a summary ends the run");
    cli.add_flag("--soak", flags.soak,
                 "Headless: check the game's invariants every frame; exit 1 on the first broken one");
    cli.add_option("--report", flags.report,
                   "Write the final state report to FILE as JSON (the window also rewrites it four times a second)");
    cli.add_option("--script", flags.script, "Headless: run console commands from FILE ('-' for standard input)");
    cli.add_option("--seed", flags.seed, "Seed of the random source and the city")->capture_default_str();
    // Below a millisecond a run crawls; much above a tenth of a second frames outrun the physics catch-up.
    cli.add_option("--fixed-dt", flags.fixedDt, "Seconds per headless frame")
        ->check(FiniteBetween(0.001, 0.1, true, "seconds"))
        ->capture_default_str();
    cli.add_option("--data-dir", flags.dataDir, "Folder for preferences, the save file and the log");
    cli.add_option("--platform", platform, "Pretend to be a platform: android, ios or other");
    cli.add_option("--ads", ads, "On a pretend phone, the video service: ready, not-ready, fail or close-early");
    cli.add_flag("--help-console", flags.helpConsole, "List the console commands and exit");
    cli.add_option("--width", flags.window.width, "Window: width in pixels")
        ->check(CLI::Range(320, 7680))
        ->capture_default_str();
    cli.add_option("--height", flags.window.height, "Window: height in pixels")
        ->check(CLI::Range(240, 4320))
        ->capture_default_str();
    cli.add_flag("--fullscreen", flags.window.fullscreen, "Window: fill the screen");
    cli.add_flag("--show-fps", flags.window.showFps, "Window: print the frame time once a second");
    cli.add_option("--virtual-pad", flags.window.virtualPadPath,
                   "Window: a virtual game controller worked by lines added to this file (\"button a 1\", "
                   "\"axis lefty -32000\")");
    cli.add_option("--screenshot", flags.window.screenshotPath,
                   "Window: render --frames frames, write this PNG and exit");
    cli.add_option("--frames", flags.window.frames, "Window: frames to render before --screenshot is taken")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    cli.add_option("--quality", flags.quality,
                   "Window: 0 low, 1 medium, 2 high, for the whole run (default: what the settings choose)")
        ->check(CLI::Range(0, 2));
    cli.add_option("--time-of-day", flags.timeOfDay, "Window: day, night or cycle (default: the saved setting, else day)")
        ->check(CLI::IsMember({"day", "night", "cycle"}));
    cli.add_option("--frame-times", flags.window.frameTimesPath,
                   "Window: time the 3D pass and the HUD apart, count the renderer's work, and write the medians "
                   "and slowest 1 % to FILE");
    // Must be added before --replay, which looks it up by name to exclude it.
    cli.add_option("--record", flags.record, "Write the seed and every frame's input to FILE, to replay the run");
    cli.add_option("--replay", flags.replay, "Headless: play back a recording made with --record and check its end")
        ->excludes(cli.get_option("--record"));
    // One line that names the flag: the hint to --help would only repeat it.
    cli.failure_message([](const CLI::App*, const CLI::Error& e) { return std::string(e.what()) + " (see --help)\n"; });
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as an exception: exit prints the help to out and returns
        // 0, while real errors print the failure message to err.
        const int code = cli.exit(e, out, err);
        // A bad command line exits 2, as the checks below do; CLI11's own codes mean nothing to a caller.
        return code == 0 ? 0 : 2;
    }

    // Leaves before the checks on combinations, so --help-console works beside flags that would
    // otherwise clash. Values that fail their own check are still refused above.
    if (flags.helpConsole) return std::nullopt;
    if ((flags.autopilot || flags.soak || flags.minutes) && !flags.headless) {
        err << "--autopilot, --soak and --minutes need --headless\n";
        return 2;
    }
    // RunScript creates neither an Autopilot nor a SoakCheck, so both flags would be silently
    // ignored.
    if ((flags.autopilot || flags.soak) && !flags.script.empty()) {
        err << "--autopilot and --soak do not go with --script\n";
        return 2;
    }
    // The empty test comes first, so the parser never sees the text of an absent option.
    if (!platform.empty() && !ParseDevicePlatform(platform, flags.platform)) {
        err << "--platform takes android, ios or other, not '" << platform << "'\n";
        return 2;
    }
    if (!ads.empty() && !ParseLocalAdMode(ads, flags.ads)) {
        err << "--ads takes ready, not-ready, fail or close-early, not '" << ads << "'\n";
        return 2;
    }
    if (!flags.record.empty() && !flags.window.screenshotPath.empty()) {
        err << "--record does not go with --screenshot\n";
        return 2;
    }
    // RunApp looks for a replay before it looks at headless, so without this check a replay would
    // run windowless though nobody asked for that.
    if (!flags.replay.empty() && !flags.headless) {
        err << "--replay plays back headless: add --headless\n";
        return 2;
    }
    // RunReplay stops when the recorded frames run out and reads none of these four. --soak is
    // allowed, because the replay loop does check it.
    if (!flags.replay.empty() && (!flags.script.empty() || flags.autopilot || flags.seconds || flags.minutes)) {
        err << "--replay plays the recorded run to its end: no --script, --autopilot, --seconds or --minutes\n";
        return 2;
    }
    // Counting occurrences tells a typed default from an absent flag: --seed 1 equals the default,
    // yet it must still be refused against a recording made with seed 7.
    flags.seedGiven = cli.count("--seed") > 0;
    flags.fixedDtGiven = cli.count("--fixed-dt") > 0;
    flags.platformGiven = !platform.empty();
    return std::nullopt;
}
