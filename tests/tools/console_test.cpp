/*
 * Feeds short scripts to Console, in most tests through one helper, and checks three things: the
 * exit code, the text on the two output streams and the state left in the world. An exit code of 0
 * means every line was good and every expectation held. 1 means an expectation failed or a wait
 * timed out, and 2 means a line was bad. Two tests skip the scripts and call Compare or ReadPath
 * directly, and another calls Digest, to pin down rules that scripts rely on. The world has to be
 * set up first, with content and tools registered before any script that loads scenes or reads
 * state.
 */
#include "tools/console.h"

#include <gtest/gtest.h>

#include <sstream>

#include "content/content.h"
#include "platform/storage/player_prefs.h"
#include "support/test_world.h"
#include "tools/state_report.h"
#include "tools/tools.h"

namespace {
struct ScriptRun {
    int code;
    std::string out, err;
};

// The Console is new on each call but the world belongs to the caller, so preferences and the
// loaded scene carry over between two calls on the same world.
ScriptRun RunScriptText(World& world, const std::string& script) {
    Console console(world);
    std::istringstream in(script);
    std::ostringstream out, err;
    int code = console.RunScript(in, out, err);
    return {code, out.str(), err.str()};
}
}  // namespace

TEST(Console, ExitCodesSayWhetherExpectationsHeldOrALineWasBad) {
    struct Case {
        const char* script;
        int code;
        const char* errContains;
    };
    // Line numbers in messages count from 1 and include every script line. An absent path is a
    // failed expectation (1), while an unknown operator is a bad line (2).
    for (Case c :
         {Case{"# nothing\n\nprint hi\n", 0, ""}, Case{"load GameScene\nexpect scene == \"GameScene\"\n", 0, ""},
          Case{"load GameScene\nexpect scene == \"Menu\"\nprint still runs\n", 1,
               "line 2: expect scene == \"Menu\": actual \"GameScene\""},
          Case{"frobnicate\nprint never\n", 2, "line 1: unknown command 'frobnicate'"},
          Case{"wait soon\n", 2, "line 1: wait takes seconds"},
          Case{"load Nowhere\n", 2, "line 1: no scene named 'Nowhere'"},
          Case{"expect nothing.here == 1\n", 1, "actual absent"},
          Case{"expect scene ~ 1\n", 2, "usage: expect PATH OP VALUE"}}) {
        // Each case gets its own world, so a scene loaded by one script cannot satisfy or spoil
        // the next.
        TestWorld world;
        RegisterContent(world);
        RegisterTools();
        ScriptRun r = RunScriptText(world, c.script);
        EXPECT_EQ(r.code, c.code) << c.script;
        // An empty errContains matches at position 0 of any text, so the passing cases put no
        // demand on the error stream.
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
        // Only a bad line has to end the script. The "print never" after it must leave no trace in
        // the output.
        if (c.code == 2) {
            EXPECT_EQ(r.out.find("never"), std::string::npos);
        }
    }
}

TEST(Console, NumbersTooLargeForTheirCommandAreBadLinesNotWrappedOnes) {
    // Each of these once wrapped round in a cast: a wait of 1e30 s ran no frame, 2^32+1 frames ran one,
    // a bound of 1e19 compared as the lowest integer.
    struct Case {
        const char* script;
        int code;
        const char* errContains;
    };
    // The limits differ by command. A float cannot hold 1.5e300, but 1e30 would fit in one and
    // teleport still refuses it. A sum in an expectation may be as large as 1+1e19 and must then
    // compare truly, so time is below it and above 1-1e19. Adding 1e308 twice passes the largest
    // double, about 1.8e308, and that makes the line bad.
    for (Case c :
         {Case{"wait 1e30\nprint never\n", 2, "line 1: wait takes"}, Case{"wait 100000\n", 2, "line 1: wait takes"},
          Case{"load FirstScene\nwait until scene == \"GameScene\" within 1e10\n", 2, "line 2: "},
          Case{"frames 4294967297\n", 2, "line 1: frames takes"},
          Case{"frames 99999999999999999999\n", 2, "line 1: frames takes"},
          Case{"frames -1\n", 2, "line 1: frames takes"},
          Case{"pref set TotalMoney 1\nremember a prefs.TotalMoney\nexpect time < $a+1e19\n", 0, ""},
          Case{"pref set TotalMoney 1\nremember a prefs.TotalMoney\nexpect time > $a-1e19\n", 0, ""},
          Case{"pref set TotalMoney 1\nremember a prefs.TotalMoney\nexpect time < $a+1e308+1e308\n", 2,
               "line 3: $a+1e308+1e308 is too large"},
          Case{"pref set rankEXPBonus 1.5e300\n", 2, "line 1: pref set takes"},
          Case{"load GameScene\nteleport 1e30 0 0\n", 2, "line 2: usage: teleport"}}) {
        TestWorld world;
        RegisterContent(world);
        RegisterTools();
        const long long framesBefore = world.time.frameCount;
        ScriptRun r = RunScriptText(world, c.script);
        EXPECT_EQ(r.code, c.code) << c.script << r.err;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << c.script << r.err;
        EXPECT_EQ(r.out.find("never"), std::string::npos) << c.script;
        // rfind with position 0 is a starts-with test. It picks the scripts whose first command is
        // frames, where a refused count must not have advanced the world at all.
        if (std::string(c.script).rfind("frames", 0) == 0) {
            EXPECT_EQ(world.time.frameCount, framesBefore) << c.script;
        }
    }
}

