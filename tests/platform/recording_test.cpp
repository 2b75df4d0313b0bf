// The recording file: every event kind comes back as written, a bad file is refused with one line that
// says where, and hostile bytes (a seeded random driver) never crash the reader.
#include <cctype>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/recording.h"

namespace {
using Kind = RecordedEvent::Kind;

// Sets the two fields that each event shares; the other fields keep the defaults of RecordedEvent,
// so a caller fills in just what its kind carries.
RecordedEvent Event(std::int64_t frame, Kind kind) {
    RecordedEvent e;
    e.frame = frame;
    e.kind = kind;
    return e;
}

// One event of every kind, with awkward values: odd floats, a name needing escapes, empty text.
Recording EveryKind() {
    Recording r;
    // Above the largest signed 32-bit value, 2147483647, but below 2^32, so a reader that went
    // through a signed int would not give it back.
    r.seed = 4000000000u;
    // One thirtieth has no exact double, so the header must carry enough digits to rebuild the
    // same bits; the test compares with plain equality.
    r.fixedDt = 1.0 / 30.0;
    r.platform = DevicePlatform::Android;
    r.scene = "GameScene";
    // The lambda takes its event by value, so e can be reused after each add. Assigning a new
    // Event to e also clears whatever the previous kind had set.
    auto add = [&](RecordedEvent e) { r.events.push_back(std::move(e)); };
    // Events must be added in frame order, because the reader refuses a frame lower than the one
    // before it. Their positions matter too: the round-trip test looks some of them up by index.
    RecordedEvent e = Event(1, Kind::Load);
    e.text = "GameScene";
    add(e);
    e = Event(1, Kind::Screen);
    e.number = 1920;
    e.number2 = 1080;
    add(e);
    e = Event(2, Kind::Key);
    e.key = Key::LeftShift;
    e.held = true;
    add(e);
    e = Event(2, Kind::Button);
    // The highest mouse button the reader takes; 3 is one of the refused cases.
    e.number = 2;
    e.held = true;
    add(e);
    e = Event(3, Kind::Pointer);
    // 719.999939 is the float just below 720 (the step there is about 0.000061), so text rounded
    // to six digits would come back as 720.
    e.at = {0.1f, 719.999939f, 0};
    add(e);
    e = Event(3, Kind::Motion);
    // With six fixed decimals -1e-7 would be written as zero, so this value needs an exponent or
    // more digits.
    e.at = {-1e-7f, 3.14159274f, 0};
    add(e);
    e = Event(3, Kind::Stick);
    // On the edge of the ring: 0.36 + 0.64 = 1. The refused stick "1 1" has length 1.41.
    e.at = {0.6f, -0.8f, 0};
    add(e);
    e = Event(4, Kind::Touches);
    // Two fingers check that the count and the repeated groups agree; the second has a negative id
    // and a default movement.
    e.touches = {Touch{7, {10.5f, 20.25f}, {0.125f, -3}, TouchPhase::Moved},
                 Touch{-2, {1, 2}, {}, TouchPhase::Canceled}};
    add(e);
    e = Event(4, Kind::FrameLength);
    e.seconds = 0.016933479999999999;
    add(e);
    e = Event(5, Kind::Press);
    // A raw quote would end the name and a raw percent sign would start an escape, so both have to
    // be escaped on the way out and restored on the way in.
    e.text = "Pull Over \"now\" 100%";
    e.number = 3;
    add(e);
    e = Event(5, Kind::Turn);
    e.at = {183.708954f, -10, 0};
    add(e);
    e = Event(5, Kind::Place);
    e.at = {60.9988556f, 0.000250000507f, -143.25f};
    add(e);
    e = Event(5, Kind::Face);
    // The squares add up to 1 (0.99895 + 0.00105). The reader refuses a rotation of another
    // length, so a changed value here must stay normalised.
    e.rotation = {0, 0.999476254f, 0, -0.0323609337f};
    add(e);
    e = Event(6, Kind::PrefInt);
    e.text = "TotalMoney";
    // Written as a subtraction because 2147483648 does not fit an int, so negating it would not be
    // an int expression.
    e.number = -2147483647 - 1;
    add(e);
    e = Event(6, Kind::PrefFloat);
    e.text = "Volume";
    e.real = 0.3f;
    add(e);
    e = Event(6, Kind::PrefText);
    e.text = "PlayerName";
    // An empty preference value is legal, unlike an empty scene name in a load event, which is
    // refused.
    e.text2 = "";
    add(e);
    e = Event(7, Kind::Pad);
    e.number = static_cast<int>(PadButton::RightTrigger);
    e.held = true;
    add(e);
    // Later than the last event, at frame 7: a recording may end with frames in which nothing
    // happened, but never before its last event.
    r.frames = 9;
    r.digest = "0123456789abcdef";
    return r;
}

// Builds the file in memory in the order the reader demands: the header up to its "events" line,
// the events, then the end line, after which no more text is accepted.
std::string Write(const Recording& r) {
    std::ostringstream out;
    WriteRecordingHeader(out, r);
    for (const RecordedEvent& e : r.events) WriteRecordedEvent(out, e);
    WriteRecordingEnd(out, r.frames, r.digest);
    return out.str();
}

bool Read(const std::string& text, Recording& out, std::string& error) {
    std::istringstream in(text);
    return ReadRecording(in, out, error);
}

const std::string kHeader =
    "police-patrol-recording 1\nseed 1\nfixed-dt 0.016666666666666666\nplatform other\nscene \"GameScene\"\nevents\n";
}  // namespace

