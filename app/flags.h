#pragma once
// The command line of the game: what each flag holds and the one place that reads them.
#include <iosfwd>
#include <optional>
#include <string>

#include "frontend/window_presenter.h"
#include "platform/base/device.h"
#include "platform/services/ad_client.h"

struct Flags {
    bool headless = false;
    std::optional<double> seconds;  ///< seconds of game time before a headless run stops
    std::optional<double> minutes;  ///< the same in minutes
    bool autopilot = false;
    bool soak = false;
    std::string report;
    std::string script;
    unsigned seed = 1;
    double fixedDt = 1.0 / 60.0;  ///< seconds per headless frame
    std::string dataDir;
    DevicePlatform platform = DevicePlatform::Other;
    LocalAdMode ads = LocalAdMode::Ready;  ///< how the stand-in video service behaves on a pretend phone
    bool helpConsole = false;
    WindowOptions window;
    std::optional<int> quality;    ///< 0 low, 1 medium, 2 high; unset: the "QualityLevel" preference
    std::string timeOfDay;         ///< "day", "night" or "cycle"; empty: the "DayNight" preference
    std::string record;  ///< write the run's input to this file
    std::string replay;  ///< play back a recording (headless)
    // Given on the command line, not defaults: a replay refuses a value that contradicts its recording.
    bool seedGiven = false, fixedDtGiven = false, platformGiven = false;
};

// Reads argv into flags. Returns nullopt when the game should run, else the exit code: 0 after --help
// (printed on out), 2 after a bad command line (one line on err saying what is wrong).
std::optional<int> ParseFlags(int argc, const char* const* argv, Flags& flags, std::ostream& out, std::ostream& err);
