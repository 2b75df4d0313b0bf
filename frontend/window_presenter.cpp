#include "frontend/window_presenter.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "frontend/hud_painter.h"
#include "frontend/key_map.h"
#include "frontend/menu_start.h"
#include "frontend/render_settings.h"
#include "frontend/renderer3d.h"
#include "frontend/scene_draw_list.h"
#include "frontend/sdl_input.h"
#include "frontend/sound_output.h"
#include "frontend/touch_joystick.h"
#include "frontend/virtual_pad.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/presentation.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

namespace {
constexpr double kMaxFrameSeconds = 0.1;        // a stall (a drag of the window, a breakpoint) is not a leap
constexpr double kScreenshotStep = 1.0 / 60.0;  // screenshots step a fixed time so they repeat exactly
constexpr int kMaxFramesToCity = 900;           // start-up and menu before a screenshot gives up waiting

// The SDL window with its GL context and ImGui; torn down in reverse.
struct Display {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool imgui = false;

    ~Display() {
        if (imgui) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    bool Open(const WindowOptions& o, bool hidden) {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
            std::cerr << "police-patrol: cannot open a window (" << SDL_GetError()
                      << "); run it on a desktop, under xvfb-run, or with --headless\n";
            return false;
        }
        // Without a display SDL falls back to drivers that show nothing: fine for a screenshot, not for play.
        const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (!hidden && (driver == "offscreen" || driver == "dummy")) {
            std::cerr << "police-patrol: no display to open a window on; run it on a desktop, under xvfb-run, or with "
                         "--headless\n";
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;  // drawable pixels equal pointer pixels
        if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (hidden) flags |= SDL_WINDOW_HIDDEN;  // a screenshot needs no window on the desktop
        window = SDL_CreateWindow("Police Patrol", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                  flags);
        if (!window) {
            std::cerr << "police-patrol: cannot open a window (" << SDL_GetError() << ")\n";
            return false;
        }
        context = SDL_GL_CreateContext(window);
        if (!context) {
            std::cerr << "police-patrol: no OpenGL 3.3 core context (" << SDL_GetError() << ")\n";
            return false;
        }
        SDL_GL_MakeCurrent(window, context);
        // Screenshots render as fast as they can; play waits for the display.
        SDL_GL_SetSwapInterval(hidden ? 0 : 1);
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // the HUD has no windows whose places need keeping
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        imgui = true;
        return true;
    }

    void DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window, &w, &h); }
};

bool WriteScreenshot(const std::string& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows start at the bottom, PNG's at the top.
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3) != 0;
}

double Seconds(Uint64 from, Uint64 to) {
    return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Milliseconds of each timed frame, by pass; written once as their median and slowest 1 %.
struct FrameTimes {
    std::vector<double> collect, scene, hud, hudPaint, frame;
    size_t parts = 0;  ///< drawn parts in the last timed frame
    // The renderer's counts per timed frame, written as medians: work the clock's noise does not move.
    static constexpr std::array<const char*, 10> kCounts = {"drawn",        "shadow_casters", "draw_calls", "programs",
                                                            "triangles",    "shadow_passes",  "fragments",  "shaded",
                                                            "hud_vertices", "hud_draws"};
    std::vector<double> shadow;
    std::array<std::vector<double>, kCounts.size()> counts;

    void Count(const RenderStats& s, long hudVertices, long hudDraws) {
        const std::array<long, kCounts.size()> v = {s.drawn,     s.shadowCasters, s.drawCalls, s.programChanges,
                                                    s.triangles, s.shadowPasses,  s.fragments, s.shaded,
                                                    hudVertices, hudDraws};
        shadow.push_back(s.shadowMs);
        for (size_t i = 0; i < v.size(); ++i) counts[i].push_back(static_cast<double>(v[i]));
    }

    static double Percentile(std::vector<double> v, double p) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        const auto i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
        return v[std::min(i, v.size() - 1)];
    }
    bool Write(const std::string& path, int width, int height, int quality, float hour) const {
        std::ofstream out(path);
        auto row = [&](const char* name, const std::vector<double>& v, bool last) {
            out << "  \"" << name << "\": {\"median_ms\": " << Percentile(v, 0.5)
                << ", \"slowest_1pct_ms\": " << Percentile(v, 0.99) << "}" << (last ? "\n" : ",\n");
        };
        out << "{\n  \"width\": " << width << ", \"height\": " << height << ", \"quality\": " << quality
            << ", \"hour\": " << hour << ", \"frames\": " << frame.size() << ",\n";
        out << "  \"parts\": " << parts << ",\n";
        out << "  \"per_frame_median\": {";
        for (size_t i = 0; i < kCounts.size(); ++i)
            out << (i ? ", " : "") << "\"" << kCounts[i] << "\": " << static_cast<long>(Percentile(counts[i], 0.5));
        out << "},\n";
        row("collect", collect, false);
        row("scene_3d", scene, false);
        row("shadow_map", shadow, false);
        row("hud", hud, false);
        row("hud_paint", hudPaint, false);
        row("frame", frame, true);
        out << "}\n";
        return static_cast<bool>(out);
    }
};

