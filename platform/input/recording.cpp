/*
 * Turns a play session's input and related events into line-based text and back. The Write
 * functions produce it in a fixed order: header, one line per event, then a closing line with
 * frame count and digest. ReadRecording hands the stream to Reader, which splits each line into
 * words at spaces, checks every value against a range and fills a Recording. Events must come in
 * non-decreasing frame order, which the reader enforces and the writers leave to their caller. One
 * name table serves both directions, so a change to an event's arguments has to be made in the
 * writing switch and the parsing switch together.
 */
#include "platform/input/recording.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

namespace {
constexpr std::string_view kMagic = "police-patrol-recording";
constexpr size_t kMaxLine = 4096;
// Counts decoded bytes, not characters in the file. An escaped byte takes three characters, so a
// text at this limit can fill 3074 characters with its quotes.
constexpr size_t kMaxText = 1024;
constexpr std::int64_t kMaxFrames = 1'000'000'000;
constexpr double kMaxCoordinate = 1e6;  // pixels, metres, degrees: far beyond any real value
constexpr int kMaxScreen = 16384;
constexpr int kMaxPressIndex = 100000;

using Kind = RecordedEvent::Kind;

struct KindName {
    Kind kind;
    std::string_view name;
};
// NameOf writes from this table and EventLine looks words up in it. A new kind needs a row here
// plus a case in EventArguments and WriteRecordedEvent; without the row it would be written as
// "?", which the reader refuses.
constexpr KindName kKindNames[] = {
    {Kind::Key, "key"},
    {Kind::Button, "button"},
    {Kind::Pointer, "pointer"},
    {Kind::Motion, "motion"},
    {Kind::Stick, "stick"},
    {Kind::Touches, "touches"},
    {Kind::FrameLength, "dt"},
    {Kind::Screen, "screen"},
    {Kind::Load, "load"},
    {Kind::Press, "press"},
    {Kind::Turn, "turn"},
    {Kind::Place, "place"},
    {Kind::Face, "face"},
    {Kind::PrefInt, "pref-int"},
    {Kind::PrefFloat, "pref-float"},
    {Kind::PrefText, "pref-text"},
    {Kind::Scroll, "scroll"},
    {Kind::Pad, "pad"},
};

// The order must match TouchPhase, because the writer indexes this array by the enum's value and
// the reader casts the index back: "ended" is entry 3, which is TouchPhase::Ended.
constexpr std::string_view kPhaseNames[] = {"began", "moved", "stationary", "ended", "canceled"};

std::string_view NameOf(Kind kind) {
    for (const KindName& k : kKindNames)
        if (k.kind == kind) return k.name;
    return "?";
}

// ---------------------------------------------------------------- writing

// Text as one token: quoted, with spaces, quotes, percent signs and bytes outside printable ASCII as %XX.
std::string Quote(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, a byte above 0x7f would be negative, and the shift below would
        // index before the start of the digit table.
        const auto c = static_cast<unsigned char>(ch);
        if (c > ' ' && c < 0x7f && c != '"' && c != '%') {
            out += ch;
        } else {
            out += '%';
            // High half first: a space, 0x20, becomes %20, and a percent sign, 0x25, becomes %25.
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out += '"';
    return out;
}

// Reals print with enough digits to read back the same bits.
void Put(std::ostream& out, float v) {
    char buf[32];
    // The leading space separates this number from the word before it, so callers print none
    // themselves. The longest result, such as a negative number with a two-digit exponent, needs
    // 17 bytes with its terminator.
    std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
    out << buf;
}

void Put(std::ostream& out, double v) {
    char buf[40];
    // Seventeen significant digits identify any double, as nine do for a float.
    std::snprintf(buf, sizeof buf, " %.17g", v);
    out << buf;
}

// ---------------------------------------------------------------- reading

std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into the line, so the line's storage must outlive them. Runs of spaces
    // count as one separator and a blank line gives no words. Quoted texts survive the split
    // because Quote never leaves a bare space inside them.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseInteger(std::string_view s, long long min, long long max, long long& out) {
    // Twenty characters just hold the smallest 64-bit value, a minus sign and 19 digits.
    if (s.empty() || s.size() > 20) return false;
    // strtoll needs a terminated string, which a view into the middle of a line is not.
    const std::string copy(s);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would make
    // a good number fail.
    errno = 0;
    const long long v = std::strtoll(copy.c_str(), &end, 10);
    // The end check refuses trailing characters, so "12x" fails instead of reading as 12. Both
    // bounds are inclusive, and out is left alone on failure.
    if (errno != 0 || end != copy.c_str() + copy.size() || v < min || v > max) return false;
    out = v;
    return true;
}

bool ParseReal(std::string_view s, double limit, double& out) {
    if (s.empty() || s.size() > 40) return false;
    const std::string copy(s);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    // strtod accepts "inf" and "nan" and returns infinity on overflow, so finiteness is tested
    // separately. The limit applies to both signs; callers that need a value above zero check that
    // themselves.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v) || std::fabs(v) > limit) return false;
    out = v;
    return true;
}

// Floats read back with strtof, the inverse of the nine digits they were written with.
bool ParseFloat(std::string_view s, double limit, float& out) {
    if (s.empty() || s.size() > 40) return false;
    const std::string copy(s);
    char* end = nullptr;
    const float v = std::strtof(copy.c_str(), &end);
    // The comparison is made in double, so a limit that a float cannot hold exactly is not rounded
    // first.
    if (end != copy.c_str() + copy.size() || !std::isfinite(v) || std::fabs(static_cast<double>(v)) > limit)
        return false;
    out = v;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses Quote. On failure out may hold the part decoded so far.
bool Unquote(std::string_view token, std::string& out) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    out.clear();
    for (size_t i = 1; i + 1 < token.size(); ++i) {
        const char c = token[i];
        if (c == '%') {
            // For "%41" in quotes the token has 5 characters and i is 1, so 3 is below 4 and it
            // passes. With "%4" the token has 4 and the test stops the second digit from being
            // read off the closing quote.
            if (i + 2 >= token.size() - 1) return false;  // two digits before the closing quote
            const int hi = HexDigit(token[i + 1]), lo = HexDigit(token[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // %41 gives 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own step moves past the percent sign.
            i += 2;
        } else if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f || c == '"') {
            // These are the bytes Quote would have escaped, so meeting one bare means the token
            // was not written by it.
            return false;
        } else {
            out += c;
        }
        if (out.size() > kMaxText) return false;
    }
    return true;
}

// Parses one stream. Each check that fails records its message through Fail and returns false, and
// that false travels straight up to Read. The line counter and last frame are not reset by Read,
// so a second stream needs a new Reader.
class Reader {
public:
    Reader(Recording& out, std::string& error) : out_(out), error_(error) {}

    // Returns false so that a caller can report and leave in one statement. The line number is
    // added only once a line has been read, since an empty stream has none to name.
    bool Fail(const std::string& why) {
        error_ = line_ > 0 ? "line " + std::to_string(line_) + ": " + why : why;
        return false;
    }

    bool Read(std::istream& in) {
        std::string text;
        bool sawEnd = false, inEvents = false;
        bool haveSeed = false, haveDt = false, havePlatform = false, haveScene = false;
        // Starts from defaults so nothing from an earlier use of the caller's object mixes with
        // this recording.
        out_ = Recording{};
        while (ReadLine(in, text)) {
            ++line_;
            if (text.size() > kMaxLine) return Fail("longer than " + std::to_string(kMaxLine) + " characters");
            std::string_view view(text);
            // Lines are cut at the newline alone, so text with CRLF endings still carries the
            // carriage return, which would otherwise stick to the last word.
            if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
            const std::vector<std::string_view> w = Words(view);
            // Tested before blank lines are skipped, so the format line has to be the very first
            // one.
            if (line_ == 1) {
                if (w.size() != 2 || w[0] != kMagic) return Fail("not a Police Patrol recording");
                long long format = 0;
                if (!ParseInteger(w[1], 0, 1'000'000, format))
                    return Fail("bad format number '" + std::string(w[1]) + "'");
                // Only an exact match is read; older and newer formats are both refused.
                if (format != kRecordingFormat)
                    return Fail("recording format " + std::to_string(format) + "; this game reads format " +
                                std::to_string(kRecordingFormat));
                continue;
            }
            if (w.empty()) continue;
            // Blank lines after the end line never get here and are allowed.
            if (sawEnd) return Fail("text after the end line");
            if (!inEvents) {
                if (w[0] == "events") {
                    if (w.size() != 1) return Fail("usage: events");
                    // The header lines may come in any order, but all four must have appeared
                    // before the events start.
                    if (!haveSeed || !haveDt || !havePlatform || !haveScene)
                        return Fail("the header lacks one of seed, fixed-dt, platform, scene");
                    inEvents = true;
                    continue;
                }
                if (!HeaderLine(w, haveSeed, haveDt, havePlatform, haveScene)) return false;
                continue;
            }
            // Checked ahead of EventLine, which expects a frame number as the first word.
            if (w[0] == "end") {
                if (!EndLine(w)) return false;
                sawEnd = true;
                continue;
            }
            if (!EventLine(w)) return false;
        }
        if (line_ == 0) return Fail("the recording is empty");
        if (!inEvents) return Fail("the recording ends inside its header");
        // Without this a file that stopped between two events would pass as a shorter but complete
        // run.
        if (!sawEnd) return Fail("the recording ends before its end line (cut short?)");
        return true;
    }

private:
    // Returns false only when no character was left, so a last line without a newline still counts
    // as a line.
    static bool ReadLine(std::istream& in, std::string& text) {
        text.clear();
        char c = 0;
        bool any = false;
        // A line past the limit is kept only as long as needed to refuse it.
        while (in.get(c)) {
            any = true;
            if (c == '\n') return true;
            // The limit plus one character is kept, which is what lets Read see the excess. A line
            // of 5000 characters arrives as 4097, and the rest is still consumed up to its
            // newline.
            if (text.size() <= kMaxLine) text += c;
        }
        return any;
    }

    // The four flags belong to Read, which uses them to decide whether the events may begin.
    bool HeaderLine(const std::vector<std::string_view>& w, bool& seed, bool& dt, bool& platform, bool& scene) {
        const std::string key(w[0]);
        // Guards each header key: it may appear once and takes exactly one value. Marking it seen
        // also satisfies the check at the events line; a bad value ends the read anyway.
        auto once = [&](bool& seen) {
            if (seen) return Fail("'" + key + "' given twice");
            if (w.size() != 2) return Fail("usage: " + key + " VALUE");
            seen = true;
            return true;
        };
        if (key == "seed") {
            if (!once(seed)) return false;
            long long v = 0;
            if (!ParseInteger(w[1], 0, std::numeric_limits<std::uint32_t>::max(), v))
                return Fail("the seed must be a whole number from 0 to 4294967295");
            out_.seed = static_cast<std::uint32_t>(v);
            return true;
        }
        if (key == "fixed-dt") {
            if (!once(dt)) return false;
            // ParseReal limits only the magnitude, so zero and negative steps have to be refused
            // here.
            if (!ParseReal(w[1], 1.0, out_.fixedDt) || out_.fixedDt <= 0.0)
                return Fail("fixed-dt must be seconds above 0 and at most 1");
            return true;
        }
        if (key == "platform") {
            if (!once(platform)) return false;
            if (!ParseDevicePlatform(w[1], out_.platform)) return Fail("platform must be android, ios or other");
            return true;
        }
        if (key == "scene") {
            if (!once(scene)) return false;
            if (!Unquote(w[1], out_.scene)) return Fail("the scene must be a quoted name");
            return true;
        }
        return Fail("unknown header line '" + key + "'");
    }

    // Only the digest's shape is checked here, 16 hex digits in either case; it is kept as text
    // and not compared with anything.
    bool EndLine(const std::vector<std::string_view>& w) {
        long long frames = 0;
        if (w.size() != 3 || !ParseInteger(w[1], 0, kMaxFrames, frames)) return Fail("usage: end FRAMES DIGEST");
        if (w[2].size() != 16) return Fail("the digest must be 16 hex digits");
        for (const char c : w[2])
            if (HexDigit(c) < 0) return Fail("the digest must be 16 hex digits");
        // Equality is fine: with the last event at frame 500, a run of 500 frames passes and one
        // of 499 does not.
        if (frames < lastFrame_)
            return Fail("the run ends at frame " + std::to_string(frames) + " before its last event");
        out_.frames = frames;
        out_.digest = std::string(w[2]);
        return true;
    }

    // The two extra words are the frame and the kind, so "key" with its 2 arguments needs 4 words.
    // It must pass before any argument is indexed.
    bool Count(const std::vector<std::string_view>& w, size_t args, std::string_view usage) {
        if (w.size() == args + 2) return true;
        return Fail("usage: FRAME " + std::string(usage));
    }

    bool Coordinate(std::string_view s, float& out) {
        if (ParseFloat(s, kMaxCoordinate, out)) return true;
        return Fail("'" + std::string(s) + "' is not a number within a million");
    }

    bool EventLine(const std::vector<std::string_view>& w) {
        long long frame = 0;
        if (!ParseInteger(w[0], 1, kMaxFrames, frame)) return Fail("an event starts with its frame, 1 or more");
        // Events sharing a frame are allowed and keep their order in the file. After frame 12
        // another 12 passes, while 11 is refused.
        if (frame < lastFrame_)
            return Fail("frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame_));
        if (w.size() < 2) return Fail("an event needs a kind after its frame");
        lastFrame_ = frame;
        RecordedEvent e;
        e.frame = frame;
        bool known = false;
        for (const KindName& k : kKindNames)
            if (w[1] == k.name) {
                e.kind = k.kind;
                known = true;
            }
        if (!known) return Fail("unknown event '" + std::string(w[1]) + "'");
        if (!EventArguments(w, e)) return false;
        // Added only once all arguments have parsed, so the list never gains a half-filled event.
        out_.events.push_back(std::move(e));
        return true;
    }

    bool Held(std::string_view s, bool& out) {
        if (s != "0" && s != "1") return Fail("held is 1 or 0, not '" + std::string(s) + "'");
        out = s == "1";
        return true;
    }

    // Expects e.kind to be set already and the arguments to start at w[2]. Each case fills the
    // fields that WriteRecordedEvent prints for the same kind, in the same order; the other fields
    // keep their defaults.
    bool EventArguments(const std::vector<std::string_view>& w, RecordedEvent& e) {
        long long n = 0;
        switch (e.kind) {
            case Kind::Key:
                if (!Count(w, 2, "key NAME 1|0")) return false;
                // Key::None is refused even if the name parses, as it stands for no key.
                if (!ParseKey(w[2], e.key) || e.key == Key::None)
                    return Fail("no key named '" + std::string(w[2]) + "'");
                return Held(w[3], e.held);
            case Kind::Pad: {
                if (!Count(w, 2, "pad BUTTON 1|0")) return false;
                PadButton b{};
                if (!ParsePadButton(w[2], b)) return Fail("no pad button named '" + std::string(w[2]) + "'");
                // The button travels as its enum value in the general number field, and the writer
                // casts it back.
                e.number = static_cast<int>(b);
                return Held(w[3], e.held);
            }
            case Kind::Button:
                if (!Count(w, 2, "button 0|1|2 1|0")) return false;
                if (!ParseInteger(w[2], 0, kMouseButtons - 1, n)) return Fail("a mouse button is 0, 1 or 2");
                e.number = static_cast<int>(n);
                return Held(w[3], e.held);
            case Kind::Pointer:
            case Kind::Motion:
            case Kind::Turn:
                if (!Count(w, 2, std::string(NameOf(e.kind)) + " X Y")) return false;
                return Coordinate(w[2], e.at.x) && Coordinate(w[3], e.at.y);
            case Kind::Scroll:
                if (!Count(w, 1, "scroll NOTCHES")) return false;
                // A single amount, carried in the x part of the vector.
                return Coordinate(w[2], e.at.x);
            case Kind::Stick:
                if (!Count(w, 2, "stick X Y")) return false;
                if (!Coordinate(w[2], e.at.x) || !Coordinate(w[3], e.at.y)) return false;
                // The small margin admits a stick at full lean whose length comes out just above 1
                // through float rounding.
                if (Vector2{e.at.x, e.at.y}.magnitude() > 1.0001f)
                    return Fail("the stick stands at most 1 from its centre");
                return true;
            case Kind::Place:
                if (!Count(w, 3, "place X Y Z")) return false;
                return Coordinate(w[2], e.at.x) && Coordinate(w[3], e.at.y) && Coordinate(w[4], e.at.z);
            case Kind::Face: {
                if (!Count(w, 4, "face X Y Z W")) return false;
                float q[4];
                // Bounds each part with a little room for rounding; the length check below is what
                // rejects combinations such as 1 1 0 0.
                for (size_t i = 0; i < 4; ++i)
                    if (!ParseFloat(w[2 + i], 1.001, q[i])) return Fail("a rotation's parts lie within -1..1");
                const double length = std::sqrt(
                    static_cast<double>(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]));
                // Four parts of 0.5 give a length of exactly 1 and pass. All zeros give 0 and 1 1
                // 0 0 gives about 1.414, so both are refused.
                if (std::fabs(length - 1.0) > 1e-3) return Fail("a rotation has length 1");
                e.rotation = Quaternion{q[0], q[1], q[2], q[3]};
                return true;
            }
            case Kind::Touches: {
                // The size test comes first because w[2] exists only with three words or more.
                if (w.size() < 3 || !ParseInteger(w[2], 0, kMaxRecordedTouches, n))
                    return Fail("usage: FRAME touches COUNT (0 to " + std::to_string(kMaxRecordedTouches) +
                                ") then each finger");
                const size_t count = static_cast<size_t>(n);
                // The count has to agree with the words present: two fingers need 3 + 2 * 6 = 15.
                // This makes every index in the loop below valid.
                if (w.size() != 3 + count * 6) return Fail("each finger is ID X Y DX DY PHASE");
                for (size_t i = 0; i < count; ++i) {
                    // Start of this finger's six words; the second finger begins at word 9.
                    const size_t at = 3 + i * 6;
                    Touch t;
                    long long id = 0;
                    if (!ParseInteger(w[at], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), id))
                        return Fail("a finger id is a whole number");
                    t.fingerId = static_cast<int>(id);
                    if (!Coordinate(w[at + 1], t.position.x) || !Coordinate(w[at + 2], t.position.y) ||
                        !Coordinate(w[at + 3], t.deltaPosition.x) || !Coordinate(w[at + 4], t.deltaPosition.y))
                        return false;
                    bool phase = false;
                    // The position of the matching name is the TouchPhase value itself.
                    for (size_t p = 0; p < std::size(kPhaseNames); ++p)
                        if (w[at + 5] == kPhaseNames[p]) {
                            t.phase = static_cast<TouchPhase>(p);
                            phase = true;
                        }
                    if (!phase) return Fail("no touch phase '" + std::string(w[at + 5]) + "'");
                    e.touches.push_back(t);
                }
                return true;
            }
            case Kind::FrameLength:
                if (!Count(w, 1, "dt SECONDS")) return false;
                if (!ParseReal(w[2], 1.0, e.seconds) || e.seconds <= 0.0)
                    return Fail("a frame lasts above 0 and at most 1 s");
                return true;
            case Kind::Screen: {
                if (!Count(w, 2, "screen WIDTH HEIGHT")) return false;
                long long h = 0;
                if (!ParseInteger(w[2], 1, kMaxScreen, n) || !ParseInteger(w[3], 1, kMaxScreen, h))
                    return Fail("a screen side is 1 to " + std::to_string(kMaxScreen) + " pixels");
                // Width goes to the first number and height to the second.
                e.number = static_cast<int>(n);
                e.number2 = static_cast<int>(h);
                return true;
            }
            case Kind::Load:
                if (!Count(w, 1, "load \"SCENE\"")) return false;
                if (!Unquote(w[2], e.text) || e.text.empty()) return Fail("a scene is a quoted name");
                return true;
            case Kind::Press:
                if (!Count(w, 2, "press \"NAME\" INDEX")) return false;
                if (!Unquote(w[2], e.text) || e.text.empty()) return Fail("a button is a quoted name");
                if (!ParseInteger(w[3], 0, kMaxPressIndex, n)) return Fail("the index of a button is 0 or more");
                e.number = static_cast<int>(n);
                return true;
            case Kind::PrefInt:
            case Kind::PrefFloat:
            case Kind::PrefText:
                // The three preference kinds share the key and differ only in how the value is
                // read. The key may not be empty, but a pref-text value may.
                if (!Count(w, 2, std::string(NameOf(e.kind)) + " \"KEY\" VALUE")) return false;
                if (!Unquote(w[2], e.text) || e.text.empty()) return Fail("a preference key is a quoted name");
                if (e.kind == Kind::PrefInt) {
                    if (!ParseInteger(w[3], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), n))
                        return Fail("pref-int takes a 32-bit whole number");
                    e.number = static_cast<int>(n);
                } else if (e.kind == Kind::PrefFloat) {
                    // With the largest float as the limit, every finite float is accepted, unlike
                    // coordinates, which stop at a million.
                    if (!ParseFloat(w[3], static_cast<double>(std::numeric_limits<float>::max()), e.real))
                        return Fail("pref-float takes a finite number");
                } else if (!Unquote(w[3], e.text2)) {
                    return Fail("pref-text takes a quoted text");
                }
                return true;
        }
        // Reached only by a kind that has a name in the table but no case above.
        return Fail("unknown event");
    }

