/*
 * Splits marked-up text into runs of one style in a single left-to-right scan. Each possible tag
 * is tried on a copy of the current style. If it is accepted, the text before it is emitted in the
 * old style and the copy takes over; if not, it stays part of the text. Runs are views into the
 * caller's string, so that string must outlive them and stay unchanged.
 */
#include "frontend/hud_text.h"

#include <array>
#include <cctype>
#include <charconv>

namespace {
struct NamedColor {
    std::string_view name;
    unsigned rgb;
};
// The names rich-text authors commonly use.
constexpr NamedColor kNames[] = {
    {"aqua", 0x00ffff},      {"black", 0x000000},   {"blue", 0x0000ff},    {"brown", 0xa52a2a},  {"cyan", 0x00ffff},
    {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},   {"grey", 0x808080},   {"gray", 0x808080},
    {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},
    {"olive", 0x808000},     {"orange", 0xffa500},  {"purple", 0x800080},  {"red", 0xff0000},    {"silver", 0xc0c0c0},
    {"teal", 0x008080},      {"white", 0xffffff},   {"yellow", 0xffff00},
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Succeeds only if the whole view is hexadecimal: "12G456" stops at the G and fails, as does a
// "0x" prefix.
bool ParseHex(std::string_view digits, unsigned& out) {
    if (digits.empty()) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out, 16);
    return error == std::errc() && end == digits.data() + digits.size();
}

Color FromRgb(unsigned rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}

// What the open tags say at a point of the text; nesting deeper than this many colours keeps the last.
struct Style {
    static constexpr size_t kDepth = 8;
    std::array<Color, kDepth> colors{};
    size_t colorCount = 0;
    // Counters rather than flags, so in "<b><b>x</b>y" the y is still bold.
    int bold = 0, italic = 0;
    std::array<float, kDepth> sizes{};
    size_t sizeCount = 0;
};

// Applies the tag body (between '<' and '>'); false when it is not a tag we know.
bool ApplyTag(std::string_view tag, Style& s, Color base) {
    if (EqualsNoCase(tag, "b")) return ++s.bold, true;
    // Stopping at zero keeps a stray closing tag from cancelling a later opening one.
    if (EqualsNoCase(tag, "/b")) return s.bold = s.bold > 0 ? s.bold - 1 : 0, true;
    if (EqualsNoCase(tag, "i")) return ++s.italic, true;
    if (EqualsNoCase(tag, "/i")) return s.italic = s.italic > 0 ? s.italic - 1 : 0, true;
    if (EqualsNoCase(tag, "/color")) {
        if (s.colorCount > 0) --s.colorCount;
        return true;
    }
    if (EqualsNoCase(tag, "/size")) {
        if (s.sizeCount > 0) --s.sizeCount;
        return true;
    }
    const size_t eq = tag.find('=');
    if (eq == std::string_view::npos) return false;
    const std::string_view key = tag.substr(0, eq);
    std::string_view value = tag.substr(eq + 1);
    // Strips one pair of matching quotes; the length test keeps a lone quote from counting as both
    // ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (EqualsNoCase(key, "color")) {
        Color c;
        if (!ParseTagColor(value, c)) return false;
        c.a *= base.a;
        // When the stack is full the top slot is overwritten and the count stays at eight, so
        // after nine opening tags one closing tag brings back the seventh colour.
        s.colors[s.colorCount < Style::kDepth ? s.colorCount++ : Style::kDepth - 1] = c;
        return true;
    }
    if (EqualsNoCase(key, "size")) {
        float size = 0.0f;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
        // Zero is refused because a run uses it to mean "no size tag"; trailing characters, as in
        // "20px", leave the tag as text.
        if (error != std::errc() || end != value.data() + value.size() || size <= 0.0f) return false;
        s.sizes[s.sizeCount < Style::kDepth ? s.sizeCount++ : Style::kDepth - 1] = size;
        return true;
    }
    return false;
}
}  // namespace

bool ParseTagColor(std::string_view value, Color& out) {
    if (!value.empty() && value.front() == '#') {
        unsigned v = 0;
        const std::string_view digits = value.substr(1);
        // The length limit also guarantees that the value fits 32 bits.
        if ((digits.size() != 6 && digits.size() != 8) || !ParseHex(digits, v)) return false;
        // With eight digits the low byte is alpha: #FF000080 shifts down to 0xFF0000 and gives
        // 128/255, about 0.5.
        out = digits.size() == 6 ? FromRgb(v, 1.0f) : FromRgb(v >> 8, static_cast<float>(v & 0xff) / 255.0f);
        return true;
    }
    for (const NamedColor& n : kNames)
        if (EqualsNoCase(n.name, value)) {
            out = FromRgb(n.rgb, 1.0f);
            return true;
        }
    return false;
}

void ParseRichText(std::string_view text, Color base, std::vector<TextRun>& out) {
    out.clear();
    Style style;
    size_t runStart = 0;
    const auto emit = [&](size_t end) {
        // Nothing lies between adjacent tags or before a leading one, so no empty run is stored.
        if (end <= runStart) return;
        TextRun run;
        run.text = text.substr(runStart, end - runStart);
        run.color = style.colorCount ? style.colors[style.colorCount - 1] : base;
        run.bold = style.bold > 0;
        run.italic = style.italic > 0;
        run.size = style.sizeCount ? style.sizes[style.sizeCount - 1] : 0.0f;
        // Neighbouring runs of one style (a tag we kept as text) read as one.
        if (!out.empty()) {
            TextRun& last = out.back();
            if (last.text.data() + last.text.size() == run.text.data() && last.color == run.color &&
                last.bold == run.bold && last.italic == run.italic && last.size == run.size) {
                last.text = std::string_view(last.text.data(), last.text.size() + run.text.size());
                return;
            }
        }
        out.push_back(run);
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = text.find('>', i + 1);
        // Without a later '>' no further tag can close, so the final emit takes the rest as plain
        // text.
        if (close == std::string_view::npos) break;
        Style after = style;
        if (!ApplyTag(text.substr(i + 1, close - i - 1), after, base)) {
            // Moves one character, not past the '>', so in "x < <b>y" the rejected body " <b" does
            // not hide the real tag inside it.
            ++i;  // not ours: the '<' is plain text
            continue;
        }
        emit(i);
        style = after;
        i = close + 1;
        runStart = i;
    }
    // Emits what follows the last tag; tags left open simply hold to the end.
    emit(text.size());
}
