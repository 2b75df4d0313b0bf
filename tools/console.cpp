/*
 * Runs text scripts against a game world, one command per line. RunScript reads and numbers the
 * lines, Execute checks and splits one and finds its handler, and the handler drives the world,
 * its input or its preferences, or compares a value of the state report. The result steers the
 * script: Error stops it with exit code 2, while Fail is counted and gives 1 at the end. Commands,
 * selectors and captured log lines are shared by the whole process; remembered values and the
 * failure count belong to one Console.
 */
#include "tools/console.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "tools/player_hands.h"
#include "tools/replay.h"
#include "tools/state_report.h"

namespace {
// A short fingerprint of a report value: 64-bit FNV-1a of its compact JSON, as 16 hex digits. Reals print
// with all their digits, so any change of behaviour changes it.
// Object ids are left out: they number objects in creation order, which is not behaviour.
Value WithoutIds(const Value& v) {
    // Ids are dropped at every depth, inside arrays as well. A scalar comes back unchanged, so a
    // digest taken straight at an id path still covers that number.
    if (v.isArray()) {
        Value out = Value::MakeArray();
        for (const Value& item : v.items()) out.Append(WithoutIds(item));
        return out;
    }
    if (!v.isObject()) return v;
    Value out = Value::MakeObject();
    for (const auto& [key, member] : v.members())
        if (key != "id") out.Set(key, WithoutIds(member));
    return out;
}

std::string DigestOfValue(const Value& v) {
    std::uint64_t h = 1469598103934665603ull;
    // Through unsigned char, bytes from 0x80 up enter the hash as 128 to 255 whether plain char is
    // signed or not, so the digest does not depend on the platform's choice.
    for (const char c : WithoutIds(v).ToJson()) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    static const char* digits = "0123456789abcdef";
    std::string out(16, '0');
    // Filled from the last digit back, four bits at a time, so a small hash keeps its leading
    // zeros and the text stays 16 characters long.
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<size_t>(i)] = digits[h & 0xf];
    return out;
}

// One table entry: the two texts HelpText prints and the function Execute calls with the words
// after the name.
struct Command {
    std::string usage;
    std::string help;
    Console::Handler handler;
};

// Built on the first call, so other code may register commands before a Console exists. The map's
// order by name is also the order of HelpText and CommandNames.
std::map<std::string, Command, std::less<>>& Commands() {
    static std::map<std::string, Command, std::less<>> commands;
    return commands;
}

// Words that stand for an object picked at the moment of use, not when the word is registered.
std::map<std::string, Console::ObjectSelector, std::less<>>& Selectors() {
    static std::map<std::string, Console::ObjectSelector, std::less<>> selectors;
    return selectors;
}

// Lines logged since the last `log` command.
LogCapture& ConsoleLog() {
    // One capture serves the whole process, so a log command in one Console also takes the lines
    // another would have printed.
    static LogCapture capture;
    return capture;
}

// Takes the whole text or nothing: 5x, an empty string, nan, inf and an overflow such as 1e999 are
// refused. The copy is needed because strtod wants a terminating zero, which a string_view does
// not promise. On failure out may already be changed.
bool ParseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    std::string copy(s);
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && std::isfinite(out);
}

// Accepts no leading plus or blank. Overflow is reported through ec, so 99999999999999999999 fails
// here and ParseLiteral goes on to read it as a real; 12x fails because the read ends before the
// text does.
bool ParseInt(std::string_view s, long long& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string Show(const Value& v) { return v.ToJson(); }

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "";
}

// Where the text stops being UTF-8, or npos. Words of a line end up in preferences and in the JSON
// report, and the JSON writer refuses what is not UTF-8.
size_t FirstNonUtf8(std::string_view text) {
    // The position returned is that of the lead byte, even when a later byte of the sequence is
    // the wrong one.
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads 0xc0 and 0xc1 could begin nothing but overlong forms, and from 0xf5 up the code
        // would pass 0x10ffff, so the three ranges leave them out. Bytes 0x80 to 0xbf continue a
        // sequence and cannot start one.
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1fu;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0fu;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07u;
        } else
            return i;
        // A sequence cut off by the end of the text is refused before its absent bytes would be
        // read.
        if (i + length > text.size()) return i;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0u) != 0x80u) return i;
            // Each following byte adds six bits: e2 82 ac gives 0x2, then 0x82, then 0x20ac.
            code = (code << 6) | (next & 0x3fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past the last one are not UTF-8 either.
        const std::uint32_t least = length == 3 ? 0x800u : length == 4 ? 0x10000u : 0x80u;
        if (code < least || (code >= 0xd800u && code <= 0xdfffu) || code > 0x10ffffu) return i;
        i += length;
    }
    return std::string_view::npos;
}

