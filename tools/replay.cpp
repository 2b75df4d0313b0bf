/*
 * Writes a run to a file and plays it back. RunRecorder takes the settled input through Observe
 * and the hands' direct actions through the Note functions, stamps both with frame numbers and
 * closes with a digest of the final state. RunReplayer needs BeforeFrame ahead of each frame: it
 * applies that frame's hand events to the world and readies the input that Supply then hands over,
 * and EndsAsRecorded compares digests at the end. What the recorder leaves out as unchanged or
 * zero the replayer fills in by the same rule, so the two halves have to be changed together.
 */
#include "tools/replay.h"

#include <vector>

#include "platform/base/device.h"
#include "platform/kits/character_kit.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"
#include "tools/console.h"
#include "tools/state_report.h"

namespace {
using Kind = RecordedEvent::Kind;

// One recorder at a time: the hands find it without being handed it.
RunRecorder* g_recorder = nullptr;
// Set and cleared together with g_recorder, so that For can turn away notes about another world.
World* g_recorderWorld = nullptr;

bool SameTouches(const std::vector<Touch>& a, const std::vector<Touch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Touch& x = a[i];
        const Touch& y = b[i];
        if (x.fingerId != y.fingerId || x.phase != y.phase || !(x.position == y.position) ||
            !(x.deltaPosition == y.deltaPosition))
            return false;
    }
    return true;
}

// Decides who applies an event on replay: true sends it to ApplyHand, false to ApplyInput, which
// ignores kinds it does not know. A new hand kind left out here would be dropped without an error.
bool IsHand(Kind k) {
    switch (k) {
        case Kind::Load:
        case Kind::Press:
        case Kind::Turn:
        case Kind::Place:
        case Kind::Face:
        case Kind::PrefInt:
        case Kind::PrefFloat:
        case Kind::PrefText: return true;
        default: return false;
    }
}

// Buttons in the order the hands search them: a name and a place among its namesakes find it again.
void ShownButtons(World& world, std::vector<Button*>& out) { world.FindObjectsOfType(out); }

std::string FrameText(std::int64_t frame) { return "frame " + std::to_string(frame) + ": "; }
}  // namespace

std::string StateDigest(World& world) {
    const Value report = StateReport::Build(world);
    Value kept = Value::MakeObject();
    for (const auto& [key, section] : report.members()) {
        if (key == "realTime") continue;
        if (key == "log") {
            // Warnings count the driver's remarks too (the autopilot's), and a replay has no driver.
            if (const Value* errors = section.AtPath("errors")) kept.Set("logErrors", *errors);
            continue;
        }
        kept.Set(key, section);
    }
    return Console::Digest(kept);
}

// ---------------------------------------------------------------- recording

RunRecorder::RunRecorder(World& world, const std::string& path) : world_(world), path_(path), out_(path) {}

// The tap and the globals are set only once the file is open, so a failed Open leaves an earlier
// recorder in place.
std::unique_ptr<RunRecorder> RunRecorder::Open(World& world, const std::string& path, std::string& error) {
    std::unique_ptr<RunRecorder> recorder(new RunRecorder(world, path));
    if (!recorder->out_) {
        error = "cannot write the recording to " + path;
        return nullptr;
    }
    world.input.SetTap(recorder.get());
    g_recorder = recorder.get();
    g_recorderWorld = &world;
    return recorder;
}

// Gives up only what is still its own: if another recorder was opened meanwhile, the tap and the
// globals belong to that one and stay.
RunRecorder::~RunRecorder() {
    if (world_.input.tap() == this) world_.input.SetTap(nullptr);
    if (g_recorder == this) {
        g_recorder = nullptr;
        g_recorderWorld = nullptr;
    }
}

RunRecorder* RunRecorder::For(World& world) { return g_recorderWorld == &world ? g_recorder : nullptr; }

// Called at the first observed frame, not in Open, so the header names the scene that frame runs
// in. Notes made earlier wait in early_ and follow it, which keeps the header first in the file.
void RunRecorder::WriteHeader() {
    Recording header;
    header.seed = world_.random.seed();
    header.fixedDt = world_.options().frameStep;
    header.platform = world_.device().platform();
    header.scene = world_.activeSceneName();
    WriteRecordingHeader(out_, header);
    for (const RecordedEvent& e : early_) WriteRecordedEvent(out_, e);
    early_.clear();
    headerWritten_ = true;
}