TEST(Console, LinesNoScriptMeansAreBadLinesAndStopTheScript) {
    struct Case {
        std::string script;
        const char* errContains;
    };
    // Exactly as long as a line may be, and a comment because it starts with '#'. One more '#'
    // makes 65537 characters, the shortest line that is refused.
    const std::string longest(Console::kLongestLine, '#');
    // The second case has no final newline, so the length limit must hold at the end of the input
    // too. The explicit length of 19 keeps the zero bytes, where a plain literal would end at the
    // first. Columns count bytes from 1: "expect scene != " takes 16, so the bad byte is at 17.
    // The bytes c0 af are an overlong form of '/', and ed a0 80 encodes a surrogate; UTF-8 forbids
    // both.
    for (const Case& c :
         {Case{"print ok\n" + longest + "#\nprint never\n", "line 2: longer than 65536 characters"},
          Case{"print ok\n" + longest + "#", "line 2: longer than 65536 characters"},
          Case{std::string("print ok\n\0\0\0\nprint never\n", 19), "line 2: holds a control character (byte 0x00)"},
          Case{"wait\x1b[2J 1\n", "line 1: holds a control character (byte 0x1b)"},
          // Words end up in preferences and in the JSON report, whose writer wants UTF-8.
          Case{"expect scene != \xdb\xf5\nprint never\n", "line 1: is not UTF-8 text (byte 0xdb at column 17)"},
          Case{"pref set PlayerOfficer \"\xff\"\nstate\n", "line 1: is not UTF-8 text (byte 0xff"},
          Case{"print \xc0\xaf\n", "line 1: is not UTF-8 text (byte 0xc0 at column 7)"},
          Case{"print \xed\xa0\x80\n", "line 1: is not UTF-8 text (byte 0xed"},
          Case{"expect \"a b == 1\nprint never\n", "line 1: unclosed quote"}}) {
        TestWorld world;
        RegisterContent(world);
        RegisterTools();
        ScriptRun r = RunScriptText(world, c.script);
        // The message is cut to 200 characters so that a failure on an overlong line stays
        // readable.
        EXPECT_EQ(r.code, 2) << r.err.substr(0, 200);
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err.substr(0, 200);
        EXPECT_EQ(r.out.find("never"), std::string::npos);
    }
    // The longest line itself is read whole, and UTF-8 text passes.
    TestWorld world;
    ScriptRun r = RunScriptText(world, longest + "\nprint last Straße 🚓\n");
    EXPECT_EQ(r.code, 0) << r.err.substr(0, 200);
    EXPECT_EQ(r.out, "last Straße 🚓\n");
}

TEST(Console, WaitsUpToTheLongestWaitRun) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    Console console(world);
    // The limit is inclusive: 0.5 is accepted below and 0.6 is not. It applies to plain waits and
    // to the "within" of a conditional wait.
    console.SetLongestWait(0.5);
    std::istringstream in("wait 0.5\nframes 30\nwait until scene == \"GameScene\" within 0.5\nwait 0.6\n");
    std::ostringstream out, err;
    EXPECT_EQ(console.RunScript(in, out, err), 2);
    EXPECT_NE(err.str().find("line 3: wait until scene == \"GameScene\" timed out"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("line 4: wait takes seconds from 0 to 0.5, got '0.6'"), std::string::npos) << err.str();
    // Half a second is 30 frames here: 30 for the wait, 30 for the frames command and 30 for the
    // wait that timed out. The refused line adds none.
    EXPECT_EQ(world.time.frameCount, 90);
}