// Wait and Expect ask here first, so a misspelt operator is a bad line and not a failed check. An
// operator added to Compare has to be added here too.
bool IsOperator(std::string_view op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=" || op == "contains";
}

using Result = Console::Result;
using Args = std::vector<std::string>;

Result Load(Console::Context& c, const Args& a) {
    if (a.size() != 1) return c.console.Error(c, "usage: load SCENE");
    if (!c.world.HasScene(a[0])) return c.console.Error(c, "no scene named '" + a[0] + "'");
    c.world.LoadScene(a[0]);
    RunRecorder::NoteLoad(c.world, a[0]);
    return Result::Ok;
}

// Seconds a wait may run: a finite number from 0 to the console's longest wait.
bool ParseWaitSeconds(const Console::Context& c, std::string_view text, double& seconds) {
    // The upper bound also keeps the cast to int in FramesFor small: a day at 0.02 s a frame is
    // 4,320,000 frames.
    return ParseDouble(text, seconds) && seconds >= 0 && seconds <= c.console.longestWait();
}

std::string WaitRange(const Console::Context& c) {
    std::ostringstream s;
    s << "from 0 to " << c.console.longestWait();
    return s.str();
}

// Frames covering the seconds; the same rounding as World::RunSeconds.
int FramesFor(const Console::Context& c, double seconds) {
    // Rounds up so the frames cover the time asked for: with a step of 0.25 s, 1 s is 4 frames and
    // 1.1 s is 5. The 1e-9 absorbs division noise; without it a quotient of 50.0000000001 would
    // cost a 51st frame.
    return std::max(0, static_cast<int>(std::ceil(seconds / c.world.options().frameStep - 1e-9)));
}

Result Wait(Console::Context& c, const Args& a) {
    if (a.size() == 1) {
        double seconds = 0;
        if (!ParseWaitSeconds(c, a[0], seconds))
            return c.console.Error(c, "wait takes seconds " + WaitRange(c) + ", got '" + a[0] + "'");
        c.world.RunFrames(FramesFor(c, seconds));
        return Result::Ok;
    }
    // wait until PATH OP VALUE within SECONDS
    if (a.size() != 6 || a[0] != "until" || a[4] != "within" || !IsOperator(a[2]))
        return c.console.Error(c, "usage: wait SECONDS | wait until PATH OP VALUE within SECONDS");
    double seconds = 0;
    if (!ParseWaitSeconds(c, a[5], seconds))
        return c.console.Error(c, "wait until takes seconds " + WaitRange(c) + " after within, got '" + a[5] + "'");
    Value expected;
    std::string error;
    // The expected side is worked out once, before frames run, so it stays fixed while the actual
    // value is read again on each pass.
    if (!c.console.ResolveOperand(a[3], expected, error)) return c.console.Error(c, error);
    const int frames = FramesFor(c, seconds);
    Value actual;
    // One check more than there are frames: the condition is tried before the first frame and
    // again after the last. One that already holds costs no time, and within 0 makes a single
    // check.
    for (int i = 0; i <= frames; ++i) {
        bool valid = false;
        // An absent path or operands that cannot be compared mean not yet, so a wait may name
        // something that appears later, such as an enemy still to spawn.
        if (c.console.ReadPath(a[1], actual) && Console::Compare(actual, a[2], expected, valid) && valid)
            return Result::Ok;
        if (i < frames) c.world.Frame();
    }
    // Read again for the message: a failed read leaves actual as it was, so it could hold a value
    // from an earlier frame after the path has gone.
    bool present = c.console.ReadPath(a[1], actual);
    return c.console.Fail(c, "wait until " + a[1] + " " + a[2] + " " + Show(expected) + " timed out after " + a[5] +
                                 " s: actual " + (present ? Show(actual) : "absent"));
}

Result Frames(Console::Context& c, const Args& a) {
    if (a.size() != 1) return c.console.Error(c, "usage: frames N");
    // The limit is the longest wait turned into frames, so both commands share one ceiling, and a
    // count that passes the check fits the int below.
    const int most = FramesFor(c, c.console.longestWait());
    long long n = 0;
    if (!ParseInt(a[0], n) || n < 0 || n > most)
        return c.console.Error(c, "frames takes a count from 0 to " + std::to_string(most) + ", got '" + a[0] + "'");
    c.world.RunFrames(static_cast<int>(n));
    return Result::Ok;
}

