// A seeded random driver for the console's line reader and parser: lines of random bytes, huge and
// non-finite numbers, long lines, unbalanced quotes and every command with random operands, fed to a
// small world one script at a time. Each must end with 0, 1 or 2, say why on the error stream when it
// is not 0, and run no more frames than the longest wait allows. Deterministic: the same seed gives the
// same lines; PP_FUZZ_SEED and PP_FUZZ_LINES run other or longer rounds by hand, PP_FUZZ_SHOW lists
// each line with its exit code.
#include "tools/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>

#include "content/content.h"
#include "support/test_world.h"
#include "tools/tools.h"

namespace {
// Makes one console line per call. All choices draw from a single generator, so adding, removing
// or reordering a draw changes the lines that follow it for a given seed, and a seed noted from an
// earlier failure may no longer reproduce it.
class LineMaker {
public:
    explicit LineMaker(std::uint64_t seed) : rng_(seed), commands_(Console::CommandNames()) {}

    std::string Line() {
        // Four of the ten outcomes go to special kinds of line, one each; the other six make a
        // command, since that is where most of the parser's branches are reached. The random bytes
        // can have length 0, which gives an empty line.
        switch (Pick(10)) {
            case 0: return Bytes(Pick(120));
            case 1: return LongLine();
            case 2: return Quotes();
            // Half of these are comments, the rest are 0 to 3 blanks. The bytes of a comment may
            // include a newline, in which case the remainder is read as a further line and not as
            // part of the comment.
            case 3: return Pick(2) ? "# " + Bytes(20) : std::string(Pick(4), ' ');
            default: return Command();
        }
    }

private:
    // Returns 0 to n - 1. n must not be 0, so the command list and the pools have to hold at least
    // one entry.
    size_t Pick(size_t n) { return static_cast<size_t>(rng_() % n); }

    std::string Bytes(size_t length) {
        std::string s;
        // The full byte range is wanted, including zero bytes and newlines. A zero byte does not
        // end a std::string, and a newline splits the result into several script lines, which the
        // frame limit in the test allows for.
        for (size_t i = 0; i < length; ++i) s.push_back(static_cast<char>(Pick(256)));
        return s;
    }

    std::string LongLine() {
        // One below the limit, exactly at it, one above and far beyond, so that an error of one in
        // the length check shows up.
        const size_t lengths[] = {Console::kLongestLine - 1, Console::kLongestLine, Console::kLongestLine + 1,
                                  3 * Console::kLongestLine};
        std::string s = commands_[Pick(commands_.size())] + " ";
        // Pads the text after the command's blank up to the chosen length, so the line carries one
        // huge operand: a word of x or a number of nines.
        s.resize(lengths[Pick(4)], Pick(2) ? 'x' : '9');
        return s;
    }

    std::string Quotes() {
        std::string s = commands_[Pick(commands_.size())];
        // Adds 1 to 4 operands, each with a quote mark at one end only. Neighbouring marks may
        // still pair up by chance, and an operand can bring quotes of its own, so both closed and
        // open quotes occur.
        for (size_t i = 0, n = 1 + Pick(4); i < n; ++i) s += Pick(2) ? " \"" + Operand() : " " + Operand() + "\"";
        return s;
    }