void RunRecorder::Note(RecordedEvent event) {
    // Between frames: the next frame is the first to see it.
    event.frame = world_.time.frameCount + 1;
    // Once the header is out, notes go straight to the file behind the lines of the frame just
    // observed: a note after frame 7 gets number 8 and comes before frame 8's input. BeforeFrame
    // relies on this rising order.
    if (!headerWritten_) early_.push_back(std::move(event));
    else
        WriteRecordedEvent(out_, event);
}

bool RunRecorder::Finish(std::string& error) {
    if (!headerWritten_) WriteHeader();
    WriteRecordingEnd(out_, world_.time.frameCount, StateDigest(world_));
    // Buffered output may fail only when it is flushed, so the stream is tested after that.
    out_.flush();
    if (out_) return true;
    error = "the recording " + path_ + " could not be written to the end";
    return false;
}

void RunRecorder::Observe(const SettledInput& frame) {
    if (!headerWritten_) WriteHeader();
    // The shared event keeps leftovers from earlier lines, so each block sets the fields its kind
    // is read by on replay.
    RecordedEvent& e = line_;
    e.frame = world_.time.frameCount;
    auto write = [&](Kind kind) {
        e.kind = kind;
        WriteRecordedEvent(out_, e);
    };
    // Only a frame of unusual length gets a line, since BeforeFrame goes back to the fixed step
    // each time. With a step of 0.02, a frame of 0.05 is written and the next ordinary one is not.
    if (world_.time.frameSeconds != world_.options().frameStep) {
        e.seconds = world_.time.frameSeconds;
        write(Kind::FrameLength);
    }
    // The remembered size starts at -1 by -1, so the first frame writes the screen size.
    const int w = world_.device().screenWidth(), h = world_.device().screenHeight();
    if (w != screenW_ || h != screenH_) {
        screenW_ = w;
        screenH_ = h;
        e.number = w;
        e.number2 = h;
        write(Kind::Screen);
    }
    // Keys are written on change: a key held through frames 5 to 9 gives a line at 5 and one at
    // 10, and the replay keeps it down between.
    for (size_t i = 0; i < frame.keys.size(); ++i) {
        if (frame.keys[i] == last_.keys[i]) continue;
        e.key = static_cast<Key>(i);
        e.held = frame.keys[i];
        write(Kind::Key);
    }
    for (size_t i = 0; i < frame.buttons.size(); ++i) {
        if (frame.buttons[i] == last_.buttons[i]) continue;
        e.number = static_cast<int>(i);
        e.held = frame.buttons[i];
        write(Kind::Button);
    }
    for (size_t i = 0; i < frame.pad.size(); ++i) {
        if (frame.pad[i] == last_.pad[i]) continue;
        e.number = static_cast<int>(i);
        e.held = frame.pad[i];
        write(Kind::Pad);
    }
    if (!(frame.pointer == last_.pointer)) {
        e.at = {frame.pointer.x, frame.pointer.y, 0.0f};
        write(Kind::Pointer);
    }
    // Motion and scroll belong to one frame, so they are compared with zero and not with the last
    // frame. The same motion in frames 5 and 6 needs two lines, as BeforeFrame clears it each
    // time.
    if (!(frame.motion == Vector2{})) {
        e.at = {frame.motion.x, frame.motion.y, 0.0f};
        write(Kind::Motion);
    }
    if (frame.scroll != 0.0f) {
        e.at = {frame.scroll, 0.0f, 0.0f};
        write(Kind::Scroll);
    }
    if (!(frame.stick == last_.stick)) {
        e.at = {frame.stick.x, frame.stick.y, 0.0f};
        write(Kind::Stick);
    }
    if (!SameTouches(frame.touches, last_.touches)) {
        e.touches = frame.touches;
        write(Kind::Touches);
    }
    last_.keys = frame.keys;
    last_.buttons = frame.buttons;
    last_.pointer = frame.pointer;
    last_.stick = frame.stick;
    last_.touches = frame.touches;
}