TEST(Console, PreferencesKeepTheTypeOfTheirLiteral) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    // The literal decides the stored type: 25, 1.5 and a quoted string each come back as written,
    // the string without its quotes. The final count of 3 also shows that asking for FirstTime did
    // not create it.
    ScriptRun r = RunScriptText(
        world,
        "pref set TotalMoney 25\npref set rankEXPBonus 1.5\npref set PlayerOfficer \"white_male_uniform01\"\n"
        "pref get TotalMoney\npref get rankEXPBonus\npref get PlayerOfficer\npref has FirstTime\n"
        "expect prefs.TotalMoney == 25\nexpect prefs.rankEXPBonus == 1.5\n"
        "expect prefs.PlayerOfficer contains \"male\"\nexpect count(prefs) == 3\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "25\n1.5\nwhite_male_uniform01\nfalse\n");
}

TEST(Console, WaitUntilAdvancesUntilTheConditionOrFails) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    // FirstScene moves on to Menu by itself. The check on time proves that the wait ended when the
    // condition held instead of using up its 2 seconds.
    ScriptRun ok = RunScriptText(world, "load FirstScene\nwait until scene == \"Menu\" within 2\nexpect time < 1\n");
    EXPECT_EQ(ok.code, 0) << ok.err;
    // This runs on the same world, which is still in Menu, so the condition never holds and the
    // message reports the value last seen.
    ScriptRun late = RunScriptText(world, "wait until scene == \"GameScene\" within 0.5\n");
    EXPECT_EQ(late.code, 1);
    EXPECT_NE(late.err.find("timed out after 0.5 s: actual \"Menu\""), std::string::npos) << late.err;
}

// A wait reads its path every frame: only the section the path starts in is written, and it reads as in
// the whole report.
TEST(Console, AReadWritesOnlyTheSectionItsPathStartsIn) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    // Static, so the lambda reaches it without a capture and it stays valid however long the
    // section remains registered. The reset below covers a repeated run in the same process.
    static int written = 0;
    written = 0;
    StateReport::AddSection("consoleTestCounter", [](World&) {
        ++written;
        Value v = Value::MakeObject();
        v.Set("calls", static_cast<long long>(written));
        return v;
    });
    // The wait reads frame again and again and the next line reads scene, yet calls is still 1 at
    // the first read of the counter section. The last line shows that an absent path equals null.
    ScriptRun r = RunScriptText(world, "wait until frame >= 30 within 1\nexpect scene != \"nothing\"\n"
                                       "expect consoleTestCounter.calls == 1\nexpect count(consoleTestCounter) == 1\n"
                                       "expect consoleTestCounter.nothing == null\n");
    EXPECT_EQ(r.code, 0) << r.err;
    // One for each of the three expectations on the section. This has to be checked before
    // StateReport::Build below, because a whole report writes the section again.
    EXPECT_EQ(written, 3);
    Console console(world);
    Value frame;
    ASSERT_TRUE(console.ReadPath("frame", frame));
    EXPECT_EQ(frame, *StateReport::Build(world).AtPath("frame"));
    EXPECT_FALSE(console.ReadPath("nowhere", frame));
}

TEST(Console, ComparesNumbersWithFloatNoiseAndStringsAndArrays) {
    bool valid = false;
    // 0.1f widened to double is about 0.1000000015, so strict equality would fail. Numbers are
    // compared with a small tolerance, and integers mix with floating point.
    EXPECT_TRUE(Console::Compare(Value(0.1f), "==", Value(0.1), valid));
    EXPECT_TRUE(Console::Compare(Value(3), "<=", Value(3.0), valid));
    EXPECT_FALSE(Console::Compare(Value(3), "<", Value(3), valid));
    EXPECT_TRUE(Console::Compare(Value("abc"), "contains", Value("b"), valid));
    Value arr = Value::MakeArray();
    arr.Append(1);
    arr.Append("x");
    // For an array, "contains" looks for an equal element; for a string, as above, it looks for a
    // substring.
    EXPECT_TRUE(Console::Compare(arr, "contains", Value("x"), valid));
    // Booleans have no order against numbers and do not equal their spelling as text.
    EXPECT_FALSE(Console::Compare(Value(true), "<", Value(1), valid));
    EXPECT_TRUE(Console::Compare(Value(true), "==", Value(true), valid));
    EXPECT_FALSE(Console::Compare(Value(true), "==", Value("true"), valid));
}