    std::string Operand() {
        // Many numbers sit just beyond a type's range: 2147483648 is one above the largest 32-bit
        // signed value, 9223372036854775808 one above the largest 64-bit one, and 1e400 is too
        // large for a double. $a and $b are remembered by the test's set-up script; $nope is not.
        static const char* const kAnyWords[] = {
            // numbers, from the harmless to the absurd
            "0", "-0", "0.1", "0.25", "1", "-1", "0.5", "2.5", "1e30", "-1e30", "1e308", "1e-300", "1e400", "nan",
            "-nan", "NaN", "inf", "-inf", "infinity", "4294967297", "2147483648", "9223372036854775807",
            "9223372036854775808", "-9223372036854775809", "99999999999999999999", "0x10", "1e19", "1.", ".", "-", "+",
            "1e", "1e+",
            // remembered values and sums
            "$a", "$b", "$a+1", "$a+1e19", "$a-1e19", "$a+1e308+1e308", "$", "$+", "$a-", "$a+$b", "$nope", "$a+nan",
            "1+2", "+1", "1--1",
            // words the commands look for
            "until", "within", "near", "nearest", "option", "get", "set", "has", "down", "up", "press", "W", "Escape",
            "Space", "Player", "reported", "GameScene", "Menu", "FirstScene", "garage", "PullOver", "Ticket",
            "TotalMoney", "rankEXPBonus", "a", "b",
            // paths and operators
            "scene", "time", "prefs", "prefs.TotalMoney", "count(prefs)", "digest(prefs)", "count(", "digest()",
            "count()", "a..b", "..", "player.position.1", "traffic.cars.0.speed", "traffic.cars.99999999999999999999",
            "traffic.cars.-1", "log.errors", "==", "!=", "<", "<=", ">", ">=", "contains", "~",
            // texts
            "\"quoted words\"", "\"\"", "\"", "\"$a\""};
        constexpr size_t kCount = sizeof kAnyWords / sizeof kAnyWords[0];
        // Four of the twelve outcomes build an operand from scratch; the other eight take one from
        // the table.
        switch (Pick(12)) {
            case 0: return Bytes(1 + Pick(12));
            case 1: return std::string(1 + Pick(2000), 'z');
            // Reading the 64 random bits as signed gives negative numbers about half the time,
            // mostly with 18 or 19 digits.
            case 2: return std::to_string(static_cast<std::int64_t>(rng_()));
            case 3: {
                std::ostringstream s;
                // A value of up to a million either way is scaled by 10 to the power 0 to 39, so
                // magnitudes reach 1e45. The stream's default format writes the large ones with an
                // exponent, such as 1.5e+20, so that notation is exercised too.
                s << std::uniform_real_distribution<double>(-1e6, 1e6)(rng_) *
                         std::pow(10.0, static_cast<double>(Pick(40)));
                return s.str();
            }
            default: return kAnyWords[Pick(kCount)];
        }
    }

    // Half the time a command in the shape its usage gives, its blanks filled from the pools below (sane
    // and hostile values alike), so that lines get past the count of their words; else any words at all.
    std::string Command() {
        // The capitals N, P, O, S, W and V are blanks to fill and everything else is copied as it
        // stands, so a new shape cannot use those letters as literal text. "teleport near W" may
        // become "teleport near Player".
        static const char* const kShapes[] = {"wait N",
                                              "wait until P O V within N",
                                              "frames N",
                                              "expect P O V",
                                              "remember W P",
                                              "pref get W",
                                              "pref set W V",
                                              "pref has W",
                                              "teleport N N N",
                                              "teleport near W",
                                              "teleport near nearest W",
                                              "tap W",
                                              "tap nearest W",
                                              "tap-screen N N",
                                              "click W",
                                              "click option W",
                                              "key W W",
                                              "load S",
                                              "state P",
                                              "state",
                                              "find W",
                                              "log"};
        if (Pick(2)) {
            std::string s;
            for (const char* c = kShapes[Pick(sizeof kShapes / sizeof kShapes[0])]; *c; ++c) {
                switch (*c) {
                    // Pick(3) is nonzero two times in three, so most blanks get a fitting value
                    // and the rest any operand. Operators come from their pool three times in four
                    // and scenes half the time; V has no pool and takes any operand.
                    case 'N': s += Pick(3) ? Pool(kNumbers) : Operand(); break;
                    case 'P': s += Pick(3) ? Pool(kPaths) : Operand(); break;
                    case 'O': s += Pick(4) ? Pool(kOperators) : Operand(); break;
                    case 'S': s += Pick(2) ? Pool(kScenes) : Operand(); break;
                    case 'W': s += Pick(3) ? Pool(kWords) : Operand(); break;
                    case 'V': s += Operand(); break;
                    default: s.push_back(*c);
                }
            }
            return s;
        }
        std::string s = commands_[Pick(commands_.size())];
        // With 0 to 6 operands after the name, commands also meet too few and too many words.
        for (size_t i = 0, n = Pick(7); i < n; ++i) s += " " + Operand();
        return s;
    }