Result Pref(Console::Context& c, const Args& a) {
    if (a.empty()) return c.console.Error(c, "usage: pref get|set|has KEY [VALUE]");
    PreferenceStore& prefs = c.world.prefs();
    const std::string& verb = a[0];
    if ((verb == "get" || verb == "has") && a.size() == 2) {
        const std::string& key = a[1];
        if (verb == "has") {
            c.out << (prefs.HasKey(key) ? "true" : "false") << "\n";
            return Result::Ok;
        }
        // The getters are typed, so the type must be settled before the read. The type declared in
        // SaveKeys wins over the stored one, and a key found in neither is read as a string.
        PrefType type = PrefType::String;
        if (auto known = SaveKeys::Find(key)) type = known->type;
        else if (auto stored = prefs.TypeOf(key))
            type = *stored == PreferenceType::Int     ? PrefType::Int
                   : *stored == PreferenceType::Float ? PrefType::Float
                                                      : PrefType::String;
        switch (type) {
            case PrefType::Int: c.out << prefs.GetInt(key) << "\n"; break;
            case PrefType::Float: c.out << prefs.GetFloat(key) << "\n"; break;
            case PrefType::String: c.out << prefs.GetString(key) << "\n"; break;
        }
        return Result::Ok;
    }
    if (verb == "set" && a.size() == 3) {
        const std::string& key = a[1];
        const std::string& raw = a[2];
        // The order of the tests matters. Quotes come first, so "5" stays text; then an int that
        // fits; then a real, which must contain a point. 3000000000 is too large for an int and
        // has no point, so it is refused rather than turned into a float, and so is 1e3. 1.0e39
        // has a point but lies beyond a float's range.
        long long i = 0;
        double r = 0;
        // The literal decides the type: 5 is an int, 5.0 a float, "five" a string.
        // A recording keeps the write, so a replay starts its play from the same preferences.
        if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
            prefs.SetString(key, raw.substr(1, raw.size() - 2));
            RunRecorder::NotePref(c.world, key, std::string_view(raw).substr(1, raw.size() - 2));
        } else if (ParseInt(raw, i) && i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
            prefs.SetInt(key, static_cast<int>(i));
            RunRecorder::NotePref(c.world, key, static_cast<int>(i));
        } else if (raw.find('.') != std::string::npos && ParseDouble(raw, r) &&
                   std::fabs(r) <= std::numeric_limits<float>::max()) {
            prefs.SetFloat(key, static_cast<float>(r));
            RunRecorder::NotePref(c.world, key, static_cast<float>(r));
        } else {
            return c.console.Error(
                c, "pref set takes an integer, a real with a point (a float) or a quoted string, got " + raw);
        }
        return Result::Ok;
    }
    return c.console.Error(c, "usage: pref get KEY | pref set KEY VALUE | pref has KEY");
}

Result State(Console::Context& c, const Args& a) {
    if (a.size() > 1) return c.console.Error(c, "usage: state [PATH]");
    if (a.empty()) {
        c.out << StateReport::Build(c.world).ToJson(2) << "\n";
        return Result::Ok;
    }
    Value v;
    // An absent path is a bad line here and ends the script, whereas expect counts it as a failed
    // check and goes on.
    if (!c.console.ReadPath(a[0], v)) return c.console.Error(c, "no value at '" + a[0] + "'");
    c.out << v.ToJson(2) << "\n";
    return Result::Ok;
}

Result LogCommand(Console::Context& c, const Args& a) {
    if (!a.empty()) return c.console.Error(c, "usage: log");
    for (const LogLine& l : ConsoleLog().TakeLines()) c.out << LevelName(l.level) << ": " << l.text << "\n";
    return Result::Ok;
}

Result Expect(Console::Context& c, const Args& a) {
    if (a.size() != 3 || !IsOperator(a[1])) return c.console.Error(c, "usage: expect PATH OP VALUE");
    Value expected;
    std::string error;
    // An operand that cannot be resolved means the script itself is wrong, hence Error; a value
    // that merely differs is a Fail further down.
    if (!c.console.ResolveOperand(a[2], expected, error)) return c.console.Error(c, error);
    Value actual;
    if (!c.console.ReadPath(a[0], actual)) {
        // An absent value reads as null, so `expect x == null` checks that it is not there.
        if (expected.isNull() && (a[1] == "==" || a[1] == "!=")) {
            // With != the code falls through to the failure below, since absent and null count as
            // the same. Other expected values fail as well: expect x != 5 does not hold when x is
            // absent.
            if (a[1] == "==") return Result::Ok;
        }
        return c.console.Fail(c, "expect " + a[0] + " " + a[1] + " " + Show(expected) + ": actual absent");
    }
    bool valid = false;
    // Operands that cannot be compared, such as text < number, fail just like a wrong value.
    if (Console::Compare(actual, a[1], expected, valid) && valid) return Result::Ok;
    return c.console.Fail(c, "expect " + a[0] + " " + a[1] + " " + Show(expected) + ": actual " + Show(actual));
}