    // Both refer to the caller's objects, which must outlive the reader.
    Recording& out_;
    std::string& error_;
    int line_ = 0;
    // Frame of the latest event line. Zero lies below the first permitted frame, so any first
    // event passes, and a recording without events may end at frame 0.
    std::int64_t lastFrame_ = 0;
};
}  // namespace

// On failure the recording is reset to defaults, so events parsed before the bad line never reach
// the caller; error then holds the reason. On success error is left untouched.
bool ReadRecording(std::istream& in, Recording& out, std::string& error) {
    Reader reader(out, error);
    if (reader.Read(in)) return true;
    out = Recording{};
    return false;
}

// Takes only the seed, step, platform and scene from the recording; its events, frame count and
// digest are not written here. The closing "events" line switches the reader from header lines to
// event lines, so this must run before any event is written.
void WriteRecordingHeader(std::ostream& out, const Recording& header) {
    out << kMagic << " " << kRecordingFormat << "\n";
    out << "seed " << header.seed << "\n";
    out << "fixed-dt";
    Put(out, header.fixedDt);
    out << "\n";
    out << "platform " << DevicePlatformName(header.platform) << "\n";
    out << "scene " << Quote(header.scene) << "\n";
    out << "events\n";
}

// Writes one complete line, for example "12 button 0 1" for mouse button 0 held from frame 12. The
// frame is not checked against earlier ones, so the caller must write events in frame order or the
// result will not read back.
void WriteRecordedEvent(std::ostream& out, const RecordedEvent& e) {
    out << e.frame << " " << NameOf(e.kind);
    switch (e.kind) {
        case Kind::Key: out << " " << KeyName(e.key) << (e.held ? " 1" : " 0"); break;
        case Kind::Button: out << " " << e.number << (e.held ? " 1" : " 0"); break;
        case Kind::Pad: out << " " << PadButtonName(static_cast<PadButton>(e.number)) << (e.held ? " 1" : " 0"); break;
        case Kind::Pointer:
        case Kind::Motion:
        case Kind::Stick:
        case Kind::Turn:
            Put(out, e.at.x);
            Put(out, e.at.y);
            break;
        case Kind::Scroll: Put(out, e.at.x); break;
        case Kind::Place:
            Put(out, e.at.x);
            Put(out, e.at.y);
            Put(out, e.at.z);
            break;
        case Kind::Face:
            // The order x, y, z, w matches how the reader rebuilds the quaternion.
            Put(out, e.rotation.x);
            Put(out, e.rotation.y);
            Put(out, e.rotation.z);
            Put(out, e.rotation.w);
            break;
        case Kind::Touches:
            // The count goes first because the reader uses it to work out how many words must
            // follow, six for each finger.
            out << " " << e.touches.size();
            for (const Touch& t : e.touches) {
                out << " " << t.fingerId;
                Put(out, t.position.x);
                Put(out, t.position.y);
                Put(out, t.deltaPosition.x);
                Put(out, t.deltaPosition.y);
                // The phase is used directly as an index, so it has to be one of the five enum
                // values.
                out << " " << kPhaseNames[static_cast<size_t>(t.phase)];
            }
            break;
        case Kind::FrameLength: Put(out, e.seconds); break;
        case Kind::Screen: out << " " << e.number << " " << e.number2; break;
        case Kind::Load: out << " " << Quote(e.text); break;
        case Kind::Press: out << " " << Quote(e.text) << " " << e.number; break;
        case Kind::PrefInt: out << " " << Quote(e.text) << " " << e.number; break;
        case Kind::PrefFloat:
            out << " " << Quote(e.text);
            Put(out, e.real);
            break;
        case Kind::PrefText: out << " " << Quote(e.text) << " " << Quote(e.text2); break;
    }
    out << "\n";
}

// Must be the last call, as the reader refuses further text after this line. The digest is written
// as given, and reading back requires it to be 16 hex digits and frames to be no lower than the
// last event's frame.
void WriteRecordingEnd(std::ostream& out, std::int64_t frames, const std::string& digest) {
    out << "end " << frames << " " << digest << "\n";
}