TEST(Console, RememberedValuesFeedLaterExpectationsAndSums) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    // A remembered value is a copy: money stays 100 after the preference becomes 115. The string
    // "15" equals itself as text but counts as a number in a sum, so 100+15 gives 115 and
    // 15+100-15+15 gives 115 too.
    ScriptRun ok = RunScriptText(world,
                                 "pref set TotalMoney 100\npref set PlayerOfficer \"15\"\n"
                                 "remember money prefs.TotalMoney\nremember shown prefs.PlayerOfficer\n"
                                 "expect prefs.PlayerOfficer == $shown\n"
                                 "pref set TotalMoney 115\nexpect prefs.TotalMoney == $money+$shown\n"
                                 "expect prefs.TotalMoney == $money+15\nexpect prefs.TotalMoney > $money\n"
                                 "expect prefs.TotalMoney == $shown+$money-$shown+15\n"
                                 "wait until prefs.TotalMoney >= $money+15 within 0.1\n");
    EXPECT_EQ(ok.code, 0) << ok.err;

    struct Case {
        const char* script;
        int code;
        const char* errContains;
    };
    // The message shows the sum already worked out, 1+1 as 2. Remembering a path that holds
    // nothing fails like an expectation (1), while a misspelt or unusable name or value is a bad
    // line (2).
    for (Case c :
         {Case{"pref set TotalMoney 1\nremember m prefs.TotalMoney\nexpect prefs.TotalMoney == $m+1\n", 1,
               "expect prefs.TotalMoney == 2: actual 1"},
          Case{"expect scene == $never\n", 2, "nothing remembered as never"},
          Case{"load GameScene\nremember s scene\nexpect scene == $s+1\n", 2, "$s is \"GameScene\", not a number"},
          Case{"remember x nowhere.at.all\n", 1, "remember x: nothing at nowhere.at.all"},
          Case{"remember $x scene\n", 2, "usage: remember NAME PATH"}}) {
        TestWorld w;
        RegisterContent(w);
        RegisterTools();
        ScriptRun r = RunScriptText(w, c.script);
        EXPECT_EQ(r.code, c.code) << c.script;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
    }
}

TEST(Console, DigestFollowsTheValuesButNotTheObjectIds) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    // All calls share one world and each setup overwrites the same preference, so TotalMoney is
    // the only thing that can change the digest.
    auto digestOf = [&](const std::string& setup) {
        ScriptRun r = RunScriptText(world, setup + "state digest(prefs)\n");
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    };
    const std::string a = digestOf("pref set TotalMoney 25\n");
    // 16 digits, the two quotes around them and the newline make 19.
    EXPECT_EQ(a.size(), 19u) << a;  // "16 hex digits" and a newline
    EXPECT_EQ(digestOf("pref set TotalMoney 25\n"), a);
    EXPECT_NE(digestOf("pref set TotalMoney 26\n"), a);
    EXPECT_NE(digestOf("pref set TotalMoney 25.5\n"), a);

    // Objects that differ only in their ids have the same digest, at any depth.
    auto car = [](long long id, double x) {
        // The ids differ at both levels: car(1, x) holds 1 inside and 2 outside, car(700, x) holds
        // 700 and 701. Only x is left to tell two such values apart.
        Value inner = Value::MakeObject();
        inner.Set("id", id);
        inner.Set("x", x);
        Value list = Value::MakeArray();
        list.Append(inner);
        Value outer = Value::MakeObject();
        outer.Set("id", id + 1);
        outer.Set("cars", list);
        return outer;
    };
    EXPECT_EQ(Console::Digest(car(1, 2.0)), Console::Digest(car(700, 2.0)));
    EXPECT_NE(Console::Digest(car(1, 2.0)), Console::Digest(car(1, 2.000001)));
}

// The console refuses a line that is not UTF-8, but a stored preference may still hold such bytes (an
// older build wrote it, or the file was edited): the report shows a replacement character, never a crash.
TEST(Console, AStoredPreferenceThatIsNotUtf8IsReportedWithAReplacementCharacter) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    // Set directly, because "pref set" would refuse the line for its 0xff byte.
    PlayerPrefs::SetString("PlayerOfficer", "white\xff_male");
    ScriptRun r = RunScriptText(
        world, "load Menu\nstate prefs.PlayerOfficer\nexpect prefs.PlayerOfficer contains \"_male\"\nstate\n");
    EXPECT_EQ(r.code, 0) << r.err;
    // The bytes ef bf bd are U+FFFD in UTF-8. One bad byte becomes one such character and the text
    // on both sides of it survives.
    EXPECT_NE(r.out.find("white\xef\xbf\xbd_male"), std::string::npos) << r.out;
}