Result Remember(Console::Context& c, const Args& a) {
    // ResolveOperand cuts its terms at + and - and marks names with $, so a name holding one of
    // these could not be read back: $a-b would be taken as $a minus b.
    if (a.size() != 2 || a[0].empty() || a[0].find_first_of("$+-") != std::string::npos)
        return c.console.Error(c, "usage: remember NAME PATH");
    Value v;
    // Nothing is stored on failure, so an older value under the same name stays in force.
    if (!c.console.ReadPath(a[1], v)) return c.console.Fail(c, "remember " + a[0] + ": nothing at " + a[1]);
    c.console.Remember(a[0], std::move(v));
    return Result::Ok;
}

Result Print(Console::Context& c, const Args& a) {
    std::string text;
    for (const std::string& w : a) text += (text.empty() ? "" : " ") + w;
    c.out << text << "\n";
    return Result::Ok;
}

Result KeyCommand(Console::Context& c, const Args& a) {
    Key key = Key::None;
    if (a.size() != 2 || !ParseKey(a[0], key) || (a[1] != "down" && a[1] != "up" && a[1] != "press"))
        return c.console.Error(c, "usage: key NAME down|up|press (NAME like W, Escape, LeftShift, Space)");
    // A key sent down stays down until the script sends up; press needs no up.
    if (a[1] == "press") c.world.input.PressKey(key);
    else
        c.world.input.SetKey(key, a[1] == "down");
    return Result::Ok;
}

// The touch screen's joystick, held where a thumb would hold it; it stays there until moved again.
Result StickCommand(Console::Context& c, const Args& a) {
    float x = 0.0f, y = 0.0f;
    auto number = [](const std::string& text, float& out) {
        char* end = nullptr;
        const float v = std::strtof(text.c_str(), &end);
        // The finite check is not covered by the range check: nan is neither below -1 nor above 1
        // and would pass it.
        if (end == text.c_str() || *end != '\0' || !std::isfinite(v) || v < -1.0f || v > 1.0f) return false;
        out = v;
        return true;
    };
    if (a.size() != 2 || !number(a[0], x) || !number(a[1], y))
        return c.console.Error(c, "usage: stick X Y (each from -1 to 1; stick 0 0 lets go)");
    c.world.input.SetVirtualStick({x, y});
    return Result::Ok;
}

Result Find(Console::Context& c, const Args& a) {
    if (a.size() != 1) return c.console.Error(c, "usage: find TAG|NAME");
    int found = 0;
    for (SceneObject* o : c.world.objects()) {
        if (!o->activeInHierarchy() || (o->tag != a[0] && o->name != a[0])) continue;
        Value v = Value::MakeObject();
        v.Set("id", static_cast<long long>(o->id()));
        v.Set("name", o->name);
        v.Set("tag", o->tag);
        v.Set("position", o->transform.position());
        c.out << v.ToJson() << "\n";
        ++found;
    }
    // Finding nothing still returns Ok, so find alone cannot fail a script.
    if (found == 0) c.out << "nothing found for " << a[0] << "\n";
    return Result::Ok;
}

