#pragma once
// The rich-text tags the game's texts carry, split into runs the HUD draws one after another.
//
// Understood: <color=#RRGGBB>, <color=#RRGGBBAA>, <color=NAME> (the usual colour names), </color>,
// <b>, </b>, <i>, </i>, <size=N>, </size>. A tag that is not one of these stays in the text as written,
// so a stray '<' in a name is never lost.
// Italic is kept on the run for whoever can slant it; the HUD draws it upright.
#include <string_view>
#include <vector>

#include "platform/base/color.h"

struct TextRun {
    std::string_view text;  ///< points into the parsed string
    Color color;
    bool bold = false;
    bool italic = false;
    float size = 0.0f;  ///< layout units from a <size> tag; 0: the text's own size
};

// Appends the runs of `text` to `out` (cleared first); untagged parts get `base`. Tag colours keep
// base's alpha multiplied in, so a faded text fades its coloured words too.
void ParseRichText(std::string_view text, Color base, std::vector<TextRun>& out);
// "#RRGGBB", "#RRGGBBAA" or a colour name such as "yellow"; false leaves `out` alone.
bool ParseTagColor(std::string_view value, Color& out);