void RunRecorder::NoteLoad(World& world, std::string_view scene) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::Load;
    e.text = std::string(scene);
    r->Note(std::move(e));
}

void RunRecorder::NotePress(World& world, const Button& button) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::Press;
    e.text = button.gameObject()->name;
    // The number ends as the count of same-named buttons before this one: 1 for the second of
    // three called "Ok". The replay counts through the same search order to find it.
    std::vector<Button*> buttons;
    ShownButtons(world, buttons);
    for (const Button* b : buttons) {
        if (b == &button) break;
        if (b->gameObject()->name == e.text) ++e.number;
    }
    r->Note(std::move(e));
}

void RunRecorder::NoteTurn(World& world, float yaw, float pitch) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::Turn;
    e.at = {yaw, pitch, 0.0f};
    r->Note(std::move(e));
}

void RunRecorder::NotePlace(World& world, Vector3 position) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::Place;
    e.at = position;
    r->Note(std::move(e));
}

void RunRecorder::NoteFace(World& world, Quaternion rotation) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::Face;
    e.rotation = rotation;
    r->Note(std::move(e));
}

// The three overloads differ in the kind they write, which picks SetInt, SetFloat or SetString on
// replay so that the preference keeps its type.
void RunRecorder::NotePref(World& world, std::string_view key, int value) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::PrefInt;
    e.text = std::string(key);
    e.number = value;
    r->Note(std::move(e));
}

void RunRecorder::NotePref(World& world, std::string_view key, float value) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::PrefFloat;
    e.text = std::string(key);
    e.real = value;
    r->Note(std::move(e));
}

void RunRecorder::NotePref(World& world, std::string_view key, std::string_view value) {
    RunRecorder* r = For(world);
    if (!r) return;
    RecordedEvent e;
    e.kind = Kind::PrefText;
    e.text = std::string(key);
    e.text2 = std::string(value);
    r->Note(std::move(e));
}

// ---------------------------------------------------------------- replay

RunReplayer::RunReplayer(World& world, const Recording& recording) : world_(world), recording_(recording) {
    // The recording is held by reference, so it must outlive the replayer.
    world_.input.SetTap(this);
}

RunReplayer::~RunReplayer() {
    if (world_.input.tap() == this) world_.input.SetTap(nullptr);
}

// With 10 recorded frames this holds while frame_ is 0 to 9, which makes ten calls of BeforeFrame.
bool RunReplayer::HasFrames() const { return frame_ < recording_.frames; }

// Runs on the first frame, after the hand events at its head. If one of those loaded a scene, the
// active name is already set and only the comparison at the end applies; otherwise the header's
// scene is loaded first.
bool RunReplayer::EnterStartingScene(std::string& error) {
    started_ = true;
    // A window's run loads its first scene itself; the hands' loads are in the recording.
    if (world_.activeSceneName().empty() && !recording_.scene.empty()) {
        if (!world_.HasScene(recording_.scene)) {
            error = "the recording starts in scene \"" + recording_.scene + "\", which this game does not have";
            return false;
        }
        world_.LoadScene(recording_.scene);
    }
    if (world_.activeSceneName() != recording_.scene) {
        error = "the recording starts in scene \"" + recording_.scene + "\" but the replay in \"" +
                world_.activeSceneName() + "\"";
        return false;
    }
    return true;
}

bool RunReplayer::BeforeFrame(std::string& error) {
    ++frame_;
    frameSeconds_ = recording_.fixedDt;
    input_.motion = {};
    input_.scroll = 0.0f;
    const auto& events = recording_.events;
    // Takes the events stamped with this frame and leaves next_ at the first later one. Events
    // must be sorted by frame: one with a smaller number would hold up everything behind it.
    for (; next_ < events.size() && events[next_].frame == frame_; ++next_) {
        const RecordedEvent& e = events[next_];
        if (IsHand(e.kind)) {
            if (!ApplyHand(e, error)) return false;
            continue;
        }
        // Input comes after the hands' work in a frame, so the scene must be in place before the
        // first input event; the call after the loop covers a first frame without input.
        if (!started_ && !EnterStartingScene(error)) return false;
        ApplyInput(e);
    }
    if (!started_ && !EnterStartingScene(error)) return false;
    return true;
}