Result Teleport(Console::Context& c, const Args& a) {
    SceneObject* player = c.world.FindWithTag("Player");
    if (!player) return c.console.Error(c, "there is no officer (tag Player) to teleport");
    if (!a.empty() && a[0] == "near") {
        size_t used = 0;
        SceneObject* target = c.console.ResolveObject(a, 1, &used);
        // The word near plus the words ResolveObject used must make up the whole line: near
        // nearest Pedestrian is 1 + 2 = 3. The target is tested first because used says nothing
        // about success.
        if (!target || a.size() != 1 + used)
            return c.console.Error(c, "usage: teleport near OBJECT (an id, a name or nearest TAG)");
        PlayerHands::TeleportNear(c.world, *target);
        return Result::Ok;
    }
    // Beyond 100 km floats lose the centimetres physics needs; beyond their range they turn infinite.
    constexpr double kFarthest = 100000.0;
    auto coordinate = [](const std::string& text, double& v) {
        return ParseDouble(text, v) && std::fabs(v) <= kFarthest;
    };
    double x = 0, y = 0, z = 0;
    if (a.size() != 3 || !coordinate(a[0], x) || !coordinate(a[1], y) || !coordinate(a[2], z))
        return c.console.Error(c, "usage: teleport X Y Z (metres, each at most 100000 from 0) | teleport near OBJECT");
    const Vector3 at{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    player->transform.SetPosition(at);
    // The recorder gets the position after its conversion to float, the same one the officer was
    // moved to.
    RunRecorder::NotePlace(c.world, at);
    return Result::Ok;
}

// Constructing one fills the command table, so a function-local static registers the built-in
// commands on the first call of that function. The Console constructor, HelpText and CommandNames
// each hold their own; a repeat writes the same entries under the same names. Commands registered
// elsewhere need names not used here.
struct BuiltIns {
    BuiltIns() {
        Console::AddCommand("load", "load SCENE", "loads a scene directly (FirstScene, Menu, garage, GameScene)", Load);
        Console::AddCommand("wait", "wait SECONDS | wait until PATH OP VALUE within SECONDS",
                            "runs frames for that many seconds of the frame clock (at most a day); the second form "
                            "runs until the condition holds and fails like expect when it does not in time",
                            Wait);
        Console::AddCommand("frames", "frames N", "runs N frames (at most a day of them)", Frames);
        Console::AddCommand("pref", "pref get KEY | pref set KEY VALUE | pref has KEY",
                            "reads or writes the preference store; VALUE is 5 (int), 5.0 (float) or \"text\"", Pref);
        Console::AddCommand("state", "state [PATH]", "prints the state report, or the value at a dotted path", State);
        Console::AddCommand("log", "log", "prints the log lines written since the last log command", LogCommand);
        Console::AddCommand("expect", "expect PATH OP VALUE",
                            "checks a value of the state report; OP is == != < <= > >= contains; "
                            "count(PATH) is the length of an array; digest(PATH) a 16-digit fingerprint of the value",
                            Expect);
        Console::AddCommand("print", "print TEXT", "prints the text", Print);
        Console::AddCommand("remember", "remember NAME PATH",
                            "keeps the value at PATH; expect and wait take $NAME, or sums like $NAME+$OTHER or "
                            "$NAME+1, where they take a VALUE",
                            Remember);
        Console::AddCommand("key", "key NAME down|up|press",
                            "holds, releases or taps a key (a tap lasts one frame) from the next frame on", KeyCommand);
        Console::AddCommand("stick", "stick X Y",
                            "holds the touch screen's joystick at X (right) and Y (forward), each from -1 to 1, "
                            "until the next stick command; stick 0 0 lets go",
                            StickCommand);
        Console::AddCommand("find", "find TAG|NAME",
                            "lists the active objects with that tag or name: id, name, position", Find);
        Console::AddCommand("teleport", "teleport X Y Z | teleport near OBJECT",
                            "moves the officer; near puts it 2 m beside the object, facing it", Teleport);
    }
};
}  // namespace

Console::Console(World& world) : world_(world) {
    static BuiltIns builtIns;
    // Creates the log capture now, so that it exists before the script's first command and not
    // just from the first log command on.
    ConsoleLog();
}

// Registering a word again replaces its selector.
void Console::AddObjectSelector(std::string word, ObjectSelector selector) {
    Selectors()[std::move(word)] = std::move(selector);
}

// A later registration under the same name replaces the earlier one, its help texts included.
void Console::AddCommand(std::string name, std::string usage, std::string help, Handler handler) {
    Commands()[std::move(name)] = Command{std::move(usage), std::move(help), std::move(handler)};
}

// Commands and selectors are listed as they stand at the time of the call, so registrations from
// other code must come first to show up in the help.
std::string Console::HelpText() {
    static BuiltIns builtIns;
    std::ostringstream s;
    s << "Console commands (one per line; # starts a comment):\n";
    for (const auto& [name, cmd] : Commands()) s << "  " << cmd.usage << "\n      " << cmd.help << "\n";
    s << "Paths index the state report with dots: player.position.1, traffic.cars.0.speed.\n"
         "Where a command takes an object: an id from the report, an object name, 'nearest TAG'";
    for (const auto& [word, selector] : Selectors()) s << ", " << word;
    s << ".\n"
         "Exit codes of a script: 0 all expectations held, 1 an expectation failed, 2 a bad line.\n";
    return s.str();
}

std::vector<std::string> Console::CommandNames() {
    static BuiltIns builtIns;
    std::vector<std::string> names;
    for (const auto& [name, cmd] : Commands()) names.push_back(name);
    return names;
}