    // The array length is deduced, so a pool can grow or shrink without a count to keep in step.
    template <size_t N>
    std::string Pool(const char* const (&pool)[N]) {
        return pool[Pick(N)];
    }

    // After the set-up $a is 100, so $a+1e19 lies beyond a 64-bit integer and $a+1e308+1e308
    // beyond a finite double: both inputs are harmless in themselves and only the sum is extreme.
    static constexpr const char* kNumbers[] = {"0",
                                               "-0",
                                               "0.1",
                                               "0.25",
                                               "1",
                                               "-1",
                                               "0.5",
                                               "2.5",
                                               "100",
                                               "640",
                                               "360",
                                               "-5",
                                               "1e30",
                                               "-1e30",
                                               "1e308",
                                               "1e-300",
                                               "1e400",
                                               "nan",
                                               "-nan",
                                               "inf",
                                               "-inf",
                                               "4294967297",
                                               "2147483648",
                                               "9223372036854775808",
                                               "99999999999999999999",
                                               "0x10",
                                               "1.",
                                               "1e",
                                               "$a",
                                               "$a+1e19",
                                               "$a+1e308+1e308"};
    // Broken spellings such as "count(" and "a..b" stand beside well-formed paths, and some
    // indexes are negative or too long for 64 bits, so both the path syntax and the lookup are
    // tried.
    static constexpr const char* kPaths[] = {"scene",
                                             "time",
                                             "prefs",
                                             "prefs.TotalMoney",
                                             "count(prefs)",
                                             "digest(prefs)",
                                             "count(",
                                             "digest()",
                                             "a..b",
                                             "..",
                                             ".",
                                             "player.position.1",
                                             "player.position.99999999999999999999",
                                             "traffic.cars.0.speed",
                                             "traffic.cars.-1",
                                             "count(traffic.cars)",
                                             "log.errors",
                                             "interaction.options",
                                             "digest(traffic)"};
    // Holds only well-formed operators; a malformed one such as "~" comes in through Operand.
    static constexpr const char* kOperators[] = {"==", "!=", "<", "<=", ">", ">=", "contains"};
    static constexpr const char* kScenes[] = {"GameScene", "Menu", "FirstScene", "garage"};
    static constexpr const char* kWords[] = {"Player",
                                             "Car",
                                             "PoliceCar",
                                             "ParkedCar",
                                             "Citizen",
                                             "Driver",
                                             "Helicopter",
                                             "Motorcycle",
                                             "Stop",
                                             "reported",
                                             "moving-car",
                                             "pulled-over",
                                             "pulled-over-driver",
                                             "PullOver",
                                             "ReturnCar",
                                             "CheckInfo",
                                             "Ticket",
                                             "Arrest",
                                             "W",
                                             "A",
                                             "Escape",
                                             "Space",
                                             "LeftShift",
                                             "down",
                                             "up",
                                             "press",
                                             "TotalMoney",
                                             "rankEXPBonus",
                                             "PlayerOfficer",
                                             "a",
                                             "b",
                                             "1",
                                             "0"};

    std::mt19937_64 rng_;
    std::vector<std::string> commands_;
};

// An unset or empty variable gives the default. Text that does not start with a number is read as
// 0, so PP_FUZZ_LINES=abc would run no lines at all.
std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : otherwise;
}

