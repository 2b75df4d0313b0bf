#pragma once
// A run on file (`--record`, `--replay`): a header (format, seed, frame step, platform, starting scene),
// then one line per event, each with the frame it belongs to: what the frame's input became and what
// the hands did outside the input. Reading it is reading outside input: every line is checked and a
// bad file is refused with one line saying where and why.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/base/device.h"
#include "platform/base/math.h"
#include "platform/input/input.h"

inline constexpr int kRecordingFormat = 1;
inline constexpr int kMaxRecordedTouches = 20;

struct RecordedEvent {
    enum class Kind : std::uint8_t {
        Key,          ///< key, held: a key went down or up
        Button,       ///< number, held: a mouse button went down or up
        Pointer,      ///< at.x, at.y: the pointer moved to this pixel
        Motion,       ///< at.x, at.y: the frame's look motion (no line: none)
        Stick,        ///< at.x, at.y: the on-screen stick moved
        Touches,      ///< touches: the frame's fingers changed (no line: as the frame before)
        FrameLength,  ///< seconds: the frame's real length, when not the fixed step
        Screen,       ///< number, number2: the screen's width and height in pixels
        Load,         ///< text: a scene loaded by hand
        Press,        ///< text, number: a button pressed by hand, by object name and which of that name
        Turn,         ///< at.x, at.y: the orbit camera's yaw and pitch, set by hand (degrees)
        Place,        ///< at: the officer put here by hand
        Face,         ///< rotation: the officer turned by hand
        PrefInt,      ///< text, number: a preference written by hand
        PrefFloat,    ///< text, real
        PrefText,     ///< text, text2
        Scroll,       ///< at.x: the frame's wheel movement (no line: none)
        Pad,          ///< number (a PadButton), held: a game controller button went down or up
    };
    std::int64_t frame = 0;  ///< the frame that first sees it, from 1
    Kind kind = Kind::Key;
    Key key = Key::None;
    bool held = false;
    int number = 0, number2 = 0;
    float real = 0.0f;
    double seconds = 0.0;
    Vector3 at;
    Quaternion rotation;
    std::string text, text2;
    std::vector<Touch> touches;
};

struct Recording {
    std::uint32_t seed = 1;
    double fixedDt = 1.0 / 60.0;
    DevicePlatform platform = DevicePlatform::Other;
    std::string scene;                  ///< the scene the first frame runs in
    std::vector<RecordedEvent> events;  ///< in file order: by frame, then as they happened
    std::int64_t frames = 0;            ///< frames the run lasted
    std::string digest;                 ///< fingerprint of the state the run ended in (16 hex digits)
};

// Reads a whole recording; false with one line in error ("line 12: ...") when anything is off.
bool ReadRecording(std::istream& in, Recording& out, std::string& error);

// Writing, in file order: the header, the events, the end line.
void WriteRecordingHeader(std::ostream& out, const Recording& header);
void WriteRecordedEvent(std::ostream& out, const RecordedEvent& event);
void WriteRecordingEnd(std::ostream& out, std::int64_t frames, const std::string& digest);