// A quote counts just at the start of a word: "a b" is one word, while a"b c" becomes a"b and c".
// A quote inside quotes cannot be escaped. When a quote is not closed, ok turns false and the
// words found so far come back.
std::vector<std::string> Console::SplitWords(std::string_view line, bool& ok) {
    std::vector<std::string> words;
    ok = true;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            // Quoted words keep their quotes so literals stay strings.
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) {
                ok = false;
                return words;
            }
            word = std::string(line.substr(i, end - i + 1));
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Goes from strict to loose: quotes, the three keywords, integer, real, then plain text. So 5 is
// an integer, 5.0 a real, "5" text, and a word like Dead needs no quotes. Nan and inf are refused
// as numbers and come out as text.
Value Console::ParseLiteral(std::string_view text) {
    long long i = 0;
    double r = 0;
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return Value(text.substr(1, text.size() - 2));
    if (text == "true") return Value(true);
    if (text == "false") return Value(false);
    if (text == "null") return Value();
    if (ParseInt(text, i)) return Value(i);
    if (ParseDouble(text, r)) return Value(r);
    return Value(text);
}

// Names stay unique: a known one has its value replaced in place, so a lookup, which stops at the
// first match, finds the newest value.
void Console::Remember(const std::string& name, Value value) {
    for (auto& [n, v] : remembered_)
        if (n == name) {
            v = std::move(value);
            return;
        }
    remembered_.emplace_back(name, std::move(value));
}

bool Console::ResolveOperand(std::string_view text, Value& out, std::string& error) const {
    // Without a $ nothing is summed: 1+2 stays the text 1+2. A quoted word is a literal too, even
    // with a $ inside.
    if (text.empty() || text.front() == '"' || text.find('$') == std::string_view::npos) {
        out = ParseLiteral(text);
        return true;
    }
    // The pointer leads into remembered_, so it must not be kept across a call to Remember, which
    // may move the entries.
    auto lookup = [this](std::string_view name) -> const Value* {
        for (const auto& [n, v] : remembered_)
            if (n == name) return &v;
        return nullptr;
    };
    // A lone name keeps the remembered value as it is, text or number.
    if (text.front() == '$' && text.find_first_of("+-", 1) == std::string_view::npos) {
        const Value* v = lookup(text.substr(1));
        if (!v) {
            error = "nothing remembered as " + std::string(text.substr(1));
            return false;
        }
        out = *v;
        return true;
    }
    double sum = 0;
    bool allIntegers = true;
    size_t i = 0;
    double sign = 1;
    // Takes one term per pass. With cash remembered as 100, $cash+50-20 adds 100, then 50, then
    // -20 and yields the integer 130. The loop also runs with i equal to the size, so a trailing
    // sign leaves an empty term, which is refused instead of ignored.
    while (i <= text.size()) {
        // The search starts one past i, so a sign in front of a number belongs to it: -5+$a begins
        // with the term -5, and $a+-3 adds -3.
        const size_t end = std::min(text.find_first_of("+-", i + 1), text.size());
        std::string_view term = text.substr(i, end - i);
        double value = 0;
        if (!term.empty() && term.front() == '$') {
            const Value* v = lookup(term.substr(1));
            if (!v) {
                error = "nothing remembered as " + std::string(term.substr(1));
                return false;
            }
            // Remembered text counts when the whole of it is a number: "250" adds 250.
            if (v->isNumber()) value = v->AsReal();
            else if (!v->isString() || !ParseDouble(v->AsString(), value)) {
                error = std::string(term) + " is " + Show(*v) + ", not a number";
                return false;
            }
        } else if (!ParseDouble(term, value)) {
            error = "'" + std::string(term) + "' in " + std::string(text) + " is not a number";
            return false;
        }
        // Judged term by term, not by the sum: with a at 0.5, $a+0.5 gives a real 1, while a term
        // written 1.0 counts as whole.
        allIntegers = allIntegers && value == std::trunc(value);
        sum += sign * value;
        if (end >= text.size()) break;
        sign = text[end] == '-' ? -1 : 1;
        i = end + 1;
    }
    if (!std::isfinite(sum)) {
        error = std::string(text) + " is too large";
        return false;
    }
    // A whole sum stays an integer only while it fits one; 1e19 cast to long long would wrap round.
    constexpr double kIntegerLimit = 9.2e18;
    out = allIntegers && std::fabs(sum) < kIntegerLimit ? Value(static_cast<long long>(sum)) : Value(sum);
    return true;
}

std::string Console::Digest(const Value& value) { return DigestOfValue(value); }