// A line as a C string literal would write it, for a failure message.
std::string Escaped(const std::string& line) {
    std::string s;
    // Only the first 300 bytes are written out, which keeps a failure on one of the very long
    // lines readable; the full length is added at the end.
    for (const char ch : line.substr(0, 300)) {
        // Without the cast a byte above 0x7f could be negative as a char and print as a long run
        // of f digits instead of two.
        const auto byte = static_cast<unsigned char>(ch);
        // The backslash is escaped as well, so a literal \x0a in the input cannot be confused with
        // a real newline.
        if (byte >= 0x20 && byte < 0x7f && ch != '\\') {
            s.push_back(ch);
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", byte);
        s += hex;
    }
    return line.size() > 300 ? s + "... (" + std::to_string(line.size()) + " bytes)" : s;
}
}  // namespace

TEST(ConsoleFuzz, EveryGeneratedLineEndsWithAnExitCodeAndStaysInsideTheLongestWait) {
    const std::uint64_t seed = FromEnvironment("PP_FUZZ_SEED", 20240611);
    const std::uint64_t lines = FromEnvironment("PP_FUZZ_LINES", 1500);
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    Console console(world);
    // Waits are short here so a random "wait 3" cannot make the round long; longer ones are bad lines.
    console.SetLongestWait(0.25);
    // A tap or a click runs a few frames of its own, besides any wait.
    const std::int64_t mostFramesPerLine = static_cast<std::int64_t>(0.25 / world.options().frameStep) + 4;
    {
        // The city with its officer, so the commands that need one get past their first check.
        std::istringstream setup(
            "load GameScene\nwait 0.25\npref set TotalMoney 100\nremember a prefs.TotalMoney\n"
            "remember b scene\n");
        std::ostringstream out, err;
        // Leaves a at 100 and b at the scene for the $a and $b operands, until a random remember
        // line replaces them. If the set-up fails, the test stops here, since the random lines
        // would then mostly hit missing objects.
        ASSERT_EQ(console.RunScript(setup, out, err), 0) << err.str();
    }

    LineMaker maker(seed);
    int codes[3] = {0, 0, 0};
    for (std::uint64_t i = 0; i < lines; ++i) {
        const std::string line = maker.Line();
        std::istringstream in(line + "\n");
        std::ostringstream out, err;
        // Frames are counted from here because the world's counter runs on across lines.
        const std::int64_t before = world.time.frameCount;
        const int code = console.RunScript(in, out, err);
        const std::string context = "seed " + std::to_string(seed) + ", line " + std::to_string(i) + ": " +
                                    Escaped(line);
        // Has to come before the tally, which uses the code as an index into an array of three.
        ASSERT_TRUE(code == 0 || code == 1 || code == 2) << code << ", " << context;
        ++codes[code];
        // The variable only has to exist; its value is not looked at.
        if (std::getenv("PP_FUZZ_SHOW")) std::printf("%d %s\n", code, Escaped(line).substr(0, 100).c_str());
        if (code != 0) {
            // rfind with position 0 tests for a prefix: the error text has to begin with "line ",
            // so a failure names its place in the script.
            ASSERT_EQ(err.str().rfind("line ", 0), 0u) << context << "\n" << Escaped(err.str());
        }
        // A script of one line reads as several when the random bytes hold newlines.
        std::int64_t scriptLines = 1;
        // Each newline adds one to the count: a line with two of them is three script lines and
        // gets three times the frame allowance. At 60 frames a second that allowance is about 15
        // frames of waiting plus 4.
        for (const char ch : line) scriptLines += ch == '\n';
        ASSERT_LE(world.time.frameCount - before, scriptLines * mostFramesPerLine) << context;
    }
    // The three counts are the lines that ended with 0, 1 and 2. A failed assertion leaves the
    // test earlier, so this summary appears only when the whole round has passed.
    std::printf("console fuzz, seed %llu: %d lines held, %d failed, %d bad; %lld frames, scene %s\n",
                static_cast<unsigned long long>(seed), codes[0], codes[1], codes[2],
                static_cast<long long>(world.time.frameCount), world.activeSceneName().c_str());
}
