#pragma once
// Recording a run and playing it back (`--record`, `--replay`). The recorder taps the input where each
// frame's state settles, so the window, the console and the autopilot are recorded alike; the hands
// note what they do outside the input (a button pressed by name, the camera turned, the officer put
// somewhere, a scene loaded, a preference written). The replayer gives both back, frame by frame, and
// the run must end in the state the recording ended in.
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/recording.h"

class World;
class Button;

// The fingerprint of the state report the recording's end line keeps: everything but the frame clock's
// real time and the count of logged warnings, object ids left out.
std::string StateDigest(World& world);

class RunRecorder : public InputTap {
public:
    // Starts recording the world's run into the file (before anything is loaded); null and the reason
    // in `error` when it cannot be written.
    static std::unique_ptr<RunRecorder> Open(World& world, const std::string& path, std::string& error);
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    // Writes the end line with the state the run ended in; false and the reason when the file failed.
    bool Finish(std::string& error);

    // What the hands did, for the recording under way; nothing happens without one.
    static void NoteLoad(World& world, std::string_view scene);
    static void NotePress(World& world, const Button& button);
    static void NoteTurn(World& world, float yaw, float pitch);
    static void NotePlace(World& world, Vector3 position);
    static void NoteFace(World& world, Quaternion rotation);
    static void NotePref(World& world, std::string_view key, int value);
    static void NotePref(World& world, std::string_view key, float value);
    static void NotePref(World& world, std::string_view key, std::string_view value);

    void Observe(const SettledInput& frame) override;

private:
    RunRecorder(World& world, const std::string& path);
    static RunRecorder* For(World& world);
    void Note(RecordedEvent event);
    void WriteHeader();

    World& world_;
    std::string path_;
    std::ofstream out_;
    bool headerWritten_ = false;
    std::vector<RecordedEvent> early_;  // noted before the first frame, written after the header
    SettledInput last_;
    int screenW_ = -1, screenH_ = -1;
    RecordedEvent line_;  // reused for each frame's input lines
};

class RunReplayer : public InputTap {
public:
    // Plays the recording into a world made with its seed, frame step and platform, nothing loaded yet.
    RunReplayer(World& world, const Recording& recording);
    ~RunReplayer() override;
    RunReplayer(const RunReplayer&) = delete;
    RunReplayer& operator=(const RunReplayer&) = delete;

    bool HasFrames() const;
    // Does what the hands did before the next frame and readies its input; false and the reason when
    // the world no longer matches the recording (a button or the officer it names is not there).
    bool BeforeFrame(std::string& error);
    // The real length of the next frame.
    double frameSeconds() const { return frameSeconds_; }
    // After the last frame: whether the state matches the recording's end; `error` says how not.
    bool EndsAsRecorded(std::string& error) const;

    bool Supply(SettledInput& frame) override;

private:
    bool ApplyHand(const RecordedEvent& e, std::string& error);
    void ApplyInput(const RecordedEvent& e);
    bool EnterStartingScene(std::string& error);

    World& world_;
    const Recording& recording_;
    size_t next_ = 0;
    std::int64_t frame_ = 0;  // the frame last readied
    bool started_ = false;
    double frameSeconds_ = 0.0;
    SettledInput input_;
};