TEST(Recording, EveryEventKindReadsBackExactlyAsWritten) {
    const Recording written = EveryKind();
    Recording read;
    std::string error;
    ASSERT_TRUE(Read(Write(written), read, error)) << error;
    EXPECT_EQ(read.seed, written.seed);
    EXPECT_EQ(read.fixedDt, written.fixedDt);
    EXPECT_EQ(read.platform, written.platform);
    EXPECT_EQ(read.scene, written.scene);
    EXPECT_EQ(read.frames, written.frames);
    EXPECT_EQ(read.digest, written.digest);
    // Fatal on purpose: the loop and the fixed indexes below would run past the end of a shorter
    // list.
    ASSERT_EQ(read.events.size(), written.events.size());
    for (size_t i = 0; i < read.events.size(); ++i) {
        const RecordedEvent& a = read.events[i];
        const RecordedEvent& b = written.events[i];
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(a.frame, b.frame);
        EXPECT_EQ(a.kind, b.kind);
        // Written the same again: every field the kind carries survived, to the bit.
        std::ostringstream x, y;
        WriteRecordedEvent(x, a);
        WriteRecordedEvent(y, b);
        EXPECT_EQ(x.str(), y.str());
    }
    // The text comparison cannot show a field that the writer itself drops, so these look at the
    // values directly. Indexes count from 0 in the order EveryKind adds: 2 is the Key, 7 the
    // Touches, 16 the Pad. An event inserted earlier shifts them.
    EXPECT_EQ(read.events[2].key, Key::LeftShift);
    EXPECT_EQ(read.events[4].at.y, 719.999939f);
    EXPECT_EQ(read.events[5].at.x, -1e-7f);
    EXPECT_EQ(read.events[7].touches.at(1).phase, TouchPhase::Canceled);
    EXPECT_EQ(read.events[8].seconds, 0.016933479999999999);
    EXPECT_EQ(read.events[9].text, "Pull Over \"now\" 100%");
    EXPECT_EQ(read.events[12].rotation.w, -0.0323609337f);
    EXPECT_EQ(read.events[13].number, -2147483647 - 1);
    EXPECT_EQ(read.events[14].real, 0.3f);
    EXPECT_EQ(read.events[16].number, static_cast<int>(PadButton::RightTrigger));
    EXPECT_TRUE(read.events[16].held);
}

// One bad file: what becomes the test's name, text is the complete input, and says is matched as a
// substring, so the rest of the message can change freely.
struct Refusal {
    const char* what;
    std::string text;
    const char* says;  ///< part of the one line the reader gives
};

class RecordingRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(RecordingRefusal, IsOneLineSayingWhy) {
    Recording read;
    // A value the reader has to clear, so the last check proves that a refusal resets the
    // recording.
    read.frames = 99;
    std::string error;
    EXPECT_FALSE(Read(GetParam().text, read, error));
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(read.frames, 0) << "a refused file leaves nothing half read";
}