class FrameClock {
public:
    explicit FrameClock(bool print) : print_(print), last_(SDL_GetPerformanceCounter()) {}
    // Real seconds since the previous call.
    double Tick() {
        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
        last_ = now;
        if (print_) {
            sum_ += dt;
            ++frames_;
            if (sum_ >= 1.0) {
                std::cerr << FrameTimeLine(sum_ / frames_) << "\n";
                sum_ = 0.0;
                frames_ = 0;
            }
        }
        return dt;
    }

    // Sleeps off what is left of this frame's share of a second, for drivers whose vsync does not wait
    // (a virtual display would otherwise spin at a thousand frames a second).
    void Pace(int framesPerSecond) const {
        const double budget = 1.0 / framesPerSecond;
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last_) /
                             static_cast<double>(SDL_GetPerformanceFrequency());
        if (spent + 0.001 < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000.0));
    }

private:
    bool print_;
    Uint64 last_;
    double sum_ = 0.0;
    int frames_ = 0;
};
}  // namespace

int RunWindow(World& world, const WindowOptions& options) {
    const bool screenshot = !options.screenshotPath.empty();
    Display display;
    if (!display.Open(options, screenshot)) return 2;
    Renderer3D renderer;
    if (!renderer.Init()) {
        std::cerr << "police-patrol: the OpenGL renderer could not start (see the log)\n";
        return 2;
    }
    const bool timing = !options.frameTimesPath.empty();
    renderer.Measure(timing);
    HudPainter hud;
    hud.font = HudPainter::AddFont(*ImGui::GetIO().Fonts);
    // Declared after the display, so the audio device closes before SDL quits. Screenshots are silent.
    SoundOutput sound;
    if (!screenshot) sound.Open();
    TouchJoystick joystick;
    SceneDrawList drawList;
    SdlInputFeeder feeder;
    VirtualPad virtualPad;
    const bool padAttached = !options.virtualPadPath.empty() && virtualPad.Attach(options.virtualPadPath);
    FrameClock clock(options.showFps);
    // The mouse points at cars and buttons; it turns the view only while the right button is held.
    world.input.SetPointerMovesLook(false);
    world.LoadScene(0);

    FrameTimes times;
    RenderSettings settings;
    double presentationTime = 0.0;
    double sinceCalled = 0.0;  // real seconds since `periodic` last ran
    int cityFrames = 0, framesToCity = 0;
    int pressedInScene = -1;  // the scene load in which the screenshot run last pressed the primary action
    const Button* pressedButton = nullptr;  // and the button it pressed: a screen may open another in its scene
    for (bool running = true; running;) {
        int width = 0, height = 0;
        display.DrawableSize(width, height);
        world.device().SetScreenSize(width, height);

        if (padAttached) virtualPad.Poll();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
            if (e.type == SDL_QUIT) running = false;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                feeder.ReleaseAll(world.input);
            if (!screenshot) feeder.Handle(e, world.input, width, height);
        }
        feeder.Flush(world.input);

        const double measured = clock.Tick();
        const double dt = screenshot ? kScreenshotStep : std::min(measured, kMaxFrameSeconds);
        presentationTime += dt;
        joystick.Drive(world, HudPainter::JoystickArea(width, height));
        const Uint64 logicStart = SDL_GetPerformanceCounter();
        world.Frame(dt);

        // A screenshot leaves the menu the way Enter does, once its button is up.
        // (Once per scene and button: a first start chooses the officer and passes the garage on the way.)
        const Button* primary = screenshot ? FindPrimaryAction(world) : nullptr;
        if (primary && (pressedInScene != world.sceneLoadCount() || primary != pressedButton) &&
            PressPrimaryAction(world)) {
            pressedInScene = world.sceneLoadCount();
            pressedButton = primary;
        }

        // The device's quality and the hour shown decide shadows, distance, detail and the lamps.
        // (The command line's level wins over the one the settings choose on entering the city.)
        settings.quality = options.quality >= 0 ? options.quality : world.device().qualityLevel();
        settings.hour = HourAfter(options.hour, options.dayNightCycle, presentationTime);
        const RenderQuality quality = QualityFor(settings.quality);
        drawList.drawDistance = quality.drawDistance;
        drawList.detail = quality.detail;
        drawList.detailDistance = quality.detailDistance;
        drawList.night = SkyAt(settings.hour).night;

        // Timed runs wait for the GL work of each pass, so the numbers are the pass and not the queue.
        const Uint64 frameStart = SDL_GetPerformanceCounter();
        const CameraView view = MainCameraView(world);
        drawList.Collect(world, view, presentationTime, static_cast<float>(dt));
        const Uint64 collected = SDL_GetPerformanceCounter();
        renderer.Draw(drawList, view, width, height, settings);
        if (timing) glFinish();
        const Uint64 sceneEnd = SDL_GetPerformanceCounter();

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        hud.Paint(world, *ImGui::GetBackgroundDrawList(), static_cast<float>(width), static_cast<float>(height));
        ImGui::Render();
        const Uint64 hudPainted = SDL_GetPerformanceCounter();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (timing) glFinish();
        const Uint64 hudEnd = SDL_GetPerformanceCounter();
        if (timing && FindShown(world, ScreenRole::PlayScreen)) {
            times.collect.push_back(Seconds(frameStart, collected) * 1000.0);
            times.scene.push_back(Seconds(frameStart, sceneEnd) * 1000.0);
            times.parts = drawList.opaque.size() + drawList.transparent.size();
            times.hud.push_back(Seconds(sceneEnd, hudEnd) * 1000.0);
            times.hudPaint.push_back(Seconds(sceneEnd, hudPainted) * 1000.0);
            times.frame.push_back(Seconds(logicStart, hudEnd) * 1000.0);  // logic, 3D and HUD; not the swap
            const ImDrawData& hudData = *ImGui::GetDrawData();
            long hudDraws = 0;
            for (int i = 0; i < hudData.CmdListsCount; ++i) hudDraws += hudData.CmdLists[i]->CmdBuffer.Size;
            times.Count(renderer.stats(), hudData.TotalVtxCount, hudDraws);
        }
        sound.Update(world);
        sinceCalled += measured;
        if (options.periodic && !screenshot && sinceCalled >= options.period) {
            sinceCalled = 0.0;
            options.periodic();
        }

        if (screenshot) {
            // The frames count from the city on, so the picture shows traffic under way.
            if (FindShown(world, ScreenRole::PlayScreen)) ++cityFrames;
            else
                ++framesToCity;
            if (cityFrames >= options.frames || framesToCity >= kMaxFramesToCity) {
                if (cityFrames < options.frames)
                    Log::Warning("Screenshot: the city never loaded; taking the picture anyway");
                if (!WriteScreenshot(options.screenshotPath, width, height)) {
                    std::cerr << "police-patrol: cannot write " << options.screenshotPath << "\n";
                    return 1;
                }
                std::cout << options.screenshotPath << "\n";
                if (timing && !times.Write(options.frameTimesPath, width, height, settings.quality, settings.hour)) {
                    std::cerr << "police-patrol: cannot write " << options.frameTimesPath << "\n";
                    return 1;
                }
                return 0;
            }
        }
        SDL_GL_SwapWindow(display.window);
        const int target = world.device().targetFrameRate();
        clock.Pace(target > 0 ? target : 60);
    }
    if (timing &&
        !times.Write(options.frameTimesPath, options.width, options.height, settings.quality, settings.hour)) {
        std::cerr << "police-patrol: cannot write " << options.frameTimesPath << "\n";
        return 1;
    }
    return 0;
}