bool RunReplayer::ApplyHand(const RecordedEvent& e, std::string& error) {
    switch (e.kind) {
        case Kind::Load:
            if (!world_.HasScene(e.text)) {
                error = FrameText(e.frame) + "the recording loads scene \"" + e.text +
                        "\", which this game does not have";
                return false;
            }
            world_.LoadScene(e.text);
            return true;
        case Kind::Press: {
            std::vector<Button*> buttons;
            ShownButtons(world_, buttons);
            int seen = 0;
            for (Button* b : buttons) {
                if (b->gameObject()->name != e.text) continue;
                // Returns right after the click, as the click may change the buttons the list was
                // made from.
                if (seen++ == e.number) {
                    b->Click();
                    return true;
                }
            }
            error = FrameText(e.frame) + "no button \"" + e.text + "\" (#" + std::to_string(e.number) +
                    ") is shown to press: the game has left the recorded run";
            return false;
        }
        case Kind::Turn: {
            auto* orbit = world_.FindObjectOfType<ThirdPersonCamera>();
            if (!orbit) {
                error = FrameText(e.frame) + "there is no officer's camera to turn: the game has left the recorded run";
                return false;
            }
            // The note holds final angles, not steps, so they are set rather than added.
            orbit->yaw = e.at.x;
            orbit->pitch = e.at.y;
            return true;
        }
        case Kind::Place:
        case Kind::Face: {
            SceneObject* player = world_.FindWithTag("Player");
            if (!player) {
                error = FrameText(e.frame) + "there is no officer to move: the game has left the recorded run";
                return false;
            }
            if (e.kind == Kind::Place) player->transform.SetPosition(e.at);
            else
                player->transform.SetRotation(e.rotation);
            return true;
        }
        case Kind::PrefInt: world_.prefs().SetInt(e.text, e.number); return true;
        case Kind::PrefFloat: world_.prefs().SetFloat(e.text, e.real); return true;
        case Kind::PrefText: world_.prefs().SetString(e.text, e.text2); return true;
        default: return true;
    }
}

void RunReplayer::ApplyInput(const RecordedEvent& e) {
    switch (e.kind) {
        case Kind::Key: input_.keys[static_cast<size_t>(e.key)] = e.held; break;
        case Kind::Button: input_.buttons[static_cast<size_t>(e.number)] = e.held; break;
        case Kind::Pad: input_.pad[static_cast<size_t>(e.number)] = e.held; break;
        case Kind::Pointer: input_.pointer = {e.at.x, e.at.y}; break;
        case Kind::Motion: input_.motion = {e.at.x, e.at.y}; break;
        case Kind::Stick: input_.stick = {e.at.x, e.at.y}; break;
        case Kind::Scroll: input_.scroll = e.at.x; break;
        case Kind::Touches: input_.touches = e.touches; break;
        case Kind::FrameLength: frameSeconds_ = e.seconds; break;
        case Kind::Screen: world_.device().SetScreenSize(e.number, e.number2); break;
        default: break;
    }
}

bool RunReplayer::Supply(SettledInput& frame) {
    // Hands out input only for the frame BeforeFrame last readied; before its first call, or when
    // the world's frame count differs, the caller's frame is left untouched.
    if (frame_ == 0 || world_.time.frameCount != frame_) return false;
    frame.keys = input_.keys;
    frame.buttons = input_.buttons;
    frame.pointer = input_.pointer;
    frame.motion = input_.motion;
    frame.scroll = input_.scroll;
    frame.stick = input_.stick;
    frame.touches = input_.touches;
    return true;
}

bool RunReplayer::EndsAsRecorded(std::string& error) const {
    // A replay cut short is reported by its frame numbers; only a full one has its state compared.
    if (frame_ != recording_.frames) {
        error = "the replay stopped at frame " + std::to_string(frame_) + " of " + std::to_string(recording_.frames);
        return false;
    }
    const std::string digest = StateDigest(world_);
    if (digest == recording_.digest) return true;
    error = "the replay ended in another state than the recording (digest " + digest + ", recorded " +
            recording_.digest + ")";
    return false;
}
