#pragma once
// The desktop presenter: a window on the world, real-time stepping, SDL input, drawing and sound.
#include <functional>
#include <string>

class World;

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool showFps = false;        ///< print the frame time once a second
    std::string screenshotPath;  ///< when set: render `frames` frames, write a PNG and return
    int frames = 120;
    std::function<void()> periodic;  ///< called after a frame every `period` real seconds while playing
    double period = 0.25;
    float hour = 13.0f;          ///< the hour of the day shown at the start
    bool dayNightCycle = false;  ///< the hours pass (one a real minute) instead of standing still
    std::string virtualPadPath;  ///< when set: a virtual game controller worked from this file's lines
    int quality = -1;            ///< 0..2 forced for the whole run; -1: the level the device and settings choose
    std::string frameTimesPath;  ///< when set: the 3D pass and the HUD are timed apart and their spread written here
};

/// Opens the window and runs the world until the player quits. The world's content is registered and
/// nothing is loaded yet. Returns the process exit code (0, or 2 when no window could be opened).
int RunWindow(World& world, const WindowOptions& options);