// False means the path leads nowhere, and out is then left untouched.
bool Console::ReadPath(std::string_view path, Value& out) {
    enum class Fold { None, Count, Digest } fold = Fold::None;
    // The length test asks for at least one character between the brackets, so count() stays an
    // ordinary path. For count(traffic.cars), 19 characters long, the cut keeps the 12 of
    // traffic.cars.
    if (path.size() > 7 && path.substr(0, 6) == "count(" && path.back() == ')') {
        fold = Fold::Count;
        path = path.substr(6, path.size() - 7);
    } else if (path.size() > 8 && path.substr(0, 7) == "digest(" && path.back() == ')') {
        fold = Fold::Digest;
        path = path.substr(7, path.size() - 8);
    }
    // Only the section the path starts in: a wait reads its path every frame.
    const Value report = StateReport::BuildSection(world_, path.substr(0, path.find('.')));
    // The result points into report, which ends with this function, so out must receive a copy.
    // The path keeps its section name because the lookup starts at the root of the report.
    const Value* v = report.AtPath(path);
    if (!v) return false;
    switch (fold) {
        case Fold::None: out = *v; break;
        case Fold::Count: out = Value(static_cast<long long>(v->size())); break;
        case Fold::Digest: out = Value(Digest(*v)); break;
    }
    return true;
}

// The valid flag tells a plain no from a question without an answer, such as ordering text against
// a number. Callers must see both the result and valid as true before they count a check as held.
bool Console::Compare(const Value& actual, std::string_view op, const Value& expected, bool& valid) {
    valid = true;
    if (op == "contains") {
        // Text is searched for text alone: contains 5 on a string is invalid, since 5 parses as a
        // number, while contains "5" searches.
        if (actual.isString() && expected.isString())
            return actual.AsString().find(expected.AsString()) != std::string::npos;
        if (actual.isArray()) {
            // Items are matched by Value's own equality, without the tolerance applied to two
            // numbers below.
            for (const Value& item : actual.items())
                if (item == expected) return true;
            return false;
        }
        valid = false;
        return false;
    }
    if (actual.isNumber() && expected.isNumber()) {
        const double a = actual.AsReal(), e = expected.AsReal();
        // Reals in the report carry float noise; equal within a millionth is equal.
        const double tol = 1e-6 * std::max({1.0, std::fabs(a), std::fabs(e)});
        // The tolerance grows with the larger operand: about 0.001 at 1000 and 10 at ten million,
        // integers included, and never under a millionth. For 1000 and 1000.0005 this makes == and
        // <= true and < false, so the strict operators and == exclude each other.
        const bool eq = std::fabs(a - e) <= tol;
        if (op == "==") return eq;
        if (op == "!=") return !eq;
        if (op == "<") return a < e && !eq;
        if (op == "<=") return a < e || eq;
        if (op == ">") return a > e && !eq;
        if (op == ">=") return a > e || eq;
    }
    if (op == "==") return actual == expected;
    if (op == "!=") return !(actual == expected);
    if (actual.isString() && expected.isString()) {
        const std::string& a = actual.AsString();
        const std::string& e = expected.AsString();
        if (op == "<") return a < e;
        if (op == "<=") return a <= e;
        if (op == ">") return a > e;
        if (op == ">=") return a >= e;
    }
    valid = false;
    return false;
}

// Tries nearest TAG, then a selector word, then an id, then a name. The used count becomes 2 for
// the first and 1 for the others, even when no object is found; it stays unset when no words are
// left, so callers test the returned pointer first.
SceneObject* Console::ResolveObject(const std::vector<std::string>& args, size_t first, size_t* used) {
    if (first >= args.size()) return nullptr;
    if (args[first] == "nearest" && first + 1 < args.size()) {
        if (used) *used = 2;
        std::vector<SceneObject*> tagged;
        // Pedestrians carry the tag taps know them by.
        std::string_view tag = args[first + 1];
        if (tag == "Pedestrian") tag = "Citizen";
        world_.FindAllWithTag(tag, tagged);
        Vector3 from;
        if (SceneObject* player = world_.FindWithTag("Player")) from = player->transform.position();
        SceneObject* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (SceneObject* o : tagged) {
            float d = Vector3::Distance(o->transform.position(), from);
            // Strictly less, so of two objects at the same distance the one listed first wins.
            if (d < bestDistance) {
                bestDistance = d;
                best = o;
            }
        }
        return best;
    }
    if (used) *used = 1;
    // A selector hides an object of the same name, and its answer is final: when it returns null,
    // the word is not tried as an id or a name.
    if (auto it = Selectors().find(args[first]); it != Selectors().end()) return it->second(world_);
    long long id = 0;
    // The test for above 0 keeps a negative number from turning into a huge unsigned id. A number
    // that matches no id is still tried as a name below.
    if (ParseInt(args[first], id) && id > 0)
        if (SceneObject* o = world_.FindById(static_cast<std::uint64_t>(id))) return o;
    return world_.Find(args[first]);
}

