/*
 * Checks how tagged HUD text is split into styled runs, how colour values are parsed, and which
 * key hints each HUD mode lists. Two helpers flatten the results into strings, so a single
 * comparison covers content, order and count. The text cases look first at where runs break, then
 * at the style each run carries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/hud_key_hints.h"
#include "frontend/hud_text.h"

namespace {
constexpr Color kWhite{1, 1, 1, 1};

// Ends each run with a bar so the boundaries show: "bold" and " then plain" give "bold| then
// plain|", while no runs give an empty string.
std::string Joined(const std::vector<TextRun>& runs) {
    std::string s;
    for (const TextRun& r : runs) s += std::string(r.text) + "|";
    return s;
}

std::string HintKeys(HudMode mode) {
    std::vector<KeyHint> hints;
    KeyHintsFor(mode, hints);
    std::string s;
    for (const KeyHint& h : hints) s += h.keys + " " + std::string(h.label) + "; ";
    return s;
}
}  // namespace

TEST(RichText, TagsSplitTheTextIntoRunsAndVanish) {
    struct Case {
        const char* text;
        const char* runs;
    };
    const Case cases[] = {
        {"plain", "plain|"},
        {"120 XP <color=#407FDD>/ 500 XP</color>", "120 XP |/ 500 XP|"},
        {"Bonus EXP: <color=yellow>x1.5</color>", "Bonus EXP: |x1.5|"},
        {"<b>bold</b> then plain", "bold| then plain|"},
        {"a <color=#ff0000>red <color=#00ff00>green</color> red</color> a", "a |red |green| red| a|"},
        {"<i></i>", ""},
        // Not our tags: they stay as written.
        {"a < b and <unknown>", "a < b and <unknown>|"},
        {"<color=#12>bad colour</color>", "<color=#12>bad colour|"},
        {"unclosed <color=#ff0000", "unclosed <color=#ff0000|"},
    };
    // Shared by all the cases, so ParseRichText has to replace earlier contents rather than append
    // to them.
    std::vector<TextRun> runs;
    for (const Case& c : cases) {
        ParseRichText(c.text, kWhite, runs);
        EXPECT_EQ(Joined(runs), c.runs) << c.text;
    }
}

TEST(RichText, RunsCarryTheColourBoldAndSizeOfTheirTags) {
    std::vector<TextRun> runs;
    ParseRichText("a <color=#FF000080>b <b>c</b></color> <size=40>d</size>", {0.5f, 0.5f, 0.5f, 0.5f}, runs);
    // An assert, because the indexing below would run past the end if there were fewer runs.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].color, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(runs[1].color.r, 1.0f);
    EXPECT_FLOAT_EQ(runs[1].color.g, 0.0f);
    // The tag's own alpha times the text's.
    EXPECT_NEAR(runs[1].color.a, 128.0f / 255.0f * 0.5f, 1e-5f);
    EXPECT_FALSE(runs[1].bold);
    EXPECT_EQ(runs[2].text, "c");
    EXPECT_TRUE(runs[2].bold);
    EXPECT_FLOAT_EQ(runs[2].color.r, 1.0f);
    EXPECT_EQ(runs[3].text, " ");
    EXPECT_EQ(runs[3].color, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    // Zero marks a run with no size tag around it.
    EXPECT_FLOAT_EQ(runs[3].size, 0.0f);
    EXPECT_EQ(runs[4].text, "d");
    EXPECT_FLOAT_EQ(runs[4].size, 40.0f);
}

TEST(RichText, ColourValuesParseAsHexOrName) {
    Color c;
    ASSERT_TRUE(ParseTagColor("#407FDD", c));
    EXPECT_NEAR(c.r, 0x40 / 255.0f, 1e-6f);
    EXPECT_NEAR(c.g, 0x7f / 255.0f, 1e-6f);
    EXPECT_NEAR(c.b, 0xdd / 255.0f, 1e-6f);
    ASSERT_TRUE(ParseTagColor("Yellow", c));
    EXPECT_EQ(c, (Color{1, 1, 0, 1}));
    // Still yellow from the last successful parse; a rejected value must leave the output colour
    // untouched.
    const Color before = c;
    for (const char* bad : {"#12345", "#GGGGGG", "", "notacolour", "#1234567890"}) {
        EXPECT_FALSE(ParseTagColor(bad, c)) << bad;
        EXPECT_EQ(c, before) << bad;
    }
}

TEST(KeyHints, ListTheKeysOfTheCurrentMode) {
    EXPECT_EQ(HintKeys(HudMode::OnFoot),
              "WASD move; Shift run; Right-drag look; E enter; Click tap; Tab touch; M map; Esc pause; ");
    EXPECT_EQ(HintKeys(HudMode::Vehicle),
              "WASD drive; Space brake; L siren; H horn; Click tap a car; E exit; M map; Esc pause; ");
    EXPECT_EQ(HintKeys(HudMode::Helicopter), "WASD fly; Space up; Ctrl down; Q/Z slide; E exit; Esc pause; ");
    // A mode without hints adds nothing to the list, so the joined string stays empty.
    EXPECT_EQ(HintKeys(HudMode::None), "");
}