// Header cases spell out their own first lines; event cases start from kHeader so that the line
// under test is the first fault met. Several values sit just past a limit: seed 4294967296 is
// 2^32, and 2147483648 is one above the largest int. The 5000 letters go over the 4096 limit on a
// line.
INSTANTIATE_TEST_SUITE_P(
    Files, RecordingRefusal,
    ::testing::Values(
        Refusal{"empty", "", "empty"}, Refusal{"another file", "{\"seed\": 1}\n", "not a Police Patrol recording"},
        Refusal{"a newer format", "police-patrol-recording 2\n", "format 2; this game reads format 1"},
        Refusal{"a bad format number", "police-patrol-recording x\n", "bad format number"},
        Refusal{"header only", "police-patrol-recording 1\nseed 1\n", "ends inside its header"},
        Refusal{"a header line missing", "police-patrol-recording 1\nseed 1\nevents\nend 0 0123456789abcdef\n",
                "lacks one of"},
        Refusal{"a header line twice", "police-patrol-recording 1\nseed 1\nseed 2\n", "'seed' given twice"},
        Refusal{"an unknown header line", "police-patrol-recording 1\nversion 3\n", "unknown header line 'version'"},
        Refusal{"a negative seed", "police-patrol-recording 1\nseed -1\n", "seed must be"},
        Refusal{"a seed too big", "police-patrol-recording 1\nseed 4294967296\n", "seed must be"},
        Refusal{"a zero frame step", "police-patrol-recording 1\nfixed-dt 0\n", "fixed-dt must be"},
        Refusal{"an endless frame step", "police-patrol-recording 1\nfixed-dt inf\n", "fixed-dt must be"},
        Refusal{"an unknown platform", "police-patrol-recording 1\nplatform amiga\n", "platform must be"},
        Refusal{"an unquoted scene", "police-patrol-recording 1\nscene GameScene\n", "quoted name"},
        Refusal{"cut short", kHeader + "1 key W 1\n", "ends before its end line"},
        Refusal{"text after the end", kHeader + "end 0 0123456789abcdef\n1 key W 1\n", "after the end line"},
        Refusal{"an unknown event", kHeader + "1 jump 3\n", "unknown event 'jump'"},
        Refusal{"frame zero", kHeader + "0 key W 1\n", "frame, 1 or more"},
        Refusal{"frames out of order", kHeader + "5 key W 1\n4 key W 0\n", "frame 4 comes after frame 5"},
        Refusal{"the end before the last event", kHeader + "5 key W 1\nend 4 0123456789abcdef\n", "before its last"},
        Refusal{"a short digest", kHeader + "end 4 0123\n", "16 hex digits"},
        Refusal{"an unknown key", kHeader + "1 key Hyper 1\n", "no key named 'Hyper'"},
        Refusal{"held neither 1 nor 0", kHeader + "1 key W yes\n", "held is 1 or 0"},
        Refusal{"a fourth mouse button", kHeader + "1 button 3 1\n", "0, 1 or 2"},
        Refusal{"an unknown pad button", kHeader + "1 pad Turbo 1\n", "no pad button named 'Turbo'"},
        Refusal{"a missing argument", kHeader + "1 pointer 3\n", "usage: FRAME pointer X Y"},
        Refusal{"an extra argument", kHeader + "1 place 1 2 3 4\n", "usage: FRAME place X Y Z"},
        Refusal{"not a number", kHeader + "1 pointer 3 nan\n", "'nan' is not a number"},
        Refusal{"a huge coordinate", kHeader + "1 place 1 2 1e30\n", "within a million"},
        Refusal{"a stick out of its ring", kHeader + "1 stick 1 1\n", "at most 1 from its centre"},
        Refusal{"a rotation of the wrong length", kHeader + "1 face 0 0 0 0.5\n", "length 1"},
        Refusal{"too many fingers", kHeader + "1 touches 21\n", "COUNT (0 to 20)"},
        Refusal{"a finger cut short", kHeader + "1 touches 1 7 1 2 0 0\n", "ID X Y DX DY PHASE"},
        Refusal{"an unknown touch phase", kHeader + "1 touches 1 7 1 2 0 0 hover\n", "no touch phase 'hover'"},
        Refusal{"a frame of no length", kHeader + "1 dt 0\n", "above 0 and at most 1"},
        Refusal{"a screen of no size", kHeader + "1 screen 0 720\n", "screen side"},
        Refusal{"a bad escape", kHeader + "1 load \"Game%G1\"\n", "quoted name"},
        Refusal{"an escape cut short", kHeader + "1 load \"Game%4\"\n", "quoted name"},
        Refusal{"an empty scene", kHeader + "1 load \"\"\n", "quoted name"},
        Refusal{"a negative button index", kHeader + "1 press \"PlayButton\" -1\n", "index of a button"},
        Refusal{"a preference out of range", kHeader + "1 pref-int \"TotalMoney\" 2147483648\n", "32-bit"},
        Refusal{"a line far too long", kHeader + "1 load \"" + std::string(5000, 'a') + "\"\n", "longer than 4096"}),
    [](const ::testing::TestParamInfo<Refusal>& param) {
        // GoogleTest wants unique names of letters, digits and underscores, so "a bad escape"
        // becomes a_bad_escape. Two descriptions must not differ in punctuation alone. The cast is
        // needed because isalnum is undefined for negative char values.
        std::string name;
        for (const char c : std::string(param.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(Recording, ARefusalNamesTheLineAtFault) {
    Recording read;
    std::string error;
    EXPECT_FALSE(Read(kHeader + "1 key W 1\n2 key W 0\n3 key Q 2\nend 3 0123456789abcdef\n", read, error));
    // rfind from position 0 can match at the start and nowhere else, which makes this a prefix
    // test.
    EXPECT_EQ(error.rfind("line 9: ", 0), 0u) << error;
}

TEST(Recording, WindowsLineEndsAndBlankLinesAreRead) {
    Recording read;
    std::string error;
    std::string text = Write(EveryKind());
    std::string crlf;
    // Each newline becomes two Windows line ends, so every line gains a carriage return and is
    // followed by a blank line.
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n\r\n") : std::string(1, c);
    ASSERT_TRUE(Read(crlf, read, error)) << error;
    EXPECT_EQ(read.events.size(), EveryKind().events.size());
}

// Hostile bytes: random files, every cut of a real one, and single-byte changes to it. Each is read or
// refused with a line; none crashes (the sanitizers watch) or loops.
TEST(Recording, HostileBytesAreReadOrRefusedWithoutACrash) {
    // A fixed seed makes a build try the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(1);
    // Gives 0 for n == 0, where the remainder would divide by zero.
    auto below = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    const std::string real = Write(EveryKind());
    std::vector<std::string> inputs;
    for (size_t cut = 0; cut < real.size(); ++cut) inputs.push_back(real.substr(0, cut));
    // An array of single chars, not a string, so sizeof counts just the listed bytes with no extra
    // terminator.
    static const char kInteresting[] = {'\0', '\n', ' ', '"', '%', '-', '9', 'e', '\xff', '\r'};
    for (int i = 0; i < 2000; ++i) {
        std::string s = real;
        // One to three changes per copy. Three erasures take away at most 24 bytes, far fewer than
        // the file holds, so s never becomes empty and s[at] stays in range.
        for (size_t n = 1 + below(3); n > 0; --n) {
            const size_t at = below(s.size());
            switch (below(3)) {
                case 0: s[at] = kInteresting[below(sizeof kInteresting)]; break;
                case 1: s.erase(at, 1 + below(8)); break;
                default: s.insert(at, 1 + below(4), static_cast<char>(below(256))); break;
            }
        }
        inputs.push_back(std::move(s));
    }
    for (int i = 0; i < 300; ++i) {
        std::string s(below(400), ' ');
        for (char& c : s) c = static_cast<char>(below(256));
        // About half get a valid header, so that the random bytes reach the event parser instead
        // of stopping at the first line.
        inputs.push_back((below(2) ? kHeader : std::string()) + s);
    }
    int refused = 0;
    for (const std::string& input : inputs) {
        Recording read;
        std::string error;
        if (Read(input, read, error)) {
            // Damage may still leave a readable file, but then the rule that no event lies after
            // the final frame must hold.
            EXPECT_LE(read.events.empty() ? 0 : read.events.back().frame, read.frames);
        } else {
            ++refused;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
    // Every cut before the end line's last digit loses the end line or breaks it.
    EXPECT_GE(refused, static_cast<int>(real.size()) - 1);
}