// For lines the script got wrong. The count of failures is left alone, because RunScript ends with
// 2 whatever it holds.
Console::Result Console::Error(const Context& ctx, const std::string& message) {
    if (err_) *err_ << "line " << ctx.line << ": " << message << "\n";
    return Result::Error;
}

// For checks that did not hold. The script goes on, so one run can report several failures.
Console::Result Console::Fail(const Context& ctx, const std::string& message) {
    ++failures_;
    if (err_) *err_ << "line " << ctx.line << ": " << message << "\n";
    return Result::Failed;
}

Console::Result Console::Execute(std::string_view line, int lineNumber, std::ostream& out, std::ostream& err) {
    // Set first because Error and Fail write through it, also for lines refused before a handler
    // is found.
    err_ = &err;
    size_t start = line.find_first_not_of(" \t\r");
    // A # starts a comment as the first non-blank character of the line; after a command it is an
    // ordinary word and is passed to the handler.
    if (start == std::string_view::npos || line[start] == '#') return Result::Ok;
    line = line.substr(start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    Context ctx{world_, *this, lineNumber, out};
    // A binary file run as a script would echo its bytes to the terminal in "unknown command".
    for (const char ch : line) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte < 0x20 && ch != '\t' && ch != '\r') || byte == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02x", byte);
            return Error(ctx, std::string("holds a control character (byte ") + hex + ")");
        }
    }
    // The column counts bytes, not characters, and starts at the first non-blank one, since the
    // leading blanks are already cut off.
    if (const size_t at = FirstNonUtf8(line); at != std::string_view::npos) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(line[at]));
        return Error(ctx, std::string("is not UTF-8 text (byte ") + hex + " at column " + std::to_string(at + 1) + ")");
    }
    bool ok = false;
    std::vector<std::string> words = SplitWords(line, ok);
    if (!ok) return Error(ctx, "unclosed quote");
    // There is at least one word here: the line begins with a non-blank character, and an unclosed
    // quote has already returned.
    const std::string name = words.front();
    words.erase(words.begin());
    // Handled ahead of the table because the split words have lost the spacing between them. The
    // quote check above still applies, so print with an unclosed word quote is refused.
    if (name == "print") {
        // Print keeps the text as written.
        std::string_view rest = line.substr(std::min(line.size(), std::string_view("print").size()));
        size_t s = rest.find_first_not_of(" \t");
        out << (s == std::string_view::npos ? std::string_view{} : rest.substr(s)) << "\n";
        return Result::Ok;
    }
    auto it = Commands().find(name);
    if (it == Commands().end()) return Error(ctx, "unknown command '" + name + "'");
    return it->second.handler(ctx, words);
}

int Console::RunScript(std::istream& script, std::ostream& out, std::ostream& err) {
    // Failures are counted anew for each script, while values remembered by an earlier script in
    // this Console stay available.
    failures_ = 0;
    std::string line;
    int number = 0;
    // Read by hand rather than getline: a stream with no newline (/dev/zero, a binary file) must not
    // fill the memory before the line is refused.
    std::streambuf* in = script.rdbuf();
    // A stream without a buffer reads as an empty script and returns 0.
    while (in) {
        line.clear();
        int ch = 0;
        bool tooLong = false;
        while ((ch = in->sbumpc()) != std::char_traits<char>::eof() && ch != '\n') {
            // A line of exactly kLongestLine characters passes, because its newline ends the loop
            // before this test; one character more is refused.
            if (line.size() == kLongestLine) {
                tooLong = true;
                break;
            }
            line.push_back(static_cast<char>(ch));
        }
        // With nothing gathered at the end there is no line to run, so a final newline adds none.
        // A last line without a newline still runs, and the loop then ends after it.
        if (ch == std::char_traits<char>::eof() && line.empty()) break;
        ++number;
        if (tooLong) {
            err << "line " << number << ": longer than " << kLongestLine << " characters\n";
            return 2;
        }
        // A bad line gives 2 even when earlier checks have failed, and the rest of the script is
        // not read.
        if (Execute(line, number, out, err) == Result::Error) return 2;
        if (ch == std::char_traits<char>::eof()) break;
    }
    return failures_ > 0 ? 1 : 0;
}
