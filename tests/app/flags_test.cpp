/*
 * Checks the command line parser by feeding it argument lists and reading back the exit code, the
 * filled Flags and the text written to two streams. An empty code means the arguments were
 * accepted, 0 that the request was answered, as for help, and 2 that they were refused. Parse
 * gathers these results into one value, so a case needs no more than its arguments and the outcome
 * it expects.
 */
#include "app/flags.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {
struct Parsed {
    std::optional<int> code;
    Flags flags;
    std::string out, err;
};

Parsed Parse(std::vector<const char*> args) {
    // ParseFlags takes a count and an array as main does, so the program name has to stand at
    // index 0 and the flags under test follow from index 1.
    args.insert(args.begin(), "police-patrol");
    Parsed p;
    std::ostringstream out, err;
    p.code = ParseFlags(static_cast<int>(args.size()), args.data(), p.flags, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

size_t Lines(const std::string& text) {
    size_t n = 0;
    // Counts line ends, so a message without a closing newline counts as 0 and fails a check for
    // exactly one line.
    for (char c : text) n += c == '\n';
    return n;
}
}  // namespace

TEST(Flags, BadNumbersAreRefusedWithOneLineThatNamesTheFlag) {
    struct Case {
        std::vector<const char*> args;
        const char* errContains;
    };
    // Besides nan, infinities, negatives and zero, the rows hold finite numbers that are far out
    // of range. A fixed step of 0.5 is refused here while 0.1 passes in the next test, so the
    // upper limit lies between the two.
    for (const Case& c :
         {Case{{"--headless", "--minutes", "nan"}, "--minutes"}, Case{{"--headless", "--seconds", "nan"}, "--seconds"},
          Case{{"--headless", "--seconds", "inf"}, "--seconds"}, Case{{"--headless", "--seconds", "-1"}, "--seconds"},
          Case{{"--headless", "--seconds", "0"}, "--seconds"}, Case{{"--headless", "--minutes", "1e300"}, "--minutes"},
          Case{{"--headless", "--seconds", "1e9"}, "--seconds"},
          Case{{"--headless", "--fixed-dt", "nan"}, "--fixed-dt"},
          Case{{"--headless", "--fixed-dt", "-inf"}, "--fixed-dt"},
          Case{{"--headless", "--fixed-dt", "1e-300"}, "--fixed-dt"},
          Case{{"--headless", "--fixed-dt", "0.5"}, "--fixed-dt"},
          Case{{"--headless", "--fixed-dt", "0"}, "--fixed-dt"}, Case{{"--headless", "--seed", "-1"}, "--seed"},
          Case{{"--headless", "--seconds", "ten"}, "--seconds"}, Case{{"--width", "nan"}, "--width"},
          Case{{"--frames", "1e30"}, "--frames"}}) {
        Parsed p = Parse(c.args);
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        ASSERT_TRUE(p.code.has_value()) << shown;
        EXPECT_EQ(*p.code, 2) << shown;
        EXPECT_NE(p.err.find(c.errContains), std::string::npos) << shown << ": " << p.err;
        EXPECT_EQ(Lines(p.err), 1u) << shown << ": " << p.err;
    }
}

TEST(Flags, SensibleNumbersAreKept) {
    Parsed p = Parse({"--headless", "--minutes", "240", "--fixed-dt", "0.02", "--seed", "7"});
    ASSERT_FALSE(p.code.has_value()) << p.err;
    EXPECT_EQ(*p.flags.minutes, 240.0);
    EXPECT_EQ(p.flags.fixedDt, 0.02);
    EXPECT_EQ(p.flags.seed, 7u);
    for (const char* dt : {"0.001", "0.1", "0.016666"}) {
        Parsed q = Parse({"--headless", "--seconds", "3", "--fixed-dt", dt});
        EXPECT_FALSE(q.code.has_value()) << dt << ": " << q.err;
    }
}

TEST(Flags, CombinationsThatCannotRunAreRefused) {
    struct Case {
        std::vector<const char*> args;
        const char* errContains;
    };
    for (const Case& c : {Case{{"--autopilot"}, "need --headless"},
                          Case{{"--headless", "--soak", "--script", "x.scn"}, "do not go with --script"},
                          Case{{"--headless", "--seconds", "1", "--minutes", "1"}, "--minutes"},
                          Case{{"--platform", "amiga"}, "--platform takes android, ios or other, not 'amiga'"}}) {
        Parsed p = Parse(c.args);
        ASSERT_TRUE(p.code.has_value()) << c.errContains;
        EXPECT_EQ(*p.code, 2) << c.errContains;
        EXPECT_NE(p.err.find(c.errContains), std::string::npos) << p.err;
    }
    // Help sets the code as a refusal does, but to 0, and its text goes to out instead of err.
    Parsed help = Parse({"--help"});
    ASSERT_TRUE(help.code.has_value());
    EXPECT_EQ(*help.code, 0);
    EXPECT_NE(help.out.find("--fixed-dt"), std::string::npos);
}
